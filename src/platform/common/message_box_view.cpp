// The game's own message box: layout and drawing, with the glyphs the game
// draws its text with.
#include "platform/common/message_box_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Lays out the message box and paints it into a bottom-up surface. box_layout breaks the text into
// lines, sizes the frame around text, icon, caption and buttons, and fixes every position;
// box_draw then paints from that layout, and box_button_at tests the pointer against the same
// button rectangles. The layout stores lines as offsets, so box_draw needs the same text that
// box_layout was given. Fills and the disc are clipped to the screen before pixels are touched.
constexpr int text_cell = 20;
constexpr int caption_cell = 18;
constexpr int button_cell = 20;
constexpr int mark_cell = 28;
constexpr int line_step = 28;
constexpr int padding = 24;
constexpr int caption_height = 32;
constexpr int icon_size = 40;
constexpr int icon_gap = 16;
constexpr int button_width = 112;
constexpr int button_height = 36;
constexpr int button_gap = 20;
constexpr int button_margin = 20;  // below the buttons
constexpr int min_width = 340;
constexpr int max_text_width = 560;

// はい, いいえ and the full-width question mark in CP932.
const char yes_label[] = "\x82\xCD\x82\xA2";
const char no_label[] = "\x82\xA2\x82\xA2\x82\xA6";
const char question_mark[] = "\x81\x48";

constexpr BoxColour panel_colour = {16, 20, 40};
constexpr int panel_alpha = 224;
constexpr BoxColour caption_bar_colour = {44, 52, 96};
constexpr BoxColour mark_colour = {64, 120, 210};
constexpr BoxColour button_hover_colour = {84, 96, 160};
constexpr BoxColour button_held_colour = {30, 34, 62};
constexpr BoxColour button_edge_colour = {150, 156, 190};

// First byte of a two-byte CP932 character. The values between the two ranges, 0xA0 to 0xDF, count
// as single bytes, which covers the half-width katakana.
bool lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The width the text's ink takes from the pen's start.
int ink_width(const char* text, int length, int cell) {
  if (length <= 0) return 0;
  const Rect r = plat_text_box(text, length, 0, 0, cell);
  // Measured from the pen at 0 and not from the ink's left edge, since the line is drawn from the
  // pen and any blank before the ink takes room too.
  return r.right > r.left ? r.right : 0;
}

// Breaks greedily: each character is added to the line and the whole line measured again, and the
// one that would pass max_text_width starts the next line. Breaks fall between characters, not
// words, and never inside a two-byte one.
std::vector<BoxLine> break_lines(const char* text, int* widest) {
  std::vector<BoxLine> lines;
  *widest = 0;
  const int size = static_cast<int>(std::strlen(text));
  int start = 0, at = 0;
  auto end_line = [&](int end) {
    lines.push_back(BoxLine{start, end - start});
    *widest = std::max(*widest, ink_width(text + start, end - start, text_cell));
  };
  while (at < size) {
    const uint8_t b = static_cast<uint8_t>(text[at]);
    if (b == '\n' || b == '\r') {
      end_line(at);
      // A CR LF pair is one line break, not two.
      at += (b == '\r' && at + 1 < size && text[at + 1] == '\n') ? 2 : 1;
      start = at;
      continue;
    }
    const int next = at + (lead_byte(b) && at + 1 < size ? 2 : 1);
    // The at > start test gives each wrapped line at least one character, so that one wider than
    // the limit cannot produce an empty line.
    if (at > start && ink_width(text + start, next - start, text_cell) > max_text_width) {
      end_line(at);
      start = at;
    }
    at = next;
  }
  // A final line break adds no empty line, but empty text still yields one line: "A\n" and "" both
  // give one, "A\n\nB" gives three.
  if (at > start || lines.empty()) end_line(at);
  return lines;
}

// Rows are stored bottom-up, so y = 0 is the last row in memory. There is no bounds check here;
// callers clip first.
uint8_t* pixel(Surface* s, int x, int y) {
  return s->pixels + (static_cast<size_t>(screen_height - 1 - y) * screen_width + x) * 4;
}

// An area wholly off the screen comes out with its edges crossed or equal, and the loops over it
// then do nothing.
Rect clipped(const Rect& r) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, screen_width), std::min(r.bottom, screen_height)};
}

// Bytes are blue, green, red; the fourth is left as it was. Adding 127 rounds to the nearest
// value: 16 at alpha 224 over 200 is (3584 + 6200 + 127) / 255 = 38.
void blend(uint8_t* p, const BoxColour& c, int alpha) {
  p[0] = static_cast<uint8_t>((c.blue * alpha + p[0] * (255 - alpha) + 127) / 255);
  p[1] = static_cast<uint8_t>((c.green * alpha + p[1] * (255 - alpha) + 127) / 255);
  p[2] = static_cast<uint8_t>((c.red * alpha + p[2] * (255 - alpha) + 127) / 255);
}

}  // namespace

