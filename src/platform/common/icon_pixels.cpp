// The program's icon, drawn in code: a white V on a violet tile with a
// small gold sparkle, designed on a grid of 32x32 and smoothed by 4x4
// supersampling at whatever size it is drawn.
#include "platform/common/icon_pixels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double size = 32;  // the design grid
constexpr int samples = 4;

// Distance from p to the segment a-b.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

bool inside_tile(double x, double y) {
  constexpr double r = 6.0, lo = 1.0, hi = size - 1.0;
  const double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
  return x >= lo && x <= hi && y >= lo && y <= hi && std::hypot(x - cx, y - cy) <= r;
}

bool on_letter(double x, double y) {
  return segment_distance(x, y, 8.0, 8.0, 15.5, 25.0) <= 2.3 || segment_distance(x, y, 23.0, 8.0, 15.5, 25.0) <= 2.3;
}

bool on_sparkle(double x, double y) {
  const double dx = std::fabs(x - 25.5), dy = std::fabs(y - 25.0);
  return dx * dy <= 0.9 && dx + dy <= 4.5;
}

// Colour (red, green, blue, alpha) of one sample.
void sample(double x, double y, double out[4]) {
  if (!inside_tile(x, y)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const double t = y / size;
  double c[3] = {48 + 110 * t, 28 + 40 * t, 120 + 50 * t};
  if (on_letter(x, y)) c[0] = c[1] = c[2] = 250;
  if (on_sparkle(x, y)) {
    c[0] = 255;
    c[1] = 214;
    c[2] = 90;
  }
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
  out[3] = 255;
}

}  // namespace

void draw_program_icon(int pixels, uint8_t* rgba) {
  const double step = size / pixels;  // design units a pixel
  for (int y = 0; y < pixels; ++y) {
    uint8_t* row = rgba + static_cast<size_t>(y) * pixels * 4;
    for (int x = 0; x < pixels; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          double c[4];
          sample((x + (sx + 0.5) / samples) * step, (y + (sy + 0.5) / samples) * step, c);
          // Premultiplied, so that edge samples outside the tile add no colour.
          for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3] / 255.0;
          sum[3] += c[3];
        }
      const double alpha = sum[3] / (samples * samples);
      for (int i = 0; i < 3; ++i)
        row[x * 4 + i] =
            alpha > 0 ? static_cast<uint8_t>(std::lround(sum[i] / (samples * samples) * 255.0 / alpha)) : 0;
      row[x * 4 + 3] = static_cast<uint8_t>(std::lround(alpha));
    }
  }
}
