// The glyph layer: face resolution, placement, antialiasing, advances, CP932
// conversion, the glyph cache, what a draw says it changed and where it may
// write, and the shadowed drawing built on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/surfaces.h"
#include "platform/common/glyphs.h"
#include "support/fixture.h"
#include "support/text_harness.h"

namespace {

const Colour background = {10, 20, 30};

struct Canvas {
  Surface* surface;
  Canvas() : surface(surface_create()) { fill_surface(surface, background); }
  ~Canvas() { surface_release(surface); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool operator==(const Canvas& other) const {
    return std::memcmp(surface->pixels, other.surface->pixels, pixel_bytes) == 0;
  }
};

int draw(Canvas& c, const std::string& cp932_text, int x, int y, int height = 28, Colour colour = {255, 255, 255}) {
  return plat_draw_text(c.surface, cp932_text.data(), static_cast<int>(cp932_text.size()), x, y, height, 580,
                        colour.red, colour.green, colour.blue);
}

TEST(Glyphs, TheGothicFaceIsAJapaneseOne) {
  EXPECT_EQ(glyph_font_family(), "IPAGothic");
  EXPECT_FALSE(glyph_font_file().empty());
}

TEST(Glyphs, InkStaysInTheCellAndIsAntialiasedOverTheBackground) {
  Canvas c;
  draw(c, cp932("あ"), 100, 100);
  EXPECT_EQ(pixels_not(c.surface, background, 0, 0, 800, 100), 0);
  EXPECT_EQ(pixels_not(c.surface, background, 0, 128, 800, 600), 0);
  EXPECT_EQ(pixels_not(c.surface, background, 0, 0, 100, 600), 0);
  EXPECT_EQ(pixels_not(c.surface, background, 128, 0, 800, 600), 0);
  const int inked = pixels_not(c.surface, background, 100, 100, 128, 128);
  const int solid = pixels_of(c.surface, {255, 255, 255});
  EXPECT_GT(solid, 10);
  EXPECT_GT(inked - solid, 10);  // edge pixels blend with the background
}

TEST(Glyphs, CachedGlyphsDrawAsTheFirstTime) {
  Canvas first, again;
  draw(first, cp932("鬱蒼"), 40, 40, 31);
  draw(again, cp932("鬱蒼"), 40, 40, 31);
  EXPECT_TRUE(first == again);
  EXPECT_GT(pixels_not(first.surface, background, 40, 40, 102, 71), 50);
}

TEST(Glyphs, AdvancesAreWholeAndHalfCells) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
    int advance;
    int height;
  } cases[] = {
      {"AB", "A", "B", 14, 28}, {"あい", "あ", "い", 28, 28}, {"xy", "x", "y", 8, 16}, {"漢字", "漢", "字", 40, 40}};
  for (const Case& k : cases) {
    Canvas whole, parts;
    draw(whole, cp932(k.text), 50, 50, k.height);
    draw(parts, cp932(k.first), 50, 50, k.height);
    draw(parts, cp932(k.second), 50 + k.advance, 50, k.height);
    EXPECT_TRUE(whole == parts) << k.text;
  }
}

TEST(Glyphs, StrokesThinnerThanAPixelKeepTheirRow) {
  // '_' and the overline are one row of ink; the full hinting fits them into
  // no row at some sizes, and they must still show, one advance wide.
  struct Case {
    const char* text;
    int height;
    int row;  // the one inked row, from the top of the cell
    int advance;
  } cases[] = {{"_", 16, 16, 8},  {"_", 24, 24, 12}, {"_", 28, 27, 14},
               {"_", 40, 40, 20}, {"￣", 16, 0, 16}, {"￣", 24, 1, 24}};
  for (const Case& k : cases) {
    Canvas c;
    draw(c, cp932(k.text), 50, 50, k.height);
    EXPECT_EQ(pixels_not(c.surface, background, 50, 50 + k.row, 50 + k.advance, 51 + k.row), k.advance)
        << k.text << " " << k.height;
    EXPECT_EQ(pixels_not(c.surface, background, 0, 0, 800, 600), k.advance) << k.text << " " << k.height;
  }
}