void box_fill(Surface* s, const Rect& area, const BoxColour& c, int alpha) {
  const Rect r = clipped(area);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) blend(pixel(s, x, y), c, alpha);
}

void box_ring(Surface* s, const Rect& area, int width, const BoxColour& c) {
  // The ring lies inside the area. The side strips leave out the corners, which the top and bottom
  // strips already cover.
  box_fill(s, {area.left, area.top, area.right, area.top + width}, c);
  box_fill(s, {area.left, area.bottom - width, area.right, area.bottom}, c);
  box_fill(s, {area.left, area.top + width, area.left + width, area.bottom - width}, c);
  box_fill(s, {area.right - width, area.top + width, area.right, area.bottom - width}, c);
}

namespace {

// The picture behind, at half its brightness.
void dim(Surface* dst, const Surface* under, const Rect& area) {
  // Reads from the untouched picture and overwrites dst, so drawing the box again does not darken
  // it further.
  const Rect r = clipped(area);
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t row = (static_cast<size_t>(screen_height - 1 - y) * screen_width + r.left) * 4;
    const uint8_t* from = under->pixels + row;
    uint8_t* to = dst->pixels + row;
    for (int i = 0; i < (r.right - r.left) * 4; ++i)
      to[i] = (i & 3) == 3 ? from[i] : static_cast<uint8_t>(from[i] >> 1);
  }
}

void disc(Surface* s, const Rect& square, const BoxColour& c) {
  const double radius = (square.right - square.left) / 2.0;
  const double cx = square.left + radius, cy = square.top + radius;
  const Rect r = clipped(square);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // Distance is taken from the pixel's centre, and coverage falls from 1 to 0 over one pixel
      // around the edge: with radius 20, a distance of 19.5 gives 1, 20 gives 0.5 and 20.5 gives
      // 0.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
      if (cover > 0) blend(pixel(s, x, y), c, static_cast<int>(cover * 255 + 0.5));
    }
}

}  // namespace

// Centres the ink and not the character cell, so the offset of the ink from the pen is taken off
// again. Ink from 2 to 12 in an area from 0 to 112 puts the pen at 51 - 2 = 49. Text without ink
// counts as one cell high.
void box_centred_text(Surface* s, const char* text, const Rect& area, int cell, const BoxColour& c) {
  const int length = static_cast<int>(std::strlen(text));
  const Rect ink = plat_text_box(text, length, 0, 0, cell);
  const int width = ink.right > ink.left ? ink.right - ink.left : 0;
  const int height = ink.bottom > ink.top ? ink.bottom - ink.top : cell;
  const int x = (area.left + area.right - width) / 2 - ink.left;
  const int y = (area.top + area.bottom - height) / 2 - (ink.bottom > ink.top ? ink.top : 0);
  plat_draw_text(s, text, length, x, y, cell, 400, c.red, c.green, c.blue);
}

void box_panel(Surface* dst, const Surface* under, const Rect& dim_area, const Rect& frame, int caption_height,
               const char* caption) {
  // The order matters: the dimmed picture is the ground the translucent panel blends with, and the
  // frame's ring goes over the caption bar's edges.
  dim(dst, under, dim_area);
  box_fill(dst, frame, panel_colour, panel_alpha);
  const Rect bar = {frame.left, frame.top, frame.right, frame.top + caption_height};
  box_fill(dst, bar, caption_bar_colour);
  box_fill(dst, {frame.left, bar.bottom, frame.right, bar.bottom + 1}, box_frame_colour);
  box_ring(dst, frame, 2, box_frame_colour);
  plat_draw_text(dst, caption, static_cast<int>(std::strlen(caption)), frame.left + 14,
                 frame.top + (caption_height - caption_cell) / 2, caption_cell, 400, box_caption_text_colour.red,
                 box_caption_text_colour.green, box_caption_text_colour.blue);
}

void box_button(Surface* dst, const Rect& place, const char* label, int cell, BoxFace face) {
  box_fill(dst, place,
           face == BoxFace::held  ? button_held_colour
           : face == BoxFace::lit ? button_hover_colour
                                  : box_button_colour);
  box_ring(dst, place, 1, button_edge_colour);
  box_centred_text(dst, label, place, cell, box_text_colour);
}

