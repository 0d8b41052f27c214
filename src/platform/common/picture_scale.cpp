#include "platform/common/picture_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

PicturePlace place_picture(int target_width, int target_height) {
  PicturePlace p;
  // Compares the two aspects by cross-multiplying, which avoids fractions. For 1920x1080, 1920 *
  // 600 is more than 1080 * 800, so the height limits: the place is 1440x1080 with left at 240.
  if (static_cast<long long>(target_width) * screen_height >= static_cast<long long>(target_height) * screen_width) {
    p.height = target_height;
    p.width = static_cast<int>(static_cast<long long>(target_height) * screen_width / screen_height);
  } else {
    p.width = target_width;
    p.height = static_cast<int>(static_cast<long long>(target_width) * screen_height / screen_width);
  }
  // In very small targets the division can give 0. At least 1 keeps the divisions by the place's
  // size, and the clamps to size - 1, valid.
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.left = (target_width - p.width) / 2;
  p.top = (target_height - p.height) / 2;
  return p;
}

void target_to_picture(const PicturePlace& place, int x, int y, int* picture_x, int* picture_y) {
  // Clamping to the last pixel of the place keeps the results at 799 and 599 at most.
  const long long dx = std::clamp(x - place.left, 0, place.width - 1);
  const long long dy = std::clamp(y - place.top, 0, place.height - 1);
  *picture_x = static_cast<int>(dx * screen_width / place.width);
  *picture_y = static_cast<int>(dy * screen_height / place.height);
}

// With a place 1200 wide, picture column 1 gives 3 * 1200 / 1600 = 2, and target_to_picture maps 2
// back to 1. In a place smaller than the picture some pixels are not shown, and the result is then
// a pixel that shows a neighbour.
void picture_to_target(const PicturePlace& place, int picture_x, int picture_y, int* x, int* y) {
  // The middle of [px * w / 800, (px + 1) * w / 800): it shows px itself.
  *x = place.left + static_cast<int>((2LL * picture_x + 1) * place.width / (2 * screen_width));
  *y = place.top + static_cast<int>((2LL * picture_y + 1) * place.height / (2 * screen_height));
}

namespace {

void black_rows(uint8_t* target, size_t pitch, int width, int from, int to) {
  for (int y = from; y < to; ++y)
    std::memset(target + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(width) * 4);
}

}  // namespace

bool picture_smooth;

namespace {

// Where a target column (row) of `shown` takes its picture column (row)
// from: the pixel before its centre and the weight (of 256) of the next.
struct Tap {
  int from;
  uint32_t weight;
};

Tap tap(int v, int shown, int size) {
  // The centre, in 256ths of a picture pixel, less half a pixel.
  const long long centre = ((2LL * v + 1) * size * 128) / shown - 128;
  if (centre <= 0) return {0, 0};
  const int from = static_cast<int>(centre >> 8);
  if (from >= size - 1) return {size - 1, 0};
  return {from, static_cast<uint32_t>(centre & 255)};
}

// a and b blended, b with the weight w of 256, each byte apart (two at a
// time, in the bits between them).
inline uint32_t blend_pixels(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t odd = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t even = (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return odd | even;
}

Rect draw_smooth(uint8_t* target, size_t pitch, const PicturePlace& p, const uint8_t* picture, int left, int top,
                 int right, int bottom) {
  auto first_showing = [](int v, int shown, int size) {
    return static_cast<int>((static_cast<long long>(v) * shown + size - 1) / size);
  };
  // A target pixel blends a picture pixel with the next: those beside the
  // part change too.
  left = std::max(left - 1, 0);
  top = std::max(top - 1, 0);
  right = std::min(right + 1, screen_width);
  bottom = std::min(bottom + 1, screen_height);
  const int x0 = first_showing(left, p.width, screen_width), x1 = first_showing(right, p.width, screen_width);
  const int y0 = first_showing(top, p.height, screen_height), y1 = first_showing(bottom, p.height, screen_height);
  const Rect drawn = {p.left + x0, p.top + y0, p.left + x1, p.top + y1};
  if (x1 <= x0 || y1 <= y0) return drawn;
  static std::vector<Tap> columns;
  static int columns_for = -1;
  if (columns_for != p.width) {
    columns.resize(static_cast<size_t>(p.width));
    for (int x = 0; x < p.width; ++x) columns[static_cast<size_t>(x)] = tap(x, p.width, screen_width);
    columns_for = p.width;
  }
  // Each picture row the target rows blend, scaled across once: two rows
  // kept, as consecutive target rows take the same rows or the next.
  static std::vector<uint32_t> across[2];
  int across_row[2] = {-1, -1};
  int oldest = 0;
  const auto scaled_row = [&](int picture_row, int other) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (across_row[k] == picture_row) return across[k].data();
    const int k = across_row[0] == other ? 1 : across_row[1] == other ? 0 : oldest;
    oldest = 1 - k;
    across_row[k] = picture_row;
    across[k].resize(static_cast<size_t>(p.width));
    const uint32_t* from = reinterpret_cast<const uint32_t*>(picture) +
                           static_cast<size_t>(screen_height - 1 - picture_row) * screen_width;
    uint32_t* to = across[k].data();
    for (int x = x0; x < x1; ++x) {
      const Tap c = columns[static_cast<size_t>(x)];
      to[x] = blend_pixels(from[c.from], from[std::min(c.from + 1, screen_width - 1)], c.weight);
    }
    return to;
  };
  for (int y = y0; y < y1; ++y) {
    const Tap row = tap(y, p.height, screen_height);
    const int next_row = std::min(row.from + 1, screen_height - 1);
    const uint32_t* a = scaled_row(row.from, next_row);
    const uint32_t* b = row.weight == 0 ? a : scaled_row(next_row, row.from);
    uint32_t* to = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(p.top + y) * pitch) + p.left;
    if (row.weight == 0) std::memcpy(to + x0, a + x0, static_cast<size_t>(x1 - x0) * 4);
    else
      for (int x = x0; x < x1; ++x) to[x] = blend_pixels(a[x], b[x], row.weight);
  }
  return drawn;
}

}  // namespace

