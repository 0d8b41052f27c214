// Glyph drawing: the face "ＭＳ ゴシック" found through fontconfig, rendered by
// FreeType, text converted from CP932 with iconv.
//
// A glyph is loaded, hinted and rendered once by FreeType and placed exactly
// as SDL2_ttf's blended rendering of the one character places it, which the
// engine drew through before and which still draws the few glyphs that
// plain FreeType is not trusted to draw alike (missing ones, embedded
// bitmaps, colour faces).
//
// Everything expensive is done once and kept: the font file is resolved and
// read on the first draw, or ahead of it on a thread of its own after
// plat_prepare_text, one face is opened per cell height, every character
// converts once and every glyph is rendered once per cell height into a
// coverage mask cut down to its inked spans (padded to whole blending steps).
// Drawing is then a walk over the cached spans, blending one colour over the
// surface, four pixels at a time where SSE2 is there.
#include <SDL2/SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#ifndef VELMORA_FONT_FILE
#include <fontconfig/fontconfig.h>
#endif
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/common/encoding.h"
#include "platform/common/glyphs.h"
#include "platform/common/threads.h"
#include "platform/platform.h"

namespace {

#ifndef VELMORA_FONT_FILE
// The face the engine asks for, and the faces tried when it cannot be had.
const char* const face_candidates[] = {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
                                       "MS Gothic", "IPAGothic", "IPAexGothic", "monospace"};
// Characters a usable face must cover: hiragana, katakana, kanji, full-width
// Latin and a circled digit of the NEC extension.
const FcChar32 required_characters[] = {0x3042, 0x30A2, 0x6F22, 0xFF2D, 0x2460, 'A'};
#endif

constexpr int blend_step = 4;  // pixels blended at once
// The rendered glyphs are dropped and rendered again when they pass this.
constexpr size_t glyph_cache_limit = 64u << 20;

// A face opened at one cell height.
struct Font {
  FT_Face face = nullptr;  // null: no usable face at this height
  int point_size = 0;
  int ascent = 0;  // pixels from the cell top to the baseline
  // SDL2_ttf's font at the same size, for the glyphs FreeType alone is not
  // trusted to draw alike; opened on the first such glyph.
  TTF_Font* fallback = nullptr;
  bool fallback_opened = false;
};

// A file mapped for reading: only the pages FreeType reads (the tables and
// the outlines of the glyphs drawn) take memory, and they are the page
// cache's, shared with every other process that reads the font.
class MappedFile {
 public:
  ~MappedFile() { clear(); }
  void map(const char* path) {
    clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const uint8_t*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    close(fd);
  }
  void clear() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct GlyphState {
  bool resolved = false;
  std::string font_file;  // empty: no usable face, nothing is drawn
  std::string font_family;
  MappedFile font_data;  // the whole font file, mapped: FreeType reads it from memory
  FT_Library library = nullptr;
  std::unordered_map<int, Font> fonts;
  std::unordered_map<uint64_t, GlyphMask> glyphs;
  size_t glyph_bytes = 0;
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
  // CP932 decoding per (byte, next byte): 0 = not yet known, otherwise
  // length << 24 | code point, with code point no_character for bytes that
  // do not convert.
  std::vector<uint32_t> decoded;
};

constexpr uint32_t no_character = 0xFFFFFF;

// Kept for the whole process: the fonts and glyphs stay reachable to the end.
GlyphState& state() {
  static GlyphState* s = new GlyphState;
  return *s;
}

#ifdef VELMORA_FONT_FILE
// A build that ships its font (the browser's) draws with that file: there
// is no font configuration to ask.
std::string resolve_font_file(std::string* family_found) {
  *family_found = "IPAGothic";
  return access(VELMORA_FONT_FILE, R_OK) == 0 ? VELMORA_FONT_FILE : "";
}
#else
bool face_covers(FcPattern* match) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  for (FcChar32 c : required_characters)
    if (!FcCharSetHasChar(charset, c)) return false;
  return true;
}

// The first candidate face whose match is a scalable file covering Japanese.
// Asking for the language ja makes fontconfig prefer a Japanese face for a
// family name it does not know.
std::string resolve_font_file(std::string* family_found) {
  if (!FcInit()) return {};
  std::string found;
  for (const char* family : face_candidates) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    if (face_covers(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      found = reinterpret_cast<const char*>(file);
      if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        *family_found = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    if (!found.empty()) break;
  }
  FcFini();  // only the file name is needed from here on
  return found;
}
#endif

void resolve() {
  GlyphState& s = state();
  if (s.resolved) return;
  s.resolved = true;
  s.decoded.assign(65536, 0);
  s.converter = iconv_open("UTF-32LE", cp932_charset());
  if (s.converter != reinterpret_cast<iconv_t>(-1) && (TTF_WasInit() || TTF_Init() == 0) &&
      FT_Init_FreeType(&s.library) == 0)
    s.font_file = resolve_font_file(&s.font_family);
}

void read_font_data() {
  GlyphState& s = state();
  if (s.font_file.empty() || !s.font_data.empty()) return;
  s.font_data.map(s.font_file.c_str());
}

// The thread that resolves the face and reads its file ahead of the first
// draw; nothing else touches the glyph state until it has been joined. The
// process joins it when it exits; it is never destroyed, so that an exit
// that does not run that (quick_exit, a signal) never meets a joinable
// thread's destructor.
std::thread* preparing;
pid_t preparing_process;  // a forked copy has no such thread to join

void finish_preparing() {
  if (!preparing || !preparing->joinable() || getpid() != preparing_process) return;
  preparing->join();
}

bool ready() {
  finish_preparing();
  resolve();
  return !state().font_file.empty();
}

// FreeType's 26.6 fixed point rounded down and up to whole pixels.
int floor_pixels(FT_Pos value) { return static_cast<int>((value & -64) / 64); }
int ceil_pixels(FT_Pos value) { return floor_pixels(value + 63); }

// The Unicode character map, chosen in SDL2_ttf's order of preference.
void select_unicode_map(FT_Face face) {
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < face->num_charmaps; ++i) {
      const FT_CharMap map = face->charmaps[i];
      const bool wanted = pass == 0 ? map->platform_id == 3 && map->encoding_id == 10
                                    : (map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 0)) ||
                                          (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0;
      if (wanted) {
        FT_Set_Charmap(face, map);
        return;
      }
    }
}

// The pixel height of the face at its size: its ascent plus descent, each
// rounded up as SDL2_ttf rounds them.
int face_height(FT_Face face) {
  return ceil_pixels(FT_MulFix(face->ascender - face->descender, face->size->metrics.y_scale));
}

// Opens the face at the point size whose height is cell_height pixels
// where one is found; the size is left in *point_size. Null without a
// face.
FT_Face open_face(int cell_height, int* point_size) {
  GlyphState& s = state();
  read_font_data();
  if (s.font_data.empty() || !s.library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(s.library, s.font_data.data(), static_cast<FT_Long>(s.font_data.size()), 0, &face) != 0)
    return nullptr;
  if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, cell_height * 64, 0, 0) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  select_unicode_map(face);
  // Point size and pixel height agree for the Japanese Gothic faces; for
  // a face where they do not, search the size whose height fits.
  int size = cell_height;
  int height = face_height(face);
  for (int tries = 0; tries < 8 && height != cell_height; ++tries) {
    if (height <= 0) break;
    int next = size * cell_height / height;
    if (next == size) next += height < cell_height ? 1 : -1;
    if (next < 1) break;
    size = next;
    if (FT_Set_Char_Size(face, 0, size * 64, 0, 0) == 0) height = face_height(face);
  }
  *point_size = size;
  return face;
}