BoxLayout box_layout(const char* text, const char* caption, uint32_t flags) {
  BoxLayout layout;
  int widest = 0;
  layout.lines = break_lines(text, &widest);
  const bool icon = (flags & box_icon_question) != 0;
  const bool yes_no = (flags & box_yes_no) != 0;
  const int count = yes_no ? 2 : 1;
  const int content = widest + (icon ? icon_size + icon_gap : 0);
  const int buttons = count * button_width + (count - 1) * button_gap;
  const int caption_width = ink_width(caption, static_cast<int>(std::strlen(caption)), caption_cell);
  // The widest need wins, but the cap of screen_width - 20 is applied last and overrides even
  // min_width.
  const int width = std::min(screen_width - 20,
                             std::max({min_width, content + 2 * padding, buttons + 2 * padding, caption_width + 28}));
  // The last line needs no spacing below it: one line is 28 - 8 = 20 high, three are 84 - 8 = 76.
  const int text_height = static_cast<int>(layout.lines.size()) * line_step - (line_step - text_cell);
  const int block = std::max(text_height, icon ? icon_size : 0);
  // A one-line notice comes to 32 + 24 + 20 + 24 + 36 + 20 = 156; with the icon the block grows to
  // 40 and the box to 176.
  const int height = caption_height + padding + block + padding + button_height + button_margin;
  const int left = (screen_width - width) / 2, top = (screen_height - height) / 2;
  layout.frame = {left, top, left + width, top + height};
  layout.caption_bar = {left, top, left + width, top + caption_height};
  // Icon and text are centred as one group, but start no closer to the left edge than the padding:
  // content of 100 in a width of 340 starts at 120.
  const int content_left = left + std::max(padding, (width - content) / 2);
  const int block_top = top + caption_height + padding;
  layout.icon = icon ? Rect{content_left, block_top + (block - icon_size) / 2, content_left + icon_size,
                            block_top + (block - icon_size) / 2 + icon_size}
                     : Rect{0, 0, 0, 0};
  layout.text_x = content_left + (icon ? icon_size + icon_gap : 0);
  layout.text_y = block_top + (block - text_height) / 2;
  const int button_top = top + height - button_margin - button_height;
  int x = left + (width - buttons) / 2;
  const char* labels[] = {yes_label, no_label};
  // The order is relied on by box_key and box_cancel: the first button is what Y answers, the last
  // is what Esc and closing answer.
  const int answers[] = {answer_yes, answer_no};
  for (int i = 0; i < count; ++i, x += button_width + button_gap)
    layout.buttons.push_back(BoxButton{{x, button_top, x + button_width, button_top + button_height},
                                       yes_no ? answers[i] : answer_ok,
                                       yes_no ? labels[i] : "OK"});
  return layout;
}

// Right and bottom edges are exclusive, as in box_fill, so the pointer hits just the pixels
// painted. Returns -1 between or outside the buttons.
int box_button_at(const BoxLayout& layout, int x, int y) {
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const Rect& r = layout.buttons[i].place;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

// With whole unset only the frame's area is repainted and reported as changed; the surroundings
// keep what dst already holds.
void box_draw(Surface* dst, const Surface* under, const BoxLayout& layout, const char* text, const char* caption,
              const BoxLook& look, bool whole) {
  const Rect& f = layout.frame;
  box_panel(dst, under, whole ? Rect{0, 0, screen_width, screen_height} : f, f,
            layout.caption_bar.bottom - layout.caption_bar.top, caption);
  if (layout.icon.right > layout.icon.left) {
    disc(dst, layout.icon, mark_colour);
    box_centred_text(dst, question_mark, layout.icon, mark_cell, box_text_colour);
  }
  for (size_t i = 0; i < layout.lines.size(); ++i)
    plat_draw_text(dst, text + layout.lines[i].start, layout.lines[i].length, layout.text_x,
                   layout.text_y + static_cast<int>(i) * line_step, text_cell, 400, box_text_colour.red,
                   box_text_colour.green, box_text_colour.blue);
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const int n = static_cast<int>(i);
    const BoxButton& b = layout.buttons[i];
    box_button(dst, b.place, b.label.c_str(), button_cell,
               look.held == n && look.hover == n ? BoxFace::held
               : look.hover == n                 ? BoxFace::lit
                                                 : BoxFace::plain);
    // The focus ring reaches 4 pixels beyond the button, less than button_gap and button_margin,
    // so it stays clear of the other button and the frame's lower edge.
    if (look.focus == n)
      box_ring(dst, {b.place.left - 4, b.place.top - 4, b.place.right + 4, b.place.bottom + 4}, 2, box_focus_colour);
  }
  surface_next_generation(dst);
  if (whole) surface_note_change(dst, 0, 0, screen_width, screen_height);
  else surface_note_change(dst, f.left, f.top, f.right, f.bottom);
}
