// The 800x600 picture in larger windows: its place, the nearest-neighbour
// copy with its black bars, and pointer positions mapped both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/common/picture_scale.h"
#include "platform/platform.h"

namespace {

// Gives each picture pixel a number of its own, so a test can tell from a drawn pixel which
// picture pixel it came from. As y stays below 1000, no two pixels share a value, and the added 1
// keeps pixel (0, 0) from being 0, which is what the black bars hold. The largest value, 799 *
// 1000 + 599 + 1 = 799600, fits in three bytes, so the fourth byte of each pixel is 0.
uint32_t source_pixel(int x, int y) { return static_cast<uint32_t>(x * 1000 + y + 1); }

// A picture whose every pixel is different, rows bottom-up.
std::vector<uint8_t> numbered_picture() {
  std::vector<uint8_t> p(pixel_bytes);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      const uint32_t v = source_pixel(x, y);
      // Rows are stored bottom-up: y = 0 goes to row 599 of the buffer and y = 599 to row 0. A
      // drawing that forgot the flip would show a wrong y in the numbers.
      std::memcpy(&p[(static_cast<size_t>(screen_height - 1 - y) * screen_width + x) * 4], &v, 4);
    }
  return p;
}

// The tighter side sets the scale and the rest is halved into bars. 1280x1024 is bound by its
// width: 1280 * 600 / 800 = 960 rows, leaving (1024 - 960) / 2 = 32 above. 2560x1600 pins the
// rounding down: 1600 * 800 / 600 = 2133.3 gives 2133, and (2560 - 2133) / 2 = 213.5 gives 213.
TEST(PictureScale, PlaceIsTheLargestCentredRectangleOfTheAspect) {
  struct Case {
    int width, height;
    PicturePlace place;
  };
  for (const Case& c :
       {Case{800, 600, {0, 0, 800, 600}}, Case{1600, 1200, {0, 0, 1600, 1200}}, Case{1920, 1080, {240, 0, 1440, 1080}},
        Case{1280, 1024, {0, 32, 1280, 960}}, Case{2560, 1600, {213, 0, 2133, 1600}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const PicturePlace p = place_picture(c.width, c.height);
    EXPECT_EQ(p.left, c.place.left);
    EXPECT_EQ(p.top, c.place.top);
    EXPECT_EQ(p.width, c.place.width);
    EXPECT_EQ(p.height, c.place.height);
  }
}

TEST(PictureScale, EveryTargetPixelShowsItsPictureUnderThePointerAndBarsAreBlack) {
  const std::vector<uint8_t> picture = numbered_picture();
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1600, 1200}, std::pair{1920, 1080},
                                      std::pair{1280, 1024}, std::pair{3200, 2400}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const size_t pitch = static_cast<size_t>(width) * 4 + 12;  // rows with room after them
    // The fill differs from both black and the numbered pixels, so a target pixel that was never
    // drawn counts as wrong, in the picture and in the bars alike.
    std::vector<uint8_t> target(pitch * height, 0xAB);
    draw_picture_scaled(target.data(), pitch, width, height, picture.data(), true);
    const PicturePlace place = place_picture(width, height);
    long wrong = 0, bar_wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t shown;
        std::memcpy(&shown, &target[y * pitch + x * 4], 4);
        const bool inside =
            x >= place.left && x < place.left + place.width && y >= place.top && y < place.top + place.height;
        int px, py;
        // The pointer mapping serves as the reference for the copy: both must round alike, or a
        // click would land on a neighbour of the pixel seen under it. In the bars the result is
        // clamped and goes unused.
        target_to_picture(place, x, y, &px, &py);
        if (inside) wrong += shown != source_pixel(px, py);
        else bar_wrong += shown != 0;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(bar_wrong, 0);
    // The last of the 12 spare bytes after the first row.
    EXPECT_EQ(target[pitch - 1], 0xAB) << "past the row's pixels";

    // Drawn again without bars, the bars are left alone.
    std::vector<uint8_t> again(pitch * height, 0x55);
    draw_picture_scaled(again.data(), pitch, width, height, picture.data(), false);
    if (place.left > 0) {
      // The first byte of column 0 on the picture's top row, which lies in the left bar whenever
      // there is one.
      EXPECT_EQ(again[(place.top * pitch)], 0x55);
    }
    if (place.top > 0) {
      EXPECT_EQ(again[0], 0x55);
    }
  }
}

