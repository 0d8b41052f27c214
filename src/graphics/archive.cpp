// Picture loading: an archive entry decoded into staging_pixels.
#include "graphics/archive.h"

#include <cstdlib>
#include <cstring>

#include "graphics/surfaces.h"
#include "platform/platform.h"

void load_picture(int archive, int key) {
  if (archive < 0 || archive >= archive_count) return;
  for (int slot = 0; slot < archive_slot_count; ++slot) {
    if (archive_keys[archive][slot] == key) {
      load_entry_picture(archive, slot);
      return;
    }
  }
}

void load_picture_into(uint8_t* buffer, int archive, int key) {
  load_picture(archive, key);
  copy_pixel_buffer(buffer, staging_pixels);
}

void load_entry_picture(int archive, int slot) {
  if (archive < 0 || archive >= archive_count || slot < 0 || slot >= archive_slot_count) return;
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
  const bool bmp = got >= 2 && block[0] == 'B' && block[1] == 'M';
  if (got > 0 && plat_decode_picture(block, bmp ? picture_block_bytes : got, staging_surface))
    keep_picture(archive, slot, staging_pixels);
}

void load_system_pictures() {
  struct SystemPicture {
    int key;
    PixelBuffer* buffer;
  };
  const SystemPicture pictures[] = {
      {6, &message_frame_picture}, {0, &message_frame_mask}, {5, &button_strip_0},
      {4, &button_strip_1},        {2, &button_strip_2},     {3, &button_strip_3},
  };
  for (const SystemPicture& p : pictures) load_picture_into(*p.buffer, 10, p.key);
}