TEST(Glyphs, CodePageConversion) {
  // A two-byte step that starts with a half-width katakana byte draws the
  // two characters that its bytes are.
  Canvas step, apart;
  draw(step, "\xB1|", 50, 50);
  draw(apart, "\xB1", 50, 50);
  draw(apart, "|", 64, 50);
  EXPECT_TRUE(step == apart);
  // The NEC and IBM extensions convert: circled one, Roman two, a wave dash.
  for (const char* text : {"①", "Ⅱ", "～", "髙"}) {
    Canvas c;
    draw(c, cp932(text), 50, 50);
    EXPECT_GT(pixels_not(c.surface, background, 50, 50, 78, 78), 20) << text;
  }
  // A first byte without its second draws nothing.
  Canvas lone, plain;
  draw(lone, "A\x82", 50, 50);
  draw(plain, "A", 50, 50);
  EXPECT_TRUE(lone == plain);
}

TEST(Glyphs, CellHeightsOutsideTheScreenDrawNothing) {
  Canvas c;
  draw(c, "A", 50, 50, 0);
  draw(c, "A", 50, 50, -5);
  draw(c, "A", 50, 50, 100000);
  draw(c, "A", 790, 590);  // partly off the surface: clipped
  EXPECT_EQ(pixels_not(c.surface, background, 0, 0, 790, 590), 0);
}

// The box holds every pixel a draw of the text changes, clipped where the
// text leaves the surface; each draw says whether it changed a pixel, and
// the same text blended over itself says so until the blend has settled.
TEST(Glyphs, TheTextBoxHoldsWhatADrawChangesAndTheDrawSaysWhetherItDid) {
  const struct {
    const char* what;
    std::string text;
    int x, y, height;
  } cases[] = {
      {"kana, a descender and a low line", cp932("ぁ月gy_"), 100, 100, 16},
      {"past the right and bottom edges", "AB", 790, 590, 28},
      {"past the left and top edges", cp932("あ"), -10, -10, 28},
      {"nothing to ink", "  ", 50, 50, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas;
    const Rect box = plat_text_box(c.text.data(), static_cast<int>(c.text.size()), c.x, c.y, c.height);
    const std::vector<uint8_t> blank(canvas.surface->pixels, canvas.surface->pixels + pixel_bytes);
    const Colour colours[] = {{150, 150, 150}, {255, 255, 255}};
    for (int k = 0; k < 2; ++k) {
      int draws = 0;
      for (bool settled = false; !settled; ++draws) {
        ASSERT_LT(draws, 1000);
        const std::vector<uint8_t> before(canvas.surface->pixels, canvas.surface->pixels + pixel_bytes);
        const int said = draw(canvas, c.text, c.x, c.y, c.height, colours[k]);
        EXPECT_EQ(said, std::memcmp(before.data(), canvas.surface->pixels, pixel_bytes) != 0 ? 1 : 0);
        settled = said == 0;
      }
    }
    int outside = 0, inside = 0;
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) {
        const int at = pixel_offset(x, y);
        if (std::memcmp(canvas.surface->pixels + at, blank.data() + at, 4) == 0) continue;
        const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
        ++(in ? inside : outside);
      }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside > 0, c.text != "  ");
  }
}

TEST(Glyphs, ShadowedTextAndPageGlyphsLayTheShadowFirst) {
  reset_engine("");
  fill_surface(screen_surface, background);
  Canvas expected;
  draw(expected, cp932("選択"), 41, 51, 28, {30, 30, 30});
  draw(expected, cp932("選択"), 40, 50, 28, {255, 0, 0});
  draw_text_shadowed(screen_surface, cp932("選択").c_str(), 28, 40, 50, {255, 0, 0}, {30, 30, 30});
  EXPECT_EQ(std::memcmp(screen_surface->pixels, expected.surface->pixels, pixel_bytes), 0);

  fill_surface(screen_surface, background);
  Canvas page;
  draw(page, cp932("字"), 34, 462, 28, {30, 30, 30});
  draw(page, cp932("字"), 32, 460, 28, {255, 255, 255});
  set_script_text("字#A");
  begin_text_page();
  ASSERT_EQ(reveal_step(0), reveal_two_bytes);
  draw_glyph(0, 2);
  EXPECT_EQ(std::memcmp(screen_surface->pixels, page.surface->pixels, pixel_bytes), 0);
}

}  // namespace
