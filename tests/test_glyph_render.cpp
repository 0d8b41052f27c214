// Glyphs rendered by FreeType alone against SDL2_ttf's blended rendering of
// the one character, on a font opened and sized here as text opened it
// before (the rendering is the one text keeps for the glyphs FreeType alone
// is not trusted with): every character CP932 decodes to, at several cell
// heights, must come out with the same advance, spans and coverage.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/common/glyphs.h"

namespace {

// Every code point from the space on that one or two bytes of CP932 decode to.
std::vector<uint32_t> cp932_code_points() {
  iconv_t converter = iconv_open("UTF-32LE", "CP932");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::set<uint32_t> found;
  auto convert = [&](int first, int second) {
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    char* in_ptr = in;
    size_t in_left = second < 0 ? 1 : 2;
    uint32_t out = 0;
    char* out_ptr = reinterpret_cast<char*>(&out);
    size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) && in_left == 0 &&
        out_left == 0 && out >= 0x20)
      found.insert(out);
  };
  for (int byte = 0x20; byte <= 0xFF; ++byte) convert(byte, -1);
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) convert(lead, trail);
  iconv_close(converter);
  return {found.begin(), found.end()};
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return data;
}

// SDL2_ttf's font for the cell height, opened and sized as text opened it.
TTF_Font* reference_font(const std::vector<uint8_t>& data, int cell_height) {
  TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, cell_height);
  if (!font) return nullptr;
  int size = cell_height;
  for (int tries = 0; tries < 8 && TTF_FontHeight(font) != cell_height; ++tries) {
    const int height = TTF_FontHeight(font);
    if (height <= 0) break;
    int next = size * cell_height / height;
    if (next == size) next += height < cell_height ? 1 : -1;
    if (next < 1) break;
    size = next;
    TTF_SetFontSize(font, size);
  }
  TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  TTF_SetFontKerning(font, 0);
  return font;
}

bool same(const GlyphMask& a, const GlyphMask& b) {
  if (a.advance != b.advance || a.coverage != b.coverage || a.spans.size() != b.spans.size()) return false;
  for (size_t i = 0; i < a.spans.size(); ++i) {
    const GlyphSpan &p = a.spans[i], &q = b.spans[i];
    if (p.x != q.x || p.y != q.y || p.length != q.length || p.coverage != q.coverage) return false;
  }
  return true;
}

// What a comparison met: glyphs that differed, and the cases that take
// their own paths.
struct Tally {
  int compared = 0, differing = 0;
  int missing = 0, blank_with_advance = 0, left_of_pen = 0, above_ascent = 0, below_cell = 0;
  std::string first_differences;
};

// Renders every case both ways at the cell height with the engine's face
// read from data.
void compare(const std::vector<uint8_t>& data, int height, const std::vector<uint32_t>& cases, Tally& tally) {
  TTF_Font* font = reference_font(data, height);
  ASSERT_NE(font, nullptr);
  for (uint32_t c : cases) {
    const GlyphMask expected = glyph_render_through_ttf(font, c);
    const GlyphMask actual = glyph_render(height, c);
    ++tally.compared;
    if (!same(expected, actual)) {
      if (++tally.differing <= 10) {
        char line[80];
        std::snprintf(line, sizeof line, " U+%04X@%d (advance %d/%d, spans %zu/%zu)", c, height, expected.advance,
                      actual.advance, expected.spans.size(), actual.spans.size());
        tally.first_differences += line;
      }
      continue;
    }
    int max_y = 0;
    TTF_GlyphMetrics32(font, c, nullptr, nullptr, nullptr, &max_y, nullptr);
    tally.missing += TTF_GlyphIsProvided32(font, c) == 0;
    tally.blank_with_advance += expected.spans.empty() && expected.advance > 0;
    tally.above_ascent += !expected.spans.empty() && max_y > TTF_FontAscent(font);
    bool left = false, below = false;
    for (const GlyphSpan& span : expected.spans) {
      left = left || span.x < 0;
      below = below || span.y >= height;
    }
    tally.left_of_pen += left;
    tally.below_cell += below;
  }
  TTF_CloseFont(font);
}

class GlyphRender : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0); }
  void TearDown() override { glyph_use_font_file(""); }
};

