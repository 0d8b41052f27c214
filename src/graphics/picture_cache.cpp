// Decoded pictures kept for the run: a picture that an archive entry
// decoded to once is copied back instead of read and decoded again. The
// pictures kept take at most kept_picture_budget bytes; when a new one
// would pass it, the one used longest ago makes room (its block is reused).
#include <cstdlib>
#include <cstring>

#include "graphics/archive.h"
#include "graphics/surfaces.h"

size_t kept_picture_budget = kept_picture_default_budget;

namespace {

struct KeptPicture {
  int archive, slot;
  int32_t offset, size;  // the index record it was decoded from
  uint64_t used;         // the use counter at its last use
  uint8_t* pixels;       // pixel_bytes
};

constexpr size_t max_kept = kept_picture_default_budget / pixel_bytes;
KeptPicture kept[max_kept];
size_t kept_count;
uint64_t use_counter;

size_t capacity() {
  const size_t n = kept_picture_budget / pixel_bytes;
  return n < max_kept ? n : max_kept;
}

bool same_entry(const KeptPicture& k, int archive, int slot) {
  return k.archive == archive && k.slot == slot && k.offset == archive_offsets[archive][slot] &&
         k.size == archive_sizes[archive][slot];
}

void drop(size_t i) {
  plat_free_pixel_block(kept[i].pixels);
  kept[i] = kept[--kept_count];
}

}  // namespace

bool restore_kept_picture(int archive, int slot, uint8_t* pixels) {
  for (size_t i = 0; i < kept_count; ++i) {
    if (!same_entry(kept[i], archive, slot)) continue;
    kept[i].used = ++use_counter;
    std::memcpy(pixels, kept[i].pixels, pixel_bytes);
    return true;
  }
  return false;
}

bool is_picture_kept(int archive, int slot) {
  for (size_t i = 0; i < kept_count; ++i)
    if (same_entry(kept[i], archive, slot)) return true;
  return false;
}

namespace {

// Where a new picture of entry `slot` is kept, its record filled in: a new
// place while there is room (with a block of its own unless the caller
// brings one), else the place of the picture used longest ago, with its
// block. Null when nothing can be kept.
KeptPicture* place_for(int archive, int slot, bool brings_block) {
  const size_t room = capacity();
  while (kept_count > room) drop(kept_count - 1);
  if (room == 0) return nullptr;
  KeptPicture* k = nullptr;
  if (kept_count < room) {
    uint8_t* block = brings_block ? nullptr : plat_alloc_pixel_block();
    if (!brings_block && !block) return nullptr;
    k = &kept[kept_count++];
    k->pixels = block;
  } else {
    k = &kept[0];
    for (size_t i = 1; i < kept_count; ++i)
      if (kept[i].used < k->used) k = &kept[i];
  }
  k->archive = archive;
  k->slot = slot;
  k->offset = archive_offsets[archive][slot];
  k->size = archive_sizes[archive][slot];
  k->used = ++use_counter;
  return k;
}

}  // namespace

void keep_picture(int archive, int slot, const uint8_t* pixels) {
  if (KeptPicture* k = place_for(archive, slot, false)) std::memcpy(k->pixels, pixels, pixel_bytes);
}

bool keep_picture_block(int archive, int slot, uint8_t* block) {
  KeptPicture* k = place_for(archive, slot, true);
  if (!k) return false;
  plat_free_pixel_block(k->pixels);
  k->pixels = block;
  return true;
}

void forget_kept_pictures(int archive) {
  for (size_t i = kept_count; i-- > 0;)
    if (archive < 0 || kept[i].archive == archive) drop(i);
}

size_t kept_picture_count() { return kept_count; }
