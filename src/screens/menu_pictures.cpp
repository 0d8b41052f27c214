// The pictures of the system menu: loaded from the screens' archive when the
// menu opens, blended over the scene, released when it closes.
#include <cstring>
#include <utility>

#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"

PixelBuffer menu_pictures[menu_picture_count];

namespace {

// The blocks the menu's pictures had, kept from one open to the next: the
// open writes every byte of the pictures it loads, so a block used before
// serves as well as a fresh one, without faulting in and zeroing its pages
// again.
PixelBuffer spare_blocks[menu_picture_count];

}  // namespace

void menu_blend(PixelBuffer target, const uint8_t* mask) {
  uint8_t* const targets[] = {target};
  blend_menu_pictures(targets, 1, mask, scene_pixels, pixel_bytes / 4);
}

namespace {

constexpr PictureBox whole_frame = {0, 0, screen_width, screen_height};

// The fast way of build_menu_pictures, when every picture is kept and the
// lit ones as rectangles over the plain one: each restored straight into
// its buffer, the lit ones only in their rectangles, and the last one
// loaded into staging_pixels as the loads one after the other leave it.
bool build_from_kept_pictures() {
  int slots[menu_picture_count];
  for (int k = 0; k < menu_picture_count; ++k) slots[k] = slot_of(screen_archive, k + 1);
  if (slots[0] < 0 || slots[1] < 0 || !is_picture_kept(screen_archive, slots[0]) ||
      !is_picture_kept(screen_archive, slots[1]))
    return false;
  PictureBox boxes[menu_picture_count];
  for (int k = 2; k < menu_picture_count; ++k)
    if (slots[k] < 0 || !kept_difference_box(screen_archive, slots[k], slots[1], &boxes[k])) return false;
  restore_kept_picture(screen_archive, slots[0], menu_pictures[0]);
  restore_kept_picture(screen_archive, slots[1], menu_pictures[1]);
  for (int k = 2; k < menu_picture_count; ++k) {
    restore_kept_box(screen_archive, slots[k], menu_pictures[k]);
    menu_lit_boxes[k] = boxes[k];
  }
  load_entry_picture(screen_archive, slots[menu_picture_count - 1]);
  return true;
}

// Blends the rectangle of a lit picture, row by row.
void blend_box(PixelBuffer target, const PictureBox& box) {
  const size_t width = static_cast<size_t>(box.right - box.left);
  for (int y = box.top; y < box.bottom; ++y) {
    const int at = pixel_offset(box.left, y);
    uint8_t* const targets[] = {target + at};
    blend_menu_pictures(targets, 1, menu_pictures[0] + at, scene_pixels + at, width);
  }
}

}  // namespace

PictureBox menu_lit_boxes[menu_picture_count];

void build_menu_pictures() {
  for (int k = 0; k < menu_picture_count; ++k) {
    if (menu_pictures[k]) continue;
    menu_pictures[k] = spare_blocks[k] ? spare_blocks[k] : alloc_pixel_buffer();
    spare_blocks[k] = nullptr;
  }
  finish_warming_pictures();
  if (build_from_kept_pictures()) {
    menu_blend(menu_pictures[1], menu_pictures[0]);
    for (int k = 2; k < menu_picture_count; ++k) blend_box(menu_pictures[k], menu_lit_boxes[k]);
  } else {
    for (int k = 0; k < menu_picture_count; ++k) load_picture_into(menu_pictures[k], screen_archive, k + 1);
    for (int k = 2; k < menu_picture_count; ++k) menu_lit_boxes[k] = whole_frame;
    // Pictures 1-7 share the mask and the scene: one pass blends them all,
    // as seven blends in turn would.
    blend_menu_pictures(menu_pictures + 1, menu_picture_count - 1, menu_pictures[0], scene_pixels, pixel_bytes / 4);
  }
  copy_pixel_buffer(scene_pixels, menu_pictures[1]);
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
}

void warm_menu_pictures() {
  int keys[menu_picture_count];
  for (int k = 0; k < menu_picture_count; ++k) keys[k] = k + 1;
  // Decoded on threads of their own and waited for here, at a moment when
  // nothing else is to be done: keeping them (the lit ones as rectangles)
  // costs the first open nothing then.
  start_warming_pictures(screen_archive, keys, menu_picture_count);
  finish_warming_pictures();
  // The blocks the first open will write are taken and written once, where
  // it will write them: the first writes of a fresh page fault it in, which
  // would cost that open more than the rest of it.
  for (int k = 0; k < menu_picture_count; ++k)
    if (!menu_pictures[k] && !spare_blocks[k]) spare_blocks[k] = alloc_pixel_buffer();
  // The screen under the menu is saved whole at the open; a surface never
  // written holds zeros, and still does.
  if (saved_surface->generation == 0) std::memset(saved_surface->pixels, 0, pixel_bytes);
  const int mask_slot = slot_of(screen_archive, 1), plain_slot = slot_of(screen_archive, 2);
  if (spare_blocks[0] && mask_slot >= 0) restore_kept_picture(screen_archive, mask_slot, spare_blocks[0]);
  if (spare_blocks[1]) std::memset(spare_blocks[1], 0, pixel_bytes);
  PictureBox box;
  for (int k = 2; k < menu_picture_count; ++k) {
    const int slot = slot_of(screen_archive, k + 1);
    if (spare_blocks[k] && slot >= 0 && kept_difference_box(screen_archive, slot, plain_slot, &box))
      restore_kept_box(screen_archive, slot, spare_blocks[k]);
  }
}

void release_menu_pictures() {
  for (int k = 0; k < menu_picture_count; ++k) {
    if (!spare_blocks[k]) std::swap(spare_blocks[k], menu_pictures[k]);
    free_pixel_buffer(menu_pictures[k]);
    menu_pictures[k] = nullptr;
  }
  forget_screen_picture();
}
