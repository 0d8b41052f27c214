// The preferences screen's layout and drawing, in the style of the game's
// message boxes, with their pieces.
#include "screens/preferences_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/preferences.h"
#include "platform/common/message_box_view.h"

namespace {

constexpr Rect frame = {100, 66, 700, 534};
constexpr int caption_height = 32;
// Rows step by 40 but are 36 high, so the 4 pixels between two rows belong to neither.
constexpr int first_row_top = 114, row_step = 40, row_height = 36;
constexpr int text_cell = 20, hint_cell = 16;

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

void text_at(Surface* s, const char* text, int x, int y, int cell, const BoxColour& c) {
  plat_draw_text(s, text, static_cast<int>(std::strlen(text)), x, y, cell, 400, c.red, c.green, c.blue);
}

// Any value but 0 reads as on, or as smooth; a kind without a case of its own shows the bare
// number.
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

// The held face needs the pointer still on the button: dragged off, it turns plain, just as a
// release there does not press it.
void button(Surface* s, const Rect& place, const char* label, bool lit, bool held) {
  box_button(s, place, label, text_cell, held && lit ? BoxFace::held : lit ? BoxFace::lit : BoxFace::plain);
}

}  // namespace

// Drawing and preferences_part_at both take their rectangles from here, so what is seen and what
// is clicked stay together. Row 2 has its top at 114 + 2 * 40 = 194 and its less button from 198
// to 226.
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
      // An empty rectangle, which holds no point when the pointer is tested.
      return {0, 0, 0, 0};
  }
}

// Draws everything anew from under, which is left as it is, so no trace of an earlier focus or
// value remains.
void draw_preferences(Surface* dst, const Surface* under, const PreferencesLook& look) {
  box_panel(dst, under, {0, 0, screen_width, screen_height}, frame, caption_height, caption);
  for (int row = 0; row < preference_row_count; ++row) {
    const Rect place = preferences_place(part_row, row);
    // The fill comes before the label and the buttons, which it would otherwise cover.
    if (look.focus == row) {
      box_fill(dst, place, box_button_colour);
      box_ring(dst, place, 2, box_focus_colour);
    }
    text_at(dst, preference_rows[row].label, place.left + 14, place.top + (row_height - text_cell) / 2, text_cell,
            box_text_colour);
    const Rect less = preferences_place(part_less, row), more = preferences_place(part_more, row);
    button(dst, less, less_mark, look.hover == part_less && look.hover_row == row,
           look.held == part_less && look.held_row == row);
    button(dst, more, more_mark, look.hover == part_more && look.hover_row == row,
           look.held == part_more && look.held_row == row);
    // Centred in the 128 pixels between the buttons, from 508 to 636.
    box_centred_text(dst, value_text(row).c_str(), {less.right, place.top, more.left, place.bottom}, text_cell,
                     box_text_colour);
  }
  // The hint follows the rows: eight put it at 438, above the close button's 478, while a ninth
  // would bring it level with that button.
  const int hint_top = first_row_top + row_step * preference_row_count + 4;
  text_at(dst, hint, frame.left + 30, hint_top, hint_cell, box_caption_text_colour);
  button(dst, preferences_place(part_close, 0), close_label, look.hover == part_close, look.held == part_close);
  surface_touch(dst);
}