// A part drawn alone gives its pixels as the whole picture drawn would, and
// touches no other pixel of the target.
TEST(PictureScale, PartDrawsOnlyThePixelsShowingItAsTheWholeWould) {
  const std::vector<uint8_t> picture = numbered_picture();
  // The right and bottom sides are exclusive. The second part reaches past the 800x600 picture, so
  // only x 790 to 799 and y 590 to 599 can show; the third has no width and must draw nothing.
  const Rect glyph = {32, 460, 60, 488}, edge = {790, 590, 805, 640}, none = {10, 10, 10, 20};
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1600, 1200}, std::pair{1920, 1080},
                                      std::pair{1280, 1024}, std::pair{2400, 1800}}) {
    for (const Rect& part : {glyph, edge, none}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " from " + std::to_string(part.left));
      const size_t pitch = static_cast<size_t>(width) * 4;
      std::vector<uint8_t> whole(pitch * height), target(pitch * height, 0xAB);
      draw_picture_scaled(whole.data(), pitch, width, height, picture.data(), true);
      const Rect drawn = draw_picture_part_scaled(target.data(), pitch, width, height, picture.data(), part);
      const PicturePlace place = place_picture(width, height);
      long wrong = 0, outside_touched = 0, inside = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          int px, py;
          target_to_picture(place, x, y, &px, &py);
          const bool on_picture =
              x >= place.left && x < place.left + place.width && y >= place.top && y < place.top + place.height;
          const bool shows = on_picture && px >= part.left && px < part.right && py >= part.top && py < part.bottom;
          const bool in_drawn = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
          const size_t at = y * pitch + x * 4;
          // The returned rectangle must hold exactly the target pixels that show the part, neither
          // more nor fewer; for the empty part it must hold none.
          if (shows != in_drawn) ++wrong;
          if (shows) {
            ++inside;
            wrong += std::memcmp(&target[at], &whole[at], 4) != 0;
          } else {
            // A copied pixel has 0 as its fourth byte, so any pixel written here by mistake would
            // no longer hold 0xAB there.
            outside_touched += target[at] != 0xAB || target[at + 3] != 0xAB;
          }
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(outside_touched, 0);
      // Keeps the checks above from passing on nothing: a part with any width must have shown at
      // least one pixel.
      EXPECT_EQ(inside > 0, part.right > part.left);
    }
  }
}

// At 1920x1080 the scale is 1.8 and the picture starts at x = 240: x = 960 gives 720 / 1.8 = 400,
// while 959 gives 399.4, cut to 399. Positions in a bar or outside the window take the nearest
// edge: x = 10 gives 0, x = 1700 gives 799 and y = -20 gives 0.
TEST(PictureScale, PointerPositionsMapBothWaysAndBarsClampToTheEdge) {
  const PicturePlace full = place_picture(1920, 1080), doubled = place_picture(1600, 1200);
  struct Case {
    const PicturePlace* place;
    int x, y;    // target pixel
    int px, py;  // picture pixel under it
  };
  for (const Case& c : {Case{&full, 960, 846, 400, 470}, Case{&full, 959, 845, 399, 469}, Case{&full, 240, 0, 0, 0},
                        Case{&full, 10, 500, 0, 277}, Case{&full, 1919, 1079, 799, 599}, Case{&full, 1700, -20, 799, 0},
                        Case{&doubled, 801, 401, 400, 200}, Case{&doubled, 1599, 1199, 799, 599}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    int px, py;
    target_to_picture(*c.place, c.x, c.y, &px, &py);
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
  }
  // The pointer put on a picture pixel lands where that pixel is shown.
  for (const PicturePlace* place : {&full, &doubled}) {
    long wrong = 0;
    for (int py = 0; py < screen_height; py += 7)
      for (int px = 0; px < screen_width; ++px) {
        int x, y, back_x, back_y;
        picture_to_target(*place, px, py, &x, &y);
        target_to_picture(*place, x, y, &back_x, &back_y);
        // Both places enlarge the picture, so each picture pixel has a target pixel of its own and
        // the way there and back must be exact.
        wrong += back_x != px || back_y != py;
      }
    EXPECT_EQ(wrong, 0);
  }
  int x, y;
  picture_to_target(doubled, 300, 200, &x, &y);
  // At double size, target columns 600 and 601 both show picture column 300, so the round trip
  // above would accept either. This fixes the choice on the second one.
  EXPECT_EQ(x, 601);
  EXPECT_EQ(y, 401);
}

}  // namespace

