// Surfaces and block copies: plain memory operations shared by both backends.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int row_bytes = screen_width * 4;

inline uint8_t* row(uint8_t* pixels, int y) { return pixels + (screen_height - 1 - y) * row_bytes; }
inline const uint8_t* row(const uint8_t* pixels, int y) { return pixels + (screen_height - 1 - y) * row_bytes; }

// Clips a w x h copy from (sx, sy) to (dx, dy) to both 800x600 areas.
bool clip(int& dx, int& dy, int& w, int& h, int& sx, int& sy) {
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, screen_width - dx, screen_width - sx});
  h = std::min({h, screen_height - dy, screen_height - sy});
  return w > 0 && h > 0;
}

}  // namespace

Surface* surface_create() {
  Surface* s = static_cast<Surface*>(std::calloc(1, sizeof(Surface)));
  s->pixels = static_cast<uint8_t*>(std::calloc(1, pixel_block_bytes));
  return s;
}

void surface_blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy) {
  if (!dst || !src) return;
  if (!clip(dx, dy, w, h, sx, sy)) return;
  const size_t bytes = static_cast<size_t>(w) * 4;
  if (dst == src && dy > sy) {
    for (int y = h - 1; y >= 0; --y)
      std::memmove(row(dst->pixels, dy + y) + dx * 4, row(src->pixels, sy + y) + sx * 4, bytes);
  } else {
    for (int y = 0; y < h; ++y)
      std::memmove(row(dst->pixels, dy + y) + dx * 4, row(src->pixels, sy + y) + sx * 4, bytes);
  }
  ++dst->generation;
}

void surface_draw_pixels(Surface* dst, int dx, int dy, int w, int h, const uint8_t* pixels,
                         const DibHeader* header, int sx, int sy_from_bottom) {
  if (!dst || !pixels || !header || header->width != screen_width || header->height != screen_height) return;
  // The source rectangle's top line in screen coordinates.
  int sy = screen_height - (sy_from_bottom + h);
  if (!clip(dx, dy, w, h, sx, sy)) return;
  for (int y = 0; y < h; ++y)
    std::memcpy(row(dst->pixels, dy + y) + dx * 4, row(pixels, sy + y) + sx * 4, static_cast<size_t>(w) * 4);
  ++dst->generation;
}
