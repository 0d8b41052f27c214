// Decoded pictures kept for the run: a picture that an archive entry
// decoded to once is copied back instead of read and decoded again. A
// picture is kept in one of three ways:
//  - in a block of its own, written only where the picture is not black, so
//    that only those pages take memory;
//  - held by the layer or system buffer it was loaded into, as long as that
//    buffer keeps it: a buffer that only loads write says so with
//    hold_pictures_in; when a load is about to replace the picture, it first
//    moves into a block of its own (if the budget has room);
//  - as the rectangle in which it differs from another picture kept in a
//    block of the same archive (a lit button over the plain picture).
// The blocks and rectangles take at most kept_picture_budget bytes; when a
// new one would pass it, the one used longest ago makes room.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/archive.h"
#include "graphics/surfaces.h"

size_t kept_picture_budget = kept_picture_default_budget;

namespace {

constexpr int row_bytes = screen_width * 4;

struct KeptPicture {
  int archive, slot;
  int32_t offset, size;  // the index record it was decoded from
  uint64_t used;         // the use counter at its last use
  uint64_t id;           // unique for the run: what a difference names as its base
  uint8_t* pixels;       // a block of its own (pixel_bytes), or null
  const uint8_t* held;   // or the buffer that holds it
  // Or the rectangle where it differs from picture `base`, its rows from
  // the top one down, in box_pixels.
  uint64_t base;
  PictureBox box;
  uint8_t* box_pixels;
};

constexpr size_t max_kept = 256;
KeptPicture kept[max_kept];
size_t kept_count;
uint64_t use_counter;
uint64_t id_counter;

uint8_t* const* holding_buffers;
int holding_count;

size_t box_bytes(const PictureBox& b) {
  return static_cast<size_t>(b.right - b.left) * 4 * static_cast<size_t>(b.bottom - b.top);
}

// What a kept picture counts against the budget: a held one nothing.
size_t cost(const KeptPicture& k) { return k.pixels ? pixel_bytes : k.box_pixels ? box_bytes(k.box) : 0; }

size_t kept_bytes() {
  size_t total = 0;
  for (size_t i = 0; i < kept_count; ++i) total += cost(kept[i]);
  return total;
}

bool keeps_any() { return kept_picture_budget >= pixel_bytes; }

bool same_entry(const KeptPicture& k, int archive, int slot) {
  return k.archive == archive && k.slot == slot && k.offset == archive_offsets[archive][slot] &&
         k.size == archive_sizes[archive][slot];
}

KeptPicture* find(int archive, int slot) {
  for (size_t i = 0; i < kept_count; ++i)
    if (same_entry(kept[i], archive, slot)) return &kept[i];
  return nullptr;
}

KeptPicture* find_id(uint64_t id) {
  for (size_t i = 0; i < kept_count; ++i)
    if (kept[i].id == id) return &kept[i];
  return nullptr;
}

void drop(size_t i) {
  const uint64_t id = kept[i].id;
  plat_free_pixel_block(kept[i].pixels);
  std::free(kept[i].box_pixels);
  kept[i] = kept[--kept_count];
  // The differences from it go with it.
  for (size_t j = kept_count; j-- > 0;)
    if (kept[j].box_pixels && kept[j].base == id) drop(j);
}

// The full picture a kept one starts from: its own or its holder's pixels,
// or for a difference its base's.
const uint8_t* full_pixels(const KeptPicture& k) {
  if (k.pixels) return k.pixels;
  if (k.held) return k.held;
  const KeptPicture* base = find_id(k.base);
  return base ? base->pixels : nullptr;
}

void copy_box(uint8_t* to, const KeptPicture& k) {
  const size_t bytes = static_cast<size_t>(k.box.right - k.box.left) * 4;
  for (int y = k.box.top; y < k.box.bottom; ++y)
    std::memcpy(to + pixel_offset(k.box.left, y), k.box_pixels + (y - k.box.top) * bytes, bytes);
}

void restore(const KeptPicture& k, uint8_t* pixels) {
  plat_copy_pixels(pixels, full_pixels(k), pixel_bytes);
  if (k.box_pixels) copy_box(pixels, k);
}

// Lets the ones used longest ago go until `more` bytes fit the budget
// beside the rest; false when they cannot.
bool make_room(size_t more) {
  if (!keeps_any() || more > kept_picture_budget) return false;
  while (kept_bytes() + more > kept_picture_budget) {
    size_t oldest = kept_count;
    for (size_t i = 0; i < kept_count; ++i)
      if (cost(kept[i]) > 0 && (oldest == kept_count || kept[i].used < kept[oldest].used)) oldest = i;
    if (oldest == kept_count) return false;
    drop(oldest);
  }
  return kept_count < max_kept;
}

KeptPicture* add(int archive, int slot) {
  KeptPicture* k = &kept[kept_count++];
  *k = KeptPicture{};
  k->archive = archive;
  k->slot = slot;
  k->offset = archive_offsets[archive][slot];
  k->size = archive_sizes[archive][slot];
  k->used = ++use_counter;
  k->id = ++id_counter;
  return k;
}

// The rectangle of the pixels where a and b differ; empty when they do not.
PictureBox difference(const uint8_t* a, const uint8_t* b) {
  PictureBox box{screen_width, screen_height, 0, 0};
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* ra = a + pixel_offset(0, y);
    const uint8_t* rb = b + pixel_offset(0, y);
    if (std::memcmp(ra, rb, row_bytes) == 0) continue;
    int first = 0, last = screen_width - 1;
    while (std::memcmp(ra + first * 4, rb + first * 4, 4) == 0) ++first;
    while (std::memcmp(ra + last * 4, rb + last * 4, 4) == 0) --last;
    box = {std::min(box.left, first), std::min(box.top, y), std::max(box.right, last + 1), y + 1};
  }
  if (box.right <= box.left) box = PictureBox{};
  return box;
}

