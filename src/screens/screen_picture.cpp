// The whole-screen pictures of the menu, the title and the maps: the one
// under the mouse goes into scene_pixels and on the screen, unless it is
// there already.
#include <cstring>

#include "graphics/surfaces.h"
#include "screens/screens.h"

namespace {

// The picture last put on the screen, and the two surfaces' generations
// then: while none of them changes the screen already shows it.
struct ScreenShown {
  PixelBuffer picture;
  uint32_t scene_generation, screen_generation;
};
ScreenShown screen_shown;

}  // namespace

int show_screen_picture(PixelBuffer picture) { return show_screen_picture_over(picture, nullptr, PictureBox{}); }

int show_screen_picture_over(PixelBuffer picture, PixelBuffer over, const PictureBox& box) {
  if (!picture) return 0;
  const PixelBuffer shown = over ? over : picture;
  if (shown == screen_shown.picture && scene_surface->generation == screen_shown.scene_generation &&
      screen_surface->generation == screen_shown.screen_generation)
    return 0;
  copy_pixel_buffer(scene_pixels, picture);
  if (over) {
    const size_t bytes = static_cast<size_t>(box.right - box.left) * 4;
    for (int y = box.top; y < box.bottom; ++y)
      std::memcpy(scene_pixels + pixel_offset(box.left, y), over + pixel_offset(box.left, y), bytes);
  }
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
  screen_shown = {shown, scene_surface->generation, screen_surface->generation};
  return 1;
}

void forget_screen_picture() { screen_shown.picture = nullptr; }
