// The player's preferences: the rows and their values.
#include "core/preferences.h"

#include <cstdlib>
#include <cstring>

#include "core/state.h"

int click_completes_page;
int skip_read_pages_only;
int skip_after_choices;
// The initial values here match the fallback column of preference_rows, so they hold even before
// reset_preferences runs; change both together.
int music_volume = 100;
int sound_volume = 100;
int mute_unfocused;
int smooth_scaling;

namespace {

// "クリックでページを一度に表示"
const char label_click[] =
    "\x83N\x83\x8A\x83\x62\x83N\x82\xC5\x83y\x81[\x83W\x82\xF0\x88\xEA\x93x\x82\xC9\x95\x5C\x8E\xA6";
// "スキップは既読のページだけ"
const char label_skip_read[] = "\x83X\x83L\x83\x62\x83v\x82\xCD\x8A\xF9\x93\xC7\x82\xCC\x83y\x81[\x83W\x82\xBE\x82\xAF";
// "選択肢の後もスキップを続ける"
const char label_skip_choices[] =
    "\x91I\x91\xF0\x8E\x88\x82\xCC\x8C\xE3\x82\xE0\x83X\x83L\x83\x62\x83v\x82\xF0\x91\xB1\x82\xAF\x82\xE9";
// "オートの待ち時間"
const char label_auto[] = "\x83I\x81[\x83g\x82\xCC\x91\xD2\x82\xBF\x8E\x9E\x8A\xD4";
// "音楽の音量"
const char label_music[] = "\x89\xB9\x8Ay\x82\xCC\x89\xB9\x97\xCA";
// "効果音の音量"
const char label_sound[] = "\x8C\xF8\x89\xCA\x89\xB9\x82\xCC\x89\xB9\x97\xCA";
// "ウィンドウが裏にあるとき消音"
const char label_mute[] =
    "\x83\x45\x83\x42\x83\x93\x83h\x83\x45\x82\xAA\x97\xA0\x82\xC9\x82\xA0\x82\xE9\x82\xC6\x82\xAB\x8F\xC1\x89\xB9";
// "全画面の拡大"
const char label_scaling[] = "\x91S\x89\xE6\x96\xCA\x82\xCC\x8Ag\x91\xE5";

}  // namespace

// After the value pointer come low, high, step and fallback. The pointer reaches the variable
// itself, so code that works by row and code that reads the variable see the same value.
const PreferenceRow preference_rows[] = {
    {"click_completes_page", label_click, preference_switch, &click_completes_page, 0, 1, 1, 0},
    {"skip_read_pages_only", label_skip_read, preference_switch, &skip_read_pages_only, 0, 1, 1, 0},
    {"skip_after_choices", label_skip_choices, preference_switch, &skip_after_choices, 0, 1, 1, 0},
    {"auto_delay_ms", label_auto, preference_milliseconds, &auto_delay_ms, 0, 600000, 250, 1500},
    {"music_volume", label_music, preference_percent, &music_volume, 0, 100, 10, 100},
    {"sound_volume", label_sound, preference_percent, &sound_volume, 0, 100, 10, 100},
    {"mute_unfocused", label_mute, preference_switch, &mute_unfocused, 0, 1, 1, 0},
    {"full_screen_scaling", label_scaling, preference_scaling, &smooth_scaling, 0, 1, 1, 0},
};
const int preference_row_count = sizeof preference_rows / sizeof preference_rows[0];
// Indexed like preference_rows and sized by the same expression, so a new row gets its entry here,
// false at first.
bool preference_from_command_line[sizeof preference_rows / sizeof preference_rows[0]];

int preference_row_of(const char* key) {
  for (int i = 0; i < preference_row_count; ++i)
    if (std::strcmp(preference_rows[i].key, key) == 0) return i;
  return -1;
}

void reset_preferences() {
  // Writes every row, including those marked in preference_from_command_line.
  for (int i = 0; i < preference_row_count; ++i) *preference_rows[i].value = preference_rows[i].fallback;
}

// The row is not checked, so a -1 from preference_row_of must be caught before the call.
std::string preference_text(int row) {
  const PreferenceRow& r = preference_rows[row];
  switch (r.kind) {
    case preference_switch:
      return *r.value ? "on" : "off";
    case preference_scaling:
      return *r.value ? "smooth" : "sharp";
    default:
      return std::to_string(*r.value);
  }
}

// Takes back whatever preference_text writes for a value within bounds, and some other spellings
// of a switch; case matters. The result goes to *value only, and the row's own variable is left
// for the caller to set.
bool preference_value(int row, const std::string& text, int* value) {
  const PreferenceRow& r = preference_rows[row];
  if (r.kind == preference_switch) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") *value = 1;
    else if (text == "off" || text == "no" || text == "false" || text == "0") *value = 0;
    else return false;
    return true;
  }
  if (r.kind == preference_scaling) {
    if (text == "smooth") *value = 1;
    else if (text == "sharp") *value = 0;
    else return false;
    return true;
  }
  // Digits alone are accepted, so a sign or a space is refused. Nine digits reach at most
  // 999999999, which fits an int, so atoi cannot overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::atoi(text.c_str());
  // A number out of bounds is refused, not clamped: 101 for music_volume gives false.
  if (v < r.low || v > r.high) return false;
  *value = v;
  return true;
}

// Only computes the new value; the row keeps its old one.
int preference_stepped(int row, bool up) {
  const PreferenceRow& r = preference_rows[row];
  const int v = *r.value;
  if (r.kind == preference_switch || r.kind == preference_scaling) return v ? 0 : 1;
  // A value between the steps goes to the next step on its way.
  int next = up ? (v / r.step + 1) * r.step : ((v + r.step - 1) / r.step - 1) * r.step;
  // With step 10, 95 goes up to 100 or down to 90. At the ends the sum overshoots, 100 up giving
  // 110 and 0 down giving -10, and the bounds bring it back to 100 and 0.
  if (next < r.low) next = r.low;
  if (next > r.high) next = r.high;
  return next;
}