TEST_F(GlyphRender, FreeTypeAloneDrawsEveryCp932GlyphAsSdlTtfDid) {
  const std::vector<uint8_t> data = read_file(glyph_font_file());
  ASSERT_FALSE(data.empty());
  const std::vector<uint32_t> characters = cp932_code_points();
  ASSERT_GT(characters.size(), 7000u);
  // Beyond CP932: characters the face lacks, a combining mark, a
  // zero-width space, a private-use character.
  const std::vector<uint32_t> extra = {0x1F600, 0x0E01, 0x10FFFD, 0x0301, 0x200B, 0xE000};
  Tally tally;
  // Every character at the body size and at the small sizes where some
  // glyphs reach above the ascent, every third elsewhere.
  for (int height : {9, 10, 16, 20, 24, 28, 32}) {
    const size_t step = height == 28 || height < 16 ? 1 : 3;
    std::vector<uint32_t> cases = extra;
    for (size_t i = 0; i < characters.size(); i += step) cases.push_back(characters[i]);
    compare(data, height, cases, tally);
  }
  EXPECT_EQ(tally.differing, 0) << tally.compared << " compared:" << tally.first_differences;
  EXPECT_GT(tally.missing, 0);
  EXPECT_GT(tally.blank_with_advance, 0);
  EXPECT_GT(tally.above_ascent, 0);
  EXPECT_GT(tally.below_cell, 0);
}

// A Latin face whose glyphs reach left of the pen and above the ascent.
TEST_F(GlyphRender, AnotherFaceDrawsAsSdlTtfDid) {
  const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<uint8_t> data = read_file(file);
  ASSERT_FALSE(data.empty()) << file << " (fonts-dejavu-core) is missing";
  glyph_use_font_file(file);
  std::vector<uint32_t> cases;
  for (uint32_t c = 0x20; c < 0x250; ++c) cases.push_back(c);
  for (uint32_t c = 0x300; c < 0x500; ++c) cases.push_back(c);
  for (uint32_t c : {0x2011u, 0x2000u, 0x2009u, 0x202Fu, 0x200Bu, 0x2060u, 0xFEFFu, 0x20DDu}) cases.push_back(c);
  Tally tally;
  for (int height : {12, 28}) compare(data, height, cases, tally);
  EXPECT_EQ(tally.differing, 0) << tally.compared << " compared:" << tally.first_differences;
  EXPECT_GT(tally.left_of_pen, 0);
  EXPECT_GT(tally.above_ascent, 0);
}

// Both renderings above are cut into spans by the same code: what it cuts.
TEST(GlyphRows, RunsTakeInGapsNarrowerThanAStepAndArePaddedToWholeSteps) {
  struct Case {
    std::vector<uint8_t> row;
    int x;
    std::vector<GlyphSpan> spans;
    std::vector<uint8_t> coverage;
  } cases[] = {
      {{0, 5, 0, 0, 0, 0, 7}, -1, {{0, 3, 4, 0}, {5, 3, 4, 4}}, {5, 0, 0, 0, 7, 0, 0, 0}},
      {{9, 0, 0, 0, 8}, 2, {{2, 3, 8, 0}}, {9, 0, 0, 0, 8, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 0, 0, 0, 0, 6}, 0, {{0, 3, 8, 0}, {9, 3, 4, 8}}, {1, 2, 3, 4, 5, 0, 0, 0, 6, 0, 0, 0}},
      {{0, 0, 0}, 0, {}, {}},
  };
  for (const Case& k : cases) {
    GlyphMask glyph;
    glyph_add_row(glyph, k.row.data(), static_cast<int>(k.row.size()), k.x, 3);
    EXPECT_EQ(glyph.coverage, k.coverage);
    ASSERT_EQ(glyph.spans.size(), k.spans.size());
    for (size_t i = 0; i < k.spans.size(); ++i) {
      EXPECT_EQ(glyph.spans[i].x, k.spans[i].x);
      EXPECT_EQ(glyph.spans[i].y, k.spans[i].y);
      EXPECT_EQ(glyph.spans[i].length, k.spans[i].length);
      EXPECT_EQ(glyph.spans[i].coverage, k.spans[i].coverage);
    }
  }
}

TEST_F(GlyphRender, StrokesLostToTheFullHintingTakeTheLightOne) {
  // IPAGothic's '_' at 28 pixels: the full hinting leaves it no row.
  const GlyphMask underscore = glyph_render(28, '_');
  ASSERT_EQ(underscore.spans.size(), 1u);
  EXPECT_EQ(underscore.advance, 14);
  EXPECT_GE(underscore.spans[0].length, 8);
}

TEST_F(GlyphRender, NoGlyphOutsideTheCellHeights) {
  EXPECT_TRUE(glyph_render(0, 0x3042).spans.empty());
  EXPECT_TRUE(glyph_render(100000, 0x3042).spans.empty());
  EXPECT_FALSE(glyph_render(28, 0x3042).spans.empty());
}

}  // namespace
