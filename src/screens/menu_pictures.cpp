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

void build_menu_pictures() {
  for (int k = 0; k < menu_picture_count; ++k) {
    if (menu_pictures[k]) continue;
    menu_pictures[k] = spare_blocks[k] ? spare_blocks[k] : alloc_pixel_buffer();
    spare_blocks[k] = nullptr;
  }
  for (int k = 0; k < menu_picture_count; ++k) load_picture_into(menu_pictures[k], screen_archive, k + 1);
  // Pictures 1-7 share the mask and the scene: one pass blends them all, as
  // seven blends in turn would.
  blend_menu_pictures(menu_pictures + 1, menu_picture_count - 1, menu_pictures[0], scene_pixels, pixel_bytes / 4);
  copy_pixel_buffer(scene_pixels, menu_pictures[1]);
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
}

void warm_menu_pictures() {
  int keys[menu_picture_count];
  for (int k = 0; k < menu_picture_count; ++k) keys[k] = k + 1;
  start_warming_pictures(screen_archive, keys, menu_picture_count);
  // Meanwhile the blocks the first open will write are taken and written
  // once: the first writes of a fresh block fault in its pages, which
  // would cost that open more than all the rest of it.
  for (int k = 0; k < menu_picture_count; ++k) {
    if (menu_pictures[k] || spare_blocks[k]) continue;
    spare_blocks[k] = alloc_pixel_buffer();
    if (spare_blocks[k]) std::memset(spare_blocks[k], 0, pixel_bytes);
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