Font* font_for(int cell_height) {
  GlyphState& s = state();
  auto it = s.fonts.find(cell_height);
  if (it != s.fonts.end()) return it->second.face ? &it->second : nullptr;
  Font font;
  font.face = open_face(cell_height, &font.point_size);
  if (font.face) font.ascent = ceil_pixels(FT_MulFix(font.face->ascender, font.face->size->metrics.y_scale));
  Font& kept = s.fonts.emplace(cell_height, font).first->second;
  return kept.face ? &kept : nullptr;
}

// SDL2_ttf's font at the same size, opened for the glyphs drawn through it.
TTF_Font* fallback_for(Font& font) {
  if (font.fallback_opened) return font.fallback;
  font.fallback_opened = true;
  GlyphState& s = state();
  font.fallback =
      TTF_OpenFontRW(SDL_RWFromConstMem(s.font_data.data(), static_cast<int>(s.font_data.size())), 1, font.point_size);
  if (font.fallback) {
    TTF_SetFontHinting(font.fallback, TTF_HINTING_NORMAL);
    TTF_SetFontKerning(font.fallback, 0);
  }
  return font.fallback;
}

// Renders the glyph through SDL2_ttf as the font's hinting now fits it and
// adds its inked spans to the glyph.
void render_spans_through_ttf(TTF_Font* font, uint32_t code_point, GlyphMask& glyph) {
  int min_x = 0;
  if (TTF_GlyphMetrics32(font, code_point, &min_x, nullptr, nullptr, nullptr, nullptr) != 0) return;
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, code_point, SDL_Color{255, 255, 255, 255});
  if (!rendered) return;
  // The rendered cell starts at the pen, or left of it for a glyph that
  // reaches back over the pen position.
  const int origin = std::min(0, min_x);
  SDL_LockSurface(rendered);
  const SDL_PixelFormat* format = rendered->format;
  std::vector<uint8_t> alpha(static_cast<size_t>(rendered->w));
  for (int y = 0; y < rendered->h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rendered->pixels) +
                                                            static_cast<size_t>(y) * rendered->pitch);
    for (int x = 0; x < rendered->w; ++x) alpha[x] = static_cast<uint8_t>((row[x] & format->Amask) >> format->Ashift);
    glyph_add_row(glyph, alpha.data(), rendered->w, origin, y);
  }
  SDL_UnlockSurface(rendered);
  SDL_FreeSurface(rendered);
}

}  // namespace