// Keeps pixels as a difference from the picture of the same archive kept
// last in a block of its own, where that is a small part of the frame.
bool keep_as_difference(int archive, int slot, const uint8_t* pixels) {
  const KeptPicture* base = nullptr;
  for (size_t i = 0; i < kept_count; ++i)
    if (kept[i].pixels && kept[i].archive == archive && (!base || kept[i].id > base->id)) base = &kept[i];
  if (!base) return false;
  const PictureBox box = difference(base->pixels, pixels);
  const size_t bytes = box_bytes(box);
  if (bytes == 0 || bytes > pixel_bytes / 8) return false;
  const uint64_t base_id = base->id;
  if (!make_room(bytes) || !find_id(base_id)) return false;
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes));
  if (!copy) return false;
  KeptPicture* k = add(archive, slot);
  k->base = base_id;
  k->box = box;
  k->box_pixels = copy;
  const size_t width = static_cast<size_t>(box.right - box.left) * 4;
  for (int y = box.top; y < box.bottom; ++y)
    std::memcpy(copy + (y - box.top) * width, pixels + pixel_offset(box.left, y), width);
  return true;
}

bool holds_pictures(const uint8_t* buffer) {
  for (int i = 0; i < holding_count; ++i)
    if (holding_buffers[i] == buffer) return true;
  return false;
}

}  // namespace

bool restore_kept_picture(int archive, int slot, uint8_t* pixels) {
  KeptPicture* k = find(archive, slot);
  if (!k) return false;
  k->used = ++use_counter;
  restore(*k, pixels);
  return true;
}

bool is_picture_kept(int archive, int slot) { return find(archive, slot) != nullptr; }

void keep_picture(int archive, int slot, const uint8_t* pixels) {
  if (find(archive, slot) || !keeps_any()) return;
  if (keep_as_difference(archive, slot, pixels)) return;
  if (!make_room(pixel_bytes)) return;
  uint8_t* block = plat_alloc_pixel_block();
  if (!block) return;
  add(archive, slot)->pixels = block;
  plat_copy_pixels(block, pixels, pixel_bytes);
}

bool keep_picture_block(int archive, int slot, uint8_t* block) {
  if (find(archive, slot) || !keeps_any()) return false;
  if (keep_as_difference(archive, slot, block)) {
    plat_free_pixel_block(block);
    return true;
  }
  if (!make_room(pixel_bytes)) return false;
  add(archive, slot)->pixels = block;
  return true;
}

void hold_pictures_in(uint8_t* const* buffers, int count) {
  holding_buffers = buffers;
  holding_count = count;
}

void vacate_buffer(const uint8_t* buffer, int archive, int slot) {
  KeptPicture* k = nullptr;
  for (size_t i = 0; i < kept_count; ++i)
    if (kept[i].held == buffer) k = &kept[i];
  if (!k || (slot >= 0 && same_entry(*k, archive, slot))) return;
  // Moved out of the buffer into a block of its own, if there is room.
  k->held = nullptr;
  const uint64_t id = k->id;
  uint8_t* block = make_room(pixel_bytes) ? plat_alloc_pixel_block() : nullptr;
  k = find_id(id);  // making room may have moved it
  if (block) {
    plat_copy_pixels(block, buffer, pixel_bytes);
    k->pixels = block;
  } else {
    drop(static_cast<size_t>(k - kept));
  }
}

void load_picture_into(uint8_t* buffer, int archive, int key) {
  if (!holds_pictures(buffer)) {
    load_picture(archive, key);
    copy_pixel_buffer(buffer, staging_pixels);
    return;
  }
  const int slot = archive >= 0 && archive < archive_count ? slot_of(archive, key) : -1;
  vacate_buffer(buffer, archive, slot);
  const bool was_kept = slot >= 0 && is_picture_kept(archive, slot);
  load_picture_without_keeping(archive, key);
  copy_pixel_buffer(buffer, staging_pixels);
  if (slot >= 0 && !was_kept && last_load_decoded()) hold_loaded_picture(archive, slot, buffer);
}

void hold_loaded_picture(int archive, int slot, const uint8_t* buffer) {
  if (!keeps_any() || find(archive, slot) || kept_count >= max_kept) return;
  add(archive, slot)->held = buffer;
}

bool kept_difference_box(int archive, int slot, int base_slot, PictureBox* box) {
  KeptPicture* k = find(archive, slot);
  const KeptPicture* base = find(archive, base_slot);
  if (!k || !base || !k->box_pixels || k->base != base->id) return false;
  k->used = ++use_counter;
  *box = k->box;
  return true;
}

bool restore_kept_box(int archive, int slot, uint8_t* pixels) {
  const KeptPicture* k = find(archive, slot);
  if (!k || !k->box_pixels) return false;
  copy_box(pixels, *k);
  return true;
}

void forget_kept_pictures(int archive) {
  for (size_t i = kept_count; i-- > 0;) {
    if (i >= kept_count) continue;  // a drop took differences with it
    if (archive < 0 || kept[i].archive == archive) drop(i);
  }
}

size_t kept_picture_count() { return kept_count; }
