// Composition of scene_pixels from SceneState: base picture, two masked
// character layers, colour filter, message-window frame.
#include <cstdint>

#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"

namespace {

constexpr int frame_lines = 170;

}  // namespace

void draw_character_layer(const uint8_t* picture, const uint8_t* mask, int x, int y) {
  // Target (sx + x, sy + y) for source (sx, sy); only targets on the screen.
  const long long left = x < 0 ? 0 : x, right = x > 0 ? screen_width : static_cast<long long>(screen_width) + x;
  const long long top = y < 0 ? 0 : y, bottom = y > 0 ? screen_height : static_cast<long long>(screen_height) + y;
  if (left >= right || top >= bottom) return;
  const BlendKernel& kernel = blend_kernel();
  const size_t count = static_cast<size_t>(right - left);
  for (long long ty = top; ty < bottom; ++ty) {
    const int sy = static_cast<int>(ty - y), sx = static_cast<int>(left - x);
    const size_t from = static_cast<size_t>(pixel_offset(sx, sy));
    kernel.masked(scene_pixels + pixel_offset(static_cast<int>(left), static_cast<int>(ty)), picture + from,
                  mask + from, count, 0, 255);
  }
}

void draw_message_frame() {
  // The bottom screen lines are the first rows of the buffer.
  blend_kernel().masked(scene_pixels, message_frame_picture, message_frame_mask,
                        static_cast<size_t>(screen_width) * frame_lines, 3, 252);
}

void apply_colour_filter() {
  const int colour[3] = {scene_state.filter_blue, scene_state.filter_green, scene_state.filter_red};
  const int strength = scene_state.filter_strength;
  if ((colour[0] | colour[1] | colour[2] | strength) >= 0 && (colour[0] | colour[1] | colour[2] | strength) <= 255) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                          static_cast<uint8_t>(colour[2])};
    blend_kernel().flat(scene_pixels, c, strength, pixel_bytes / 4);
    return;
  }
  // Values outside 0-255 (scripts check nothing): each channel's result then
  // depends on its old value only, so a table of the formula's 256 results
  // says it all.
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table[c][v] = blend_reference(scene_state.filter_strength, colour[c], v);
  for (size_t i = 0; i < pixel_bytes; i += 4) {
    scene_pixels[i] = table[0][scene_pixels[i]];
    scene_pixels[i + 1] = table[1][scene_pixels[i + 1]];
    scene_pixels[i + 2] = table[2][scene_pixels[i + 2]];
  }
}

void compose_scene() {
  if (scene_state.event_key > 0) {
    load_picture(scene_state.event_archive, scene_state.event_key);
    copy_pixel_buffer(scene_pixels, staging_pixels);
  } else {
    copy_pixel_buffer(scene_pixels, background_buffer);
    if (scene_state.char1_archive > 0) {
      draw_character_layer(char1_picture, char1_mask, scene_state.char1_x, scene_state.char1_y);
      if (scene_state.char2_archive > 0)
        draw_character_layer(char2_picture, char2_mask, scene_state.char2_x, scene_state.char2_y);
    }
    if (scene_state.filter_mode == 1) apply_colour_filter();
  }
  if (scene_state.message_frame_shown == 1) draw_message_frame();
  surface_touch(scene_surface);
}

void compose_scene_without_frame() {
  scene_state.message_frame_shown = 0;
  compose_scene();
}