GlyphMask glyph_render_through_ttf(TTF_Font* font, uint32_t code_point) {
  GlyphMask glyph;
  int advance = 0;
  if (TTF_GlyphMetrics32(font, code_point, nullptr, nullptr, nullptr, nullptr, &advance) != 0) return glyph;
  glyph.advance = advance;
  render_spans_through_ttf(font, code_point, glyph);
  if (glyph.spans.empty()) {
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    render_spans_through_ttf(font, code_point, glyph);
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  }
  return glyph;
}

namespace {

// Loads, hints and renders the glyph once with FreeType and places it as
// SDL2_ttf's blended rendering of the one character does: the pixmap
// starts at the pen plus its left bearing, and its top row sits at the
// ascent minus its top bearing, or at the cell top for a glyph that
// reaches above the ascent (SDL2_ttf then grows its surface upwards and
// the surface's top is taken for the cell top). Coverage is the pixmap's
// grey as it is. Returns false for a glyph this does not cover: a missing
// one (shaping may substitute for it), an embedded bitmap, or a pixmap that
// is not 8-bit grey or does not lie where the glyph's metrics said. (A
// default-ignorable character, which shaping hides, does not come here.)
bool render_spans_directly(const Font& font, FT_UInt index, FT_Int32 target, int* advance, GlyphMask& glyph) {
  if (FT_HAS_COLOR(font.face) || FT_Load_Glyph(font.face, index, FT_LOAD_DEFAULT | target) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // Loading presets the bitmap's placement; an empty one takes its
  // placement from the metrics.
  int left = slot->bitmap_left, top = slot->bitmap_top;
  int width = static_cast<int>(slot->bitmap.width), rows = static_cast<int>(slot->bitmap.rows);
  if (left == 0 && top == 0 && width == 0 && rows == 0) {
    const FT_Glyph_Metrics& m = slot->metrics;
    left = floor_pixels(m.horiBearingX);
    width = ceil_pixels(m.horiBearingX + m.width) - left;
    top = floor_pixels(m.horiBearingY);
    rows = ceil_pixels(m.height);
  }
  if (advance) *advance = ceil_pixels(slot->metrics.horiAdvance);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return true;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256 || slot->bitmap_left != left ||
      slot->bitmap_top != top || static_cast<int>(bitmap.width) != width || static_cast<int>(bitmap.rows) != rows)
    return false;
  const int first_row = std::max(0, font.ascent - top);
  // Room for the most a row can give: its width padded to a whole step,
  // in runs that each take a step and the gap after it.
  glyph.coverage.reserve(glyph.coverage.size() + static_cast<size_t>(rows) * (width + blend_step - 1));
  glyph.spans.reserve(glyph.spans.size() + static_cast<size_t>(rows) * (width / (blend_step + 1) + 1));
  for (int r = 0; r < rows; ++r)
    glyph_add_row(glyph, bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, width, left, first_row + r);
  return true;
}

// Unicode's default-ignorable code points, which shaping hides whatever
// glyph the face has for them.
bool default_ignorable(uint32_t c) {
  static const uint32_t ranges[][2] = {
      {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},  {0x180B, 0x180F},
      {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},  {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  for (const auto& range : ranges)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

GlyphMask render_glyph(Font& font, uint32_t code_point) {
  GlyphMask glyph;
  const FT_UInt index = default_ignorable(code_point) ? 0 : FT_Get_Char_Index(font.face, code_point);
  if (index != 0 && render_spans_directly(font, index, FT_LOAD_TARGET_NORMAL, &glyph.advance, glyph)) {
    // The full hinting can fit a stroke thinner than a pixel into no row at
    // all: IPAGothic's '_' at 28 pixels and its overline at several sizes
    // come out without ink. Such a glyph takes the light hinting, which
    // fits the stroke to one whole row; the advance stays that of the full
    // hinting. A glyph that has ink never comes here, and one
    // without any (a space) just stays empty.
    if (!glyph.spans.empty() || render_spans_directly(font, index, FT_LOAD_TARGET_LIGHT, nullptr, glyph)) return glyph;
    glyph = GlyphMask{};
  }
  TTF_Font* fallback = fallback_for(font);
  return fallback ? glyph_render_through_ttf(fallback, code_point) : glyph;
}

const GlyphMask* glyph_for(int cell_height, uint32_t code_point) {
  GlyphState& s = state();
  const uint64_t key = static_cast<uint64_t>(cell_height) << 32 | code_point;
  auto it = s.glyphs.find(key);
  if (it != s.glyphs.end()) return &it->second;
  Font* font = font_for(cell_height);
  if (!font) return nullptr;
  GlyphMask glyph = render_glyph(*font, code_point);
  const size_t bytes = glyph.coverage.size() + glyph.spans.size() * sizeof(GlyphSpan) + sizeof(GlyphMask);
  if (s.glyph_bytes + bytes > glyph_cache_limit) {
    s.glyphs.clear();
    s.glyph_bytes = 0;
  }
  s.glyph_bytes += bytes;
  return &s.glyphs.emplace(key, std::move(glyph)).first->second;
}

// Decodes the character at text[0] (with `left` bytes remaining) as iconv's
// CP932 does. Returns length << 24 | code point.
uint32_t decode(const uint8_t* text, size_t left) {
  GlyphState& s = state();
  const uint8_t next = left > 1 ? text[1] : 0;
  uint32_t& entry = s.decoded[static_cast<size_t>(text[0]) << 8 | next];
  if (entry != 0) return entry;
  char in[2] = {static_cast<char>(text[0]), static_cast<char>(next)};
  char* in_ptr = in;
  size_t in_left = left > 1 ? 2 : 1;
  uint32_t out = 0;
  char* out_ptr = reinterpret_cast<char*>(&out);
  size_t out_left = sizeof out;
  iconv(s.converter, nullptr, nullptr, nullptr, nullptr);
  iconv(s.converter, &in_ptr, &in_left, &out_ptr, &out_left);
  // Whatever iconv reports after it, one character came out if the output
  // is full: the bytes it consumed are that character.
  const uint32_t consumed = static_cast<uint32_t>(in_ptr - in);
  if (out_left == 0 && consumed > 0 && out <= 0x10FFFF) entry = consumed << 24 | out;
  else entry = 1u << 24 | no_character;
  return entry;
}

inline uint8_t blend(uint8_t top, uint8_t bottom, uint32_t a) {
  // top * a + bottom * (255 - a), divided by 255 and rounded, exactly.
  const uint32_t t = top * a + bottom * (255 - a) + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Blends colour over n pixels at p with the given coverage bytes; the spare
// byte of every pixel stays as it was.
// Returns whether a pixel changed.
bool blend_run(uint8_t* p, const uint8_t* coverage, int n, uint8_t red, uint8_t green, uint8_t blue) {
  int x = 0;
  bool changed = false;
#ifdef __SSE2__
  // Four pixels at a time, the same arithmetic in 16-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_setr_epi16(blue, green, red, 0, blue, green, red, 0);
  const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const __m128i spare = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i differ = zero;
  for (; x + 4 <= n; x += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + x, 4);
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each coverage byte under its pixel's four bytes
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i ah = h ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
      const __m128i dh = h ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(colour, ah), _mm_mullo_epi16(dh, _mm_sub_epi16(full, ah)));
      t = _mm_add_epi16(t, half);
      halves[h] = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    }
    const __m128i blended = _mm_packus_epi16(halves[0], halves[1]);
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(spare, blended), _mm_and_si128(spare, d));
    differ = _mm_or_si128(differ, _mm_xor_si128(kept, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), kept);
  }
  changed = _mm_movemask_epi8(_mm_cmpeq_epi8(differ, zero)) != 0xFFFF;
#endif
  for (; x < n; ++x) {
    uint8_t* q = p + x * 4;
    const uint32_t a = coverage[x];
    const uint8_t b0 = blend(blue, q[0], a), b1 = blend(green, q[1], a), b2 = blend(red, q[2], a);
    changed = changed || b0 != q[0] || b1 != q[1] || b2 != q[2];
    q[0] = b0;
    q[1] = b1;
    q[2] = b2;
  }
  return changed;
}

// The bounding rectangle of a set of runs.
struct Inked {
  int left = screen_width, top = screen_height, right = 0, bottom = 0;
  void add(int x0, int x1, int y) {
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = std::max(bottom, y + 1);
  }
};

// Calls run(y, x0, x1, coverage) for each run of the text's glyphs that lies
// on the surface, pixels x0 .. x1 - 1 of row y, in the order they are drawn.
template <typename Run>
void text_runs(const char* text, int len, int x, int top, int cell_height, Run&& run) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t left = static_cast<size_t>(len);
  int pen = x;
  while (left > 0) {
    const uint32_t entry = decode(bytes, left);
    const uint32_t length = entry >> 24, code_point = entry & 0xFFFFFF;
    bytes += length;
    left -= length;
    if (code_point == no_character || code_point < 0x20) continue;
    const GlyphMask* glyph = glyph_for(cell_height, code_point);
    if (!glyph || pen >= screen_width) break;
    for (const GlyphSpan& span : glyph->spans) {
      const int y = top + span.y;
      if (y < 0 || y >= screen_height) continue;
      int x0 = pen + span.x;
      const int x1 = std::min(x0 + span.length, screen_width);
      const uint8_t* coverage = glyph->coverage.data() + span.coverage;
      if (x0 < 0) {
        coverage -= x0;
        x0 = 0;
      }
      if (x1 <= x0) continue;
      run(y, x0, x1, coverage);
    }
    pen += glyph->advance;
  }
}

}  // namespace

