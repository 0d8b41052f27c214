// What the glyph layer resolved and renders, for diagnostics and tests.
#pragma once

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

// The family and file of the face that draws text; empty when none was
// found (text then draws nothing). Resolves the face on first use.
const std::string& glyph_font_family();
const std::string& glyph_font_file();
// Draws text with the face in this file from now on, or with the face
// resolved again when empty, dropping the faces and glyphs held: for tests
// of faces other than the one fontconfig finds.
void glyph_use_font_file(const std::string& path);

// One inked run of a glyph row: coverage bytes for pixels x .. x + length - 1.
struct GlyphSpan {
  int16_t x, y;
  int16_t length;
  uint32_t coverage;  // offset into GlyphMask::coverage
};

// A rendered glyph as text draws it: its advance and its inked runs, padded
// with empty coverage to whole blending steps.
struct GlyphMask {
  int advance = 0;
  std::vector<GlyphSpan> spans;  // x relative to the pen, y relative to the cell top
  std::vector<uint8_t> coverage;
};

// Renders the glyph of the code point for the cell height afresh, without
// the cache; empty when there is no face or no such glyph.
GlyphMask glyph_render(int cell_height, uint32_t code_point);
// Renders the glyph through SDL2_ttf's blended rendering of the one
// character, with the light hinting for one that the font's own leaves
// without ink: how the glyphs that FreeType alone is not trusted with are
// drawn.
GlyphMask glyph_render_through_ttf(TTF_Font* font, uint32_t code_point);

// Adds the inked runs of one row of coverage bytes: the row's first pixel
// lies x pixels right of the pen, y rows below the cell top.
void glyph_add_row(GlyphMask& glyph, const uint8_t* row, int width, int x, int y);
