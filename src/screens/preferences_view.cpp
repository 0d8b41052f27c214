// The preferences screen's layout and drawing, in the colours, the
// dimming and the glyphs of the game's message boxes.
#include "screens/preferences_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/preferences.h"

namespace {

struct Colour3 {
  uint8_t red, green, blue;
};

// The message boxes' colours.
constexpr Colour3 frame_colour = {232, 200, 120};
constexpr Colour3 focus_colour = {255, 236, 160};
constexpr Colour3 panel_colour = {16, 20, 40};
constexpr int panel_alpha = 224;
constexpr Colour3 caption_bar_colour = {44, 52, 96};
constexpr Colour3 caption_text_colour = {255, 240, 200};
constexpr Colour3 text_colour = {244, 244, 244};
constexpr Colour3 button_colour = {52, 60, 104};
constexpr Colour3 button_hover_colour = {84, 96, 160};
constexpr Colour3 button_held_colour = {30, 34, 62};
constexpr Colour3 button_edge_colour = {150, 156, 190};

constexpr Rect frame = {100, 66, 700, 534};
constexpr int caption_height = 32;
constexpr int first_row_top = 114, row_step = 40, row_height = 36;
constexpr int text_cell = 20, caption_cell = 18, hint_cell = 16;

// "設定"
const char caption[] = "\x90\xDD\x92\xE8";
// "閉じる"
const char close_label[] = "\x95\xC2\x82\xB6\x82\xE9";
// "↑↓ 選ぶ　←→ 変える　Esc 閉じる"
const char hint[] =
    "\x81\xAA\x81\xAB \x91I\x82\xD4\x81@\x81\xA9\x81\xA8 \x95\xCF\x82\xA6\x82\xE9\x81@Esc \x95\xC2\x82\xB6\x82\xE9";
// "オン", "オフ", "くっきり", "なめらか", "◀", "▶"
const char on_text[] = "\x83I\x83\x93";
const char off_text[] = "\x83I\x83t";
const char sharp_text[] = "\x82\xAD\x82\xC1\x82\xAB\x82\xE8";
const char smooth_text[] = "\x82\xC8\x82\xDF\x82\xE7\x82\xA9";
const char less_mark[] = "<";
const char more_mark[] = ">";

uint8_t* pixel(Surface* s, int x, int y) {
  return s->pixels + (static_cast<size_t>(screen_height - 1 - y) * screen_width + x) * 4;
}

void blend(uint8_t* p, const Colour3& c, int alpha) {
  p[0] = static_cast<uint8_t>((c.blue * alpha + p[0] * (255 - alpha) + 127) / 255);
  p[1] = static_cast<uint8_t>((c.green * alpha + p[1] * (255 - alpha) + 127) / 255);
  p[2] = static_cast<uint8_t>((c.red * alpha + p[2] * (255 - alpha) + 127) / 255);
}

void fill(Surface* s, const Rect& area, const Colour3& c, int alpha = 255) {
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, screen_height); ++y)
    for (int x = std::max(area.left, 0); x < std::min(area.right, screen_width); ++x) blend(pixel(s, x, y), c, alpha);
}

void ring(Surface* s, const Rect& a, int width, const Colour3& c) {
  fill(s, {a.left, a.top, a.right, a.top + width}, c);
  fill(s, {a.left, a.bottom - width, a.right, a.bottom}, c);
  fill(s, {a.left, a.top + width, a.left + width, a.bottom - width}, c);
  fill(s, {a.right - width, a.top + width, a.right, a.bottom - width}, c);
}

void text_at(Surface* s, const char* text, int x, int y, int cell, const Colour3& c) {
  plat_draw_text(s, text, static_cast<int>(std::strlen(text)), x, y, cell, 400, c.red, c.green, c.blue);
}

void centred_text(Surface* s, const char* text, const Rect& area, int cell, const Colour3& c) {
  const int length = static_cast<int>(std::strlen(text));
  const Rect ink = plat_text_box(text, length, 0, 0, cell);
  const bool inked = ink.right > ink.left && ink.bottom > ink.top;
  const int x = (area.left + area.right - (inked ? ink.right - ink.left : 0)) / 2 - (inked ? ink.left : 0);
  const int y = (area.top + area.bottom - (inked ? ink.bottom - ink.top : cell)) / 2 - (inked ? ink.top : 0);
  plat_draw_text(s, text, length, x, y, cell, 400, c.red, c.green, c.blue);
}

std::string value_text(int row) {
  const PreferenceRow& r = preference_rows[row];
  switch (r.kind) {
    case preference_switch:
      return *r.value ? on_text : off_text;
    case preference_scaling:
      return *r.value ? smooth_text : sharp_text;
    case preference_milliseconds:
      return std::to_string(*r.value) + " ms";
    default:
      return std::to_string(*r.value);
  }
}

void button(Surface* s, const Rect& place, const char* label, bool lit, bool held) {
  fill(s, place, held && lit ? button_held_colour : lit ? button_hover_colour : button_colour);
  ring(s, place, 1, button_edge_colour);
  centred_text(s, label, place, text_cell, text_colour);
}

}  // namespace

Rect preferences_place(PreferencePart part, int row) {
  const int top = first_row_top + row_step * row;
  switch (part) {
    case part_row:
      return {frame.left + 16, top, frame.right - 16, top + row_height};
    case part_less:
      return {480, top + 4, 508, top + row_height - 4};
    case part_more:
      return {636, top + 4, 664, top + row_height - 4};
    case part_close:
      return {444, frame.bottom - 56, 556, frame.bottom - 20};
    default:
      return {0, 0, 0, 0};
  }
}

void draw_preferences(Surface* dst, const Surface* under, const PreferencesLook& look) {
  for (size_t i = 0; i < pixel_bytes; ++i)
    dst->pixels[i] = (i & 3) == 3 ? under->pixels[i] : static_cast<uint8_t>(under->pixels[i] >> 1);
  fill(dst, frame, panel_colour, panel_alpha);
  const Rect bar = {frame.left, frame.top, frame.right, frame.top + caption_height};
  fill(dst, bar, caption_bar_colour);
  fill(dst, {frame.left, bar.bottom, frame.right, bar.bottom + 1}, frame_colour);
  ring(dst, frame, 2, frame_colour);
  text_at(dst, caption, frame.left + 14, frame.top + (caption_height - caption_cell) / 2, caption_cell,
          caption_text_colour);
  for (int row = 0; row < preference_row_count; ++row) {
    const Rect place = preferences_place(part_row, row);
    if (look.focus == row) {
      fill(dst, place, button_colour);
      ring(dst, place, 2, focus_colour);
    }
    text_at(dst, preference_rows[row].label, place.left + 14, place.top + (row_height - text_cell) / 2, text_cell,
            text_colour);
    const Rect less = preferences_place(part_less, row), more = preferences_place(part_more, row);
    button(dst, less, less_mark, look.hover == part_less && look.hover_row == row,
           look.held == part_less && look.held_row == row);
    button(dst, more, more_mark, look.hover == part_more && look.hover_row == row,
           look.held == part_more && look.held_row == row);
    centred_text(dst, value_text(row).c_str(), {less.right, place.top, more.left, place.bottom}, text_cell,
                 text_colour);
  }
  const int hint_top = first_row_top + row_step * preference_row_count + 4;
  text_at(dst, hint, frame.left + 30, hint_top, hint_cell, caption_text_colour);
  button(dst, preferences_place(part_close, 0), close_label, look.hover == part_close, look.held == part_close);
  surface_touch(dst);
}