void plat_prepare_text(int cell_height) {
  // Without threads the first draw does the work.
  if (!threads_available || preparing || state().resolved) return;
  preparing_process = getpid();
  preparing = new std::thread([cell_height] {
    resolve();
    read_font_data();
    if (cell_height > 0 && cell_height <= max_cell_height && !state().font_file.empty()) font_for(cell_height);
  });
  std::atexit(finish_preparing);
}

void plat_finish_preparing_text() { finish_preparing(); }

const std::string& glyph_font_family() {
  ready();
  return state().font_family;
}

const std::string& glyph_font_file() {
  ready();
  return state().font_file;
}

void glyph_use_font_file(const std::string& path) {
  if (!ready() && path.empty()) return;
  GlyphState& s = state();
  for (auto& entry : s.fonts) {
    Font& font = entry.second;
    if (font.face) FT_Done_Face(font.face);
    if (font.fallback) TTF_CloseFont(font.fallback);
  }
  s.fonts.clear();
  s.glyphs.clear();
  s.glyph_bytes = 0;
  s.font_data.clear();
  if (path.empty()) s.font_file = resolve_font_file(&s.font_family);
  else s.font_file = path;
}

GlyphMask glyph_render(int cell_height, uint32_t code_point) {
  if (cell_height <= 0 || cell_height > max_cell_height || !ready()) return {};
  Font* font = font_for(cell_height);
  return font ? render_glyph(*font, code_point) : GlyphMask{};
}

