// Composition of scene_pixels from SceneState: base picture, two masked
// character layers, colour filter, message-window frame.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"

namespace {

constexpr int frame_lines = 170;
constexpr size_t row_bytes = static_cast<size_t>(screen_width) * 4;
// The composition runs band by band of buffer rows, every step over one
// band before the next band, so that the band stays in the cache between
// the steps. Each step works pixel by pixel, so the result is the same.
constexpr int band_rows = 24;

constexpr MaskColumns whole_rows() {
  MaskColumns c{};
  for (int r = 0; r < screen_height; ++r) c.first[r] = 0, c.last[r] = screen_width;
  return c;
}

bool shown(const uint8_t* mask, size_t pixel) {
  return (mask[pixel * 4] | mask[pixel * 4 + 1] | mask[pixel * 4 + 2]) != 0;
}

}  // namespace

MaskColumns char1_mask_columns = whole_rows();
MaskColumns char2_mask_columns = whole_rows();

void measure_mask(const uint8_t* mask, MaskColumns& columns) {
  for (int r = 0; r < screen_height; ++r) {
    const size_t row = static_cast<size_t>(r) * screen_width;
    int first = 0, last = screen_width;
    while (first < last && !shown(mask, row + first)) ++first;
    while (last > first && !shown(mask, row + last - 1)) --last;
    columns.first[r] = static_cast<int16_t>(first);
    columns.last[r] = static_cast<int16_t>(last);
  }
}

// Buffer rows [first, last) of a layer: target (sx + x, sy + y) for source
// (sx, sy), only targets on the screen and sources the mask shows.
void draw_character_layer(const uint8_t* picture, const uint8_t* mask, const MaskColumns& columns, int x, int y,
                          int first, int last) {
  const long long left = x < 0 ? 0 : x, right = x > 0 ? screen_width : static_cast<long long>(screen_width) + x;
  long long top = y < 0 ? 0 : y, bottom = y > 0 ? screen_height : static_cast<long long>(screen_height) + y;
  // Screen row ty is buffer row screen_height - 1 - ty.
  top = std::max<long long>(top, screen_height - last);
  bottom = std::min<long long>(bottom, screen_height - first);
  if (left >= right || top >= bottom) return;
  const BlendKernel& kernel = blend_kernel();
  for (long long ty = top; ty < bottom; ++ty) {
    const int sy = static_cast<int>(ty - y), row = screen_height - 1 - sy;
    const long long from_x = std::max<long long>(left - x, columns.first[row]);
    const long long to_x = std::min<long long>(right - x, columns.last[row]);
    if (from_x >= to_x) continue;
    const size_t from = static_cast<size_t>(pixel_offset(static_cast<int>(from_x), sy));
    kernel.masked(scene_pixels + pixel_offset(static_cast<int>(from_x + x), static_cast<int>(ty)), picture + from,
                  mask + from, static_cast<size_t>(to_x - from_x), 0, 255);
  }
}

// The frame covers the bottom screen lines, the first rows of the buffer.
void draw_message_frame(int first, int last) {
  last = std::min(last, frame_lines);
  if (first >= last) return;
  const size_t at = static_cast<size_t>(first) * row_bytes;
  blend_kernel().masked(scene_pixels + at, message_frame_picture + at, message_frame_mask + at,
                        static_cast<size_t>(screen_width) * static_cast<size_t>(last - first), 3, 252);
}

void apply_colour_filter(int first, int last) {
  const int colour[3] = {scene_state.filter_blue, scene_state.filter_green, scene_state.filter_red};
  const int strength = scene_state.filter_strength;
  uint8_t* row = scene_pixels + static_cast<size_t>(first) * row_bytes;
  const size_t pixels = static_cast<size_t>(screen_width) * static_cast<size_t>(last - first);
  const int all = colour[0] | colour[1] | colour[2] | strength;
  if (all >= 0 && all <= 255) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                          static_cast<uint8_t>(colour[2])};
    blend_kernel().flat(row, c, strength, pixels);
    return;
  }
  // Values outside 0-255 (scripts check nothing): each channel's result then
  // depends on its old value only, so a table of the formula's 256 results
  // says it all.
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table[c][v] = blend_reference(strength, colour[c], v);
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (int c = 0; c < 3; ++c) row[i + c] = table[c][row[i + c]];
}

void compose_scene() {
  const bool frame = scene_state.message_frame_shown == 1;
  if (scene_state.event_key > 0) {
    load_picture(scene_state.event_archive, scene_state.event_key);
    copy_pixel_buffer(scene_pixels, staging_pixels);
    if (frame) draw_message_frame(0, frame_lines);
  } else {
    const bool char1 = scene_state.char1_archive > 0, char2 = char1 && scene_state.char2_archive > 0;
    const bool filter = scene_state.filter_mode == 1;
    for (int first = 0; first < screen_height; first += band_rows) {
      const int last = std::min(first + band_rows, screen_height);
      const size_t at = static_cast<size_t>(first) * row_bytes;
      std::memcpy(scene_pixels + at, background_buffer + at, static_cast<size_t>(last - first) * row_bytes);
      if (char1)
        draw_character_layer(char1_picture, char1_mask, char1_mask_columns, scene_state.char1_x, scene_state.char1_y,
                             first, last);
      if (char2)
        draw_character_layer(char2_picture, char2_mask, char2_mask_columns, scene_state.char2_x, scene_state.char2_y,
                             first, last);
      if (filter) apply_colour_filter(first, last);
      if (frame) draw_message_frame(first, last);
    }
  }
  surface_touch(scene_surface);
}

void compose_scene_without_frame() {
  scene_state.message_frame_shown = 0;
  compose_scene();
}
