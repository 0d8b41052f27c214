// The pictures of the system menu: loaded from the screens' archive when the
// menu opens, blended over the scene, released when it closes.
#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"

PixelBuffer menu_pictures[menu_picture_count];

void menu_blend(PixelBuffer target, const uint8_t* mask) {
  uint8_t* const targets[] = {target};
  blend_menu_pictures(targets, 1, mask, scene_pixels, pixel_bytes / 4);
}

void build_menu_pictures() {
  for (PixelBuffer& picture : menu_pictures)
    if (!picture) picture = alloc_pixel_buffer();
  for (int k = 0; k < menu_picture_count; ++k) load_picture_into(menu_pictures[k], screen_archive, k + 1);
  // Pictures 1-7 share the mask and the scene: one pass blends them all, as
  // seven blends in turn would.
  blend_menu_pictures(menu_pictures + 1, menu_picture_count - 1, menu_pictures[0], scene_pixels, pixel_bytes / 4);
  copy_pixel_buffer(scene_pixels, menu_pictures[1]);
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
}

void release_menu_pictures() {
  for (PixelBuffer& picture : menu_pictures) {
    free_pixel_buffer(picture);
    picture = nullptr;
  }
  forget_screen_picture();
}