void glyph_add_row(GlyphMask& glyph, const uint8_t* row, int width, int x_offset, int y) {
  int x = 0;
  while (x < width) {
    if (row[x] == 0) {
      ++x;
      continue;
    }
    // A span takes in gaps narrower than a blending step and is padded
    // with empty coverage to whole steps; empty coverage leaves a pixel
    // exactly as it was.
    const int start = x;
    int end = x;
    for (int at = x; at < width && at < end + blend_step; ++at)
      if (row[at] != 0) end = at + 1;
    const int padded = (end - start + blend_step - 1) / blend_step * blend_step;
    const size_t offset = glyph.coverage.size();
    glyph.coverage.insert(glyph.coverage.end(), row + start, row + end);
    glyph.coverage.resize(offset + static_cast<size_t>(padded), 0);
    glyph.spans.push_back(GlyphSpan{static_cast<int16_t>(start + x_offset), static_cast<int16_t>(y),
                                    static_cast<int16_t>(padded), static_cast<uint32_t>(offset)});
    x = start + padded;
  }
}

// The face has one weight; weights below bold draw it as it is.
int plat_draw_text(Surface* dst, const char* text, int len, int x, int y, int cell_height, int, uint8_t red,
                   uint8_t green, uint8_t blue) {
  if (!dst || !text || len <= 0 || cell_height <= 0 || cell_height > max_cell_height) return 0;
  if (!ready()) return 0;
  // The runs in which a pixel changed.
  Inked inked;
  text_runs(text, len, x, y, cell_height, [&](int row, int x0, int x1, const uint8_t* coverage) {
    uint8_t* p = dst->pixels + (static_cast<size_t>(screen_height - 1 - row) * screen_width + x0) * 4;
    if (blend_run(p, coverage, x1 - x0, red, green, blue)) inked.add(x0, x1, row);
  });
  // Text drawn over the same text again changes nothing once the blend has
  // settled: the surface then counts as unchanged.
  if (inked.right <= inked.left) return 0;
  surface_next_generation(dst);
  surface_note_change(dst, inked.left, inked.top, inked.right, inked.bottom);
  return 1;
}

Rect plat_text_box(const char* text, int len, int x, int y, int cell_height) {
  Inked box;
  if (text && len > 0 && cell_height > 0 && cell_height <= max_cell_height && ready())
    text_runs(text, len, x, y, cell_height, [&](int row, int x0, int x1, const uint8_t*) { box.add(x0, x1, row); });
  return {box.left, box.top, box.right, box.bottom};
}