Rect draw_picture_part_scaled(uint8_t* target, size_t pitch, int target_width, int target_height,
                              const uint8_t* picture, const Rect& part) {
  const PicturePlace p = place_picture(target_width, target_height);
  if (picture_smooth && (p.width != screen_width || p.height != screen_height))
    return draw_smooth(target, pitch, p, picture, std::clamp(part.left, 0, screen_width),
                       std::clamp(part.top, 0, screen_height), std::clamp(part.right, 0, screen_width),
                       std::clamp(part.bottom, 0, screen_height));
  const size_t source_row = static_cast<size_t>(screen_width) * 4;
  auto source = [&](int y) {
    return reinterpret_cast<const uint32_t*>(picture + static_cast<size_t>(screen_height - 1 - y) * source_row);
  };
  // The first target column (row) of the place that shows picture column
  // (row) v or one after it.
  auto first_showing = [](int v, int shown, int size) {
    return static_cast<int>((static_cast<long long>(v) * shown + size - 1) / size);
  };
  const int left = std::clamp(part.left, 0, screen_width), right = std::clamp(part.right, left, screen_width);
  const int top = std::clamp(part.top, 0, screen_height), bottom = std::clamp(part.bottom, top, screen_height);
  const int x0 = first_showing(left, p.width, screen_width), x1 = first_showing(right, p.width, screen_width);
  const int y0 = first_showing(top, p.height, screen_height), y1 = first_showing(bottom, p.height, screen_height);
  const Rect drawn = {p.left + x0, p.top + y0, p.left + x1, p.top + y1};
  if (x1 <= x0 || y1 <= y0) return drawn;
  const size_t span = static_cast<size_t>(x1 - x0) * 4;
  // The source column of every target column of the picture, and whole
  // blocks of N equal pixels where the scale is a whole number N.
  const int whole = p.width % screen_width == 0 ? p.width / screen_width : 0;
  static std::vector<int> columns;
  if (!whole) {
    columns.resize(static_cast<size_t>(p.width));
    for (int x = 0; x < p.width; ++x) columns[static_cast<size_t>(x)] = x * screen_width / p.width;
  }
  int previous = -1;
  uint32_t* previous_row = nullptr;
  for (int y = y0; y < y1; ++y) {
    uint32_t* to = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(p.top + y) * pitch) + p.left;
    const int sy = y * screen_height / p.height;
    if (sy == previous) {
      // Rows that show the same picture row are copies of the first.
      std::memcpy(to + x0, previous_row + x0, span);
      continue;
    }
    const uint32_t* from = source(sy);
    if (whole == 1) {
      std::memcpy(to + x0, from + x0, span);
    } else if (whole == 2) {
      for (int x = left; x < right; ++x) to[2 * x] = to[2 * x + 1] = from[x];
    } else if (whole > 2) {
      for (int x = left; x < right; ++x)
        for (int k = 0; k < whole; ++k) to[whole * x + k] = from[x];
    } else {
      for (int x = x0; x < x1; ++x) to[x] = from[columns[static_cast<size_t>(x)]];
    }
    previous = sy;
    previous_row = to;
  }
  return drawn;
}

void draw_picture_scaled(uint8_t* target, size_t pitch, int target_width, int target_height, const uint8_t* picture,
                         bool bars) {
  const PicturePlace p = place_picture(target_width, target_height);
  if (bars) {
    black_rows(target, pitch, target_width, 0, p.top);
    black_rows(target, pitch, target_width, p.top + p.height, target_height);
    // Only the strips beside the picture are cleared; the picture's own pixels are left for the
    // copy below.
    for (int y = p.top; y < p.top + p.height; ++y) {
      uint8_t* row = target + static_cast<size_t>(y) * pitch;
      std::memset(row, 0, static_cast<size_t>(p.left) * 4);
      std::memset(row + static_cast<size_t>(p.left + p.width) * 4, 0,
                  static_cast<size_t>(target_width - p.left - p.width) * 4);
    }
  }
  draw_picture_part_scaled(target, pitch, target_width, target_height, picture,
                           Rect{0, 0, screen_width, screen_height});
}
