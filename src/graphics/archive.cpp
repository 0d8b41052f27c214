// Picture loading: an archive entry decoded into staging_pixels.
#include "graphics/archive.h"

#include <cstdlib>
#include <cstring>

#include "graphics/surfaces.h"
#include "platform/platform.h"

int slot_of(int archive, int key) {
  for (int slot = 0; slot < archive_slot_count; ++slot)
    if (archive_keys[archive][slot] == key) return slot;
  return -1;
}

void load_picture(int archive, int key) {
  if (archive < 0 || archive >= archive_count) return;
  const int slot = slot_of(archive, key);
  if (slot >= 0) load_entry_picture(archive, slot);
}

namespace {

bool decoded_last;

void load_entry(int archive, int slot, bool keep) {
  decoded_last = false;
  if (archive < 0 || archive >= archive_count || slot < 0 || slot >= archive_slot_count) return;
  finish_warming_pictures();
  if (restore_kept_picture(archive, slot, staging_pixels)) {
    surface_touch(staging_surface);
    return;
  }
  // One block serves every load: a fresh one each time would fault in its
  // 1.9 MB of pages again, which costs more than the decoding. Its bytes
  // from zero_from on are known to be zero.
  static uint8_t* const block = static_cast<uint8_t*>(std::calloc(1, picture_block_bytes));
  static size_t zero_from = 0;
  if (!block) return;
  // As a rule only the bytes the entry really holds go to the decoder: the
  // zero bytes behind them would mean nothing to it, and a damaged header
  // could make it walk through all of them. A BMP is the exception: old
  // archives give some of them a size a few bytes short (the padding of the
  // last row left out), and such a picture reads its missing bytes as the
  // zeros of the block. A BMP walks no further than its header says, so the
  // whole block is the most it looks at. An entry that reads nothing or does
  // not decode leaves staging_pixels as they were.
  const size_t got = read_archive_entry(archive, slot, block, picture_block_bytes);
  if (zero_from > got) std::memset(block + got, 0, zero_from - got);
  zero_from = got;
  decoded_last = got > 0 && plat_decode_picture(block, decodable_size(block, got), staging_surface);
  if (decoded_last && keep) keep_picture(archive, slot, staging_pixels);
}

}  // namespace

void load_entry_picture(int archive, int slot) { load_entry(archive, slot, true); }

void load_picture_without_keeping(int archive, int key) {
  decoded_last = false;
  if (archive < 0 || archive >= archive_count) return;
  const int slot = slot_of(archive, key);
  if (slot >= 0) load_entry(archive, slot, false);
}

bool last_load_decoded() { return decoded_last; }

size_t decodable_size(const uint8_t* block, size_t got) {
  const bool bmp = got >= 2 && block[0] == 'B' && block[1] == 'M';
  return got == 0 ? 0 : bmp ? picture_block_bytes : got;
}

bool read_entry_aside(int archive, int slot, uint8_t** entry, size_t* size, Surface* decoded) {
  // Zeroed beyond the entry, as load_entry_picture's block is.
  *entry = static_cast<uint8_t*>(std::calloc(1, picture_block_bytes));
  decoded->pixels = plat_alloc_pixel_block();
  if (!*entry || !decoded->pixels) {
    std::free(*entry);
    plat_free_pixel_block(decoded->pixels);
    *entry = nullptr;
    decoded->pixels = nullptr;
    return false;
  }
  *size = decodable_size(*entry, read_archive_entry(archive, slot, *entry, picture_block_bytes));
  return true;
}

namespace {

struct SystemPicture {
  int key;
  PixelBuffer* buffer;
};
const SystemPicture system_pictures[] = {
    {6, &message_frame_picture}, {0, &message_frame_mask}, {5, &button_strip_0},
    {4, &button_strip_1},        {2, &button_strip_2},     {3, &button_strip_3},
};
constexpr int system_picture_count = sizeof system_pictures / sizeof system_pictures[0];
constexpr int system_archive = 10;

// The system pictures that start_loading_system_pictures read and is
// decoding, each into a picture of its own: the entries not kept yet, for
// the others a null entry.
struct SystemPictureLoad {
  bool started;
  int slots[system_picture_count];
  uint8_t* entries[system_picture_count];
  size_t sizes[system_picture_count];
  Surface decoded[system_picture_count];
  int ok[system_picture_count];
} under_way;

}  // namespace

void start_loading_system_pictures() {
  SystemPictureLoad& load = under_way;
  if (load.started) return;
  finish_warming_pictures();
  load = SystemPictureLoad{};
  load.started = true;
  Surface* targets[system_picture_count];
  for (int i = 0; i < system_picture_count; ++i) {
    targets[i] = &load.decoded[i];
    const int slot = load.slots[i] = slot_of(system_archive, system_pictures[i].key);
    if (slot < 0 || is_picture_kept(system_archive, slot)) continue;
    read_entry_aside(system_archive, slot, &load.entries[i], &load.sizes[i], &load.decoded[i]);
  }
  plat_start_decoding_pictures(system_picture_count, load.entries, load.sizes, targets, load.ok);
}

void load_system_pictures() {
  start_loading_system_pictures();
  plat_finish_decoding_pictures();
  SystemPictureLoad& load = under_way;
  // As one load_picture_into after the other takes them: each picture that
  // decoded goes through staging_pixels into its buffer. Only the last one
  // really goes to staging_pixels; until then `shown` stands for what they
  // would hold.
  const uint8_t* shown = staging_pixels;
  auto settle = [&] {
    if (shown != staging_pixels) std::memcpy(staging_pixels, shown, pixel_bytes);
    shown = staging_pixels;
  };
  // The buffers hold their pictures for the pictures kept, as
  // load_picture_into leaves them; the decoded blocks go at the end.
  for (int i = 0; i < system_picture_count; ++i) {
    const int slot = load.slots[i];
    uint8_t* const buffer = *system_pictures[i].buffer;
    vacate_buffer(buffer, system_archive, slot);
    bool decoded = false;
    if (slot >= 0 && !load.entries[i]) {
      settle();
      load_entry(system_archive, slot, false);
      decoded = last_load_decoded();
    } else if (slot >= 0 && load.ok[i]) {
      surface_touch(staging_surface);
      shown = load.decoded[i].pixels;
      decoded = true;
    }
    copy_pixel_buffer(buffer, shown);
    if (decoded) hold_loaded_picture(system_archive, slot, buffer);
    std::free(load.entries[i]);
  }
  settle();
  for (Surface& decoded : load.decoded) plat_free_pixel_block(decoded.pixels);
  load.started = false;
}
