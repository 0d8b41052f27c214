// Pictures decoded ahead, into the kept pictures. The entries are read on
// the engine's thread when the warming starts; the platform decodes them on
// threads of its own, each into a block of its own, which the cache takes
// when the warming finishes. Nothing the engine sees changes meanwhile:
// staging_pixels and the kept pictures are left alone until then.
#include <cstdlib>

#include "graphics/archive.h"
#include "platform/platform.h"

namespace {

constexpr int max_warmed = 16;

struct Warming {
  bool started;
  int archive, count;
  int slots[max_warmed];
  int32_t offsets[max_warmed], sizes[max_warmed];  // the index records read
  uint8_t* entries[max_warmed];
  size_t entry_sizes[max_warmed];
  Surface decoded[max_warmed];
  int ok[max_warmed];
} warming;

void release(Warming& w, int i) {
  std::free(w.entries[i]);
  plat_free_pixel_block(w.decoded[i].pixels);
  w.entries[i] = nullptr;
  w.decoded[i].pixels = nullptr;
}

}  // namespace

void start_warming_pictures(int archive, const int* keys, int count) {
  if (warming.started || archive < 0 || archive >= archive_count) return;
  Warming& w = warming;
  w = Warming{};
  w.archive = archive;
  for (int k = 0; k < count && w.count < max_warmed; ++k) {
    const int slot = slot_of(archive, keys[k]);
    if (slot < 0 || is_picture_kept(archive, slot)) continue;
    const int i = w.count;
    if (!read_entry_aside(archive, slot, &w.entries[i], &w.entry_sizes[i], &w.decoded[i])) continue;
    if (w.entry_sizes[i] == 0) {
      release(w, i);
      continue;
    }
    w.slots[i] = slot;
    w.offsets[i] = archive_offsets[archive][slot];
    w.sizes[i] = archive_sizes[archive][slot];
    ++w.count;
  }
  if (w.count == 0) return;
  Surface* targets[max_warmed];
  for (int i = 0; i < w.count; ++i) targets[i] = &w.decoded[i];
  w.started = true;
  plat_start_decoding_pictures(w.count, w.entries, w.entry_sizes, targets, w.ok);
}

void finish_warming_pictures() {
  Warming& w = warming;
  if (!w.started) return;
  w.started = false;
  plat_finish_decoding_pictures();
  for (int i = 0; i < w.count; ++i) {
    // Kept only as the entry the index still names, and only if no load
    // kept it meanwhile.
    const int slot = w.slots[i];
    const bool same = archive_offsets[w.archive][slot] == w.offsets[i] && archive_sizes[w.archive][slot] == w.sizes[i];
    if (w.ok[i] && same && !is_picture_kept(w.archive, slot) &&
        keep_picture_block(w.archive, slot, w.decoded[i].pixels))
      w.decoded[i].pixels = nullptr;
    release(w, i);
  }
}
