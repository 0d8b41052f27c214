#include "platform/common/picture_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

PicturePlace place_picture(int target_width, int target_height) {
  PicturePlace p;
  if (static_cast<long long>(target_width) * screen_height >= static_cast<long long>(target_height) * screen_width) {
    p.height = target_height;
    p.width = static_cast<int>(static_cast<long long>(target_height) * screen_width / screen_height);
  } else {
    p.width = target_width;
    p.height = static_cast<int>(static_cast<long long>(target_width) * screen_height / screen_width);
  }
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.left = (target_width - p.width) / 2;
  p.top = (target_height - p.height) / 2;
  return p;
}

void target_to_picture(const PicturePlace& place, int x, int y, int* picture_x, int* picture_y) {
  const long long dx = std::clamp(x - place.left, 0, place.width - 1);
  const long long dy = std::clamp(y - place.top, 0, place.height - 1);
  *picture_x = static_cast<int>(dx * screen_width / place.width);
  *picture_y = static_cast<int>(dy * screen_height / place.height);
}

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
  const size_t source_row = static_cast<size_t>(screen_width) * 4;
  for (int y = y0; y < y1; ++y) {
    const Tap row = tap(y, p.height, screen_height);
    const int next_row = std::min(row.from + 1, screen_height - 1);
    const uint8_t* a = picture + static_cast<size_t>(screen_height - 1 - row.from) * source_row;
    const uint8_t* b = picture + static_cast<size_t>(screen_height - 1 - next_row) * source_row;
    uint8_t* to = target + static_cast<size_t>(p.top + y) * pitch + static_cast<size_t>(p.left) * 4;
    for (int x = x0; x < x1; ++x) {
      const Tap c = columns[static_cast<size_t>(x)];
      const size_t i = static_cast<size_t>(c.from) * 4;
      const size_t j = static_cast<size_t>(std::min(c.from + 1, screen_width - 1)) * 4;
      uint8_t* out = to + static_cast<size_t>(x) * 4;
      for (int k = 0; k < 3; ++k) {
        const uint32_t upper = a[i + k] * (256 - c.weight) + a[j + k] * c.weight;
        const uint32_t lower = b[i + k] * (256 - c.weight) + b[j + k] * c.weight;
        out[k] = static_cast<uint8_t>((upper * (256 - row.weight) + lower * row.weight + 32768) >> 16);
      }
      out[3] = 0;
    }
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
