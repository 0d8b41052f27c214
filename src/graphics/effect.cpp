// EFFECT: flash, shakes and sways of the scene on the window, after which
// the screen comes back as it was.
#include <cstdint>
#include <initializer_list>

#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "script/script.h"

// Paired by index with sway_y, the points trace a closed diamond: (-30, 0), (0, 30), (30, 0), (0,
// -30), and the last entry repeats the first.
const int sway_x[sway_points] = {-30, -20, -10, 0, 10, 20, 30, 20, 10, 0, -10, -20, -30};
const int sway_y[sway_points] = {0, 10, 20, 30, 20, 10, 0, -10, -20, -30, -20, -10, 0};

namespace {

void scene_at(int x, int y) { surface_blit(window_dc, x, y, screen_width, screen_height, scene_surface, 0, 0); }

void flash(int green, int blue, int red) {
  for (size_t i = 0; i < pixel_bytes; i += 4) {
    scene_pixels[i] = static_cast<uint8_t>(blue);
    scene_pixels[i + 1] = static_cast<uint8_t>(green);
    scene_pixels[i + 2] = static_cast<uint8_t>(red);
  }
  surface_touch(scene_surface);
  copy_surface(window_dc, scene_surface);
  effect_wait(effect_delay_ms + 20);
}

// Draws the scene at -20, +20, -10, then +10 pixels on one axis.
void shake(bool vertical) {
  for (int v : {20, 10}) {
    scene_at(vertical ? 0 : -v, vertical ? -v : 0);
    effect_wait(effect_delay_ms + 50);
    scene_at(vertical ? 0 : v, vertical ? v : 0);
    effect_wait(effect_delay_ms + 50);
  }
}

void sway_to(int k) {
  scene_at(sway_x[k], sway_y[k]);
  effect_wait(effect_delay_ms + 30);
}

}  // namespace

// The colour of a flash follows its number; the table reads it only then.
void cmd_effect(const Args& args) {
  const int n = args[0];
  if (n >= effect_count) return;
  copy_surface(saved_surface, screen_surface);
  if (n <= 1) {
    flash(args[1], args[2], args[3]);
  } else if (n == 2 || n == 4) {
    shake(n == 2);
  } else if (n == 3) {
    for (int k = 0; k < sway_points; ++k) sway_to(k);
  } else {
    for (int i = 0; i < sway_points; ++i) sway_to(random_value() % 12);
  }
  scene_state.message_frame_shown = 1;
  copy_surface(window_dc, saved_surface);
  compose_scene();
}