namespace {

// A picture black on its left half and white on its right.
std::vector<uint8_t> halves_picture() {
  std::vector<uint8_t> p(pixel_bytes, 0);
  for (int y = 0; y < screen_height; ++y)
    std::memset(&p[(static_cast<size_t>(y) * screen_width + screen_width / 2) * 4], 0xFF, screen_width / 2 * 4);
  return p;
}

struct Smooth {
  Smooth() { picture_smooth = true; }
  ~Smooth() { picture_smooth = false; }
};

}  // namespace

// Smooth scaling blends neighbours where the picture changes, keeps the
// even areas exact, leaves an unscaled picture as it is, and a part drawn
// over the whole gives what the whole drawn afresh gives.
TEST(PictureScale, SmoothBlendsNeighboursAndAPartDrawsAsTheWholeWould) {
  const std::vector<uint8_t> halves = halves_picture();
  for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "sharp");
    picture_smooth = smooth;
    const int width = 1920, height = 1080;
    const size_t pitch = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> target(pitch * height);
    draw_picture_scaled(target.data(), pitch, width, height, halves.data(), true);
    int between = 0;
    for (int x = 0; x < width; ++x) between += target[540 * pitch + x * 4] != 0 && target[540 * pitch + x * 4] != 0xFF;
    EXPECT_EQ(between > 0, smooth);
    EXPECT_EQ(target[540 * pitch + 300 * 4], 0);      // far inside the black half
    EXPECT_EQ(target[540 * pitch + 1500 * 4], 0xFF);  // and the white one
  }
  picture_smooth = false;
  Smooth on;
  // At 800x600 nothing is scaled: the picture itself.
  std::vector<uint8_t> same(pixel_bytes);
  draw_picture_scaled(same.data(), screen_width * 4, screen_width, screen_height, halves.data(), true);
  for (int y = 0; y < screen_height; y += 50)
    EXPECT_EQ(std::memcmp(&same[static_cast<size_t>(y) * screen_width * 4],
                          &halves[static_cast<size_t>(screen_height - 1 - y) * screen_width * 4], screen_width * 4),
              0);

  std::vector<uint8_t> picture = numbered_picture();
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1600, 1200}, std::pair{1280, 1024}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const size_t pitch = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> target(pitch * height), fresh(pitch * height);
    draw_picture_scaled(target.data(), pitch, width, height, picture.data(), true);
    std::vector<uint8_t> changed = picture;
    const Rect part = {32, 460, 60, 488};
    for (int y = part.top; y < part.bottom; ++y)
      std::memset(&changed[(static_cast<size_t>(screen_height - 1 - y) * screen_width + part.left) * 4], 0x7F,
                  (part.right - part.left) * 4);
    draw_picture_part_scaled(target.data(), pitch, width, height, changed.data(), part);
    draw_picture_scaled(fresh.data(), pitch, width, height, changed.data(), true);
    EXPECT_TRUE(target == fresh);
  }
}
