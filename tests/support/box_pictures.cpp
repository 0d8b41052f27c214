/*
 * Recognises the message box in captured pictures by exact colour matches: await_box repeats a
 * capture until over 1000 frame pixels appear or none remain, and focused_button takes the centre
 * of the rectangle that bounds the focus-coloured pixels.
 */
#include "support/box_pictures.h"

#include <algorithm>

#include "support/xsession.h"

long pixels_in(const RgbImage& image, const BoxColour& c) {
  long n = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    n += image.rgb[i] == c.red && image.rgb[i + 1] == c.green && image.rgb[i + 2] == c.blue;
  return n;
}

RgbImage await_box(const std::function<RgbImage()>& capture, bool shown) {
  RgbImage image;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(50)) {
    image = capture();
    const long frame = pixels_in(image, box_frame_colour);
    if (shown ? frame > 1000 : frame == 0) break;
  }
  return image;
}

void focused_button(const RgbImage& image, int* cx, int* cy) {
  // The edges start inside out so that the first match sets all four, and right stays -1 if
  // nothing matches. Matches from x 10 to 21 give (10 + 21) / 2 = 15.
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
      if (at + 3 > image.rgb.size()) continue;
      const uint8_t* p = image.rgb.data() + at;
      if (p[0] != box_focus_colour.red || p[1] != box_focus_colour.green || p[2] != box_focus_colour.blue) continue;
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  *cx = right < 0 ? -1 : (left + right) / 2;
  *cy = right < 0 ? -1 : (top + bottom) / 2;
}
