// The engine state as JSON, and the engine flags that `until` tests.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "audio/audio.h"
#include "core/preferences.h"
#include "core/state.h"
#include "display/display.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "persist/rollback_ring.h"
#include "persist/savefile.h"
#include "platform/common/encoding.h"
#include "platform/common/json.h"
#include "platform/common/player_files.h"
#include "platform/common/png_write.h"
#include "platform/headless/headless.h"
#include "replay.h"
#include "screens/preferences_screen.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"
#include "text/read_pages.h"

namespace {

// `until` tests the flags up to skip_mode and the player's additions after
// two_line_mode; effects_off, software_fade and two_line_mode are state only.
bool is_condition(int i) {
  // Flags are left out by name, not by position: a row added to mode_flags becomes a condition of
  // `until` unless its name is listed here.
  const std::string_view name = mode_flags[i].name;
  return name != "effects_off" && name != "software_fade" && name != "two_line_mode";
}

// Reads up to the terminating zero, so it is only for strings sure to have one; fixed-size buffers
// go through text_of.
std::string text(const char* cp932) { return json_string(cp932_to_utf8(std::string(cp932))); }

std::string number(long long v) { return std::to_string(v); }

// A text buffer that may lack its terminator: at most `size` bytes.
std::string text_of(const char* buffer, size_t size) {
  // strnlen stops at the first zero or at `size`: four bytes "abcd" without a zero give all four,
  // while "ab", a zero and a leftover byte give "ab".
  return json_string(cp932_to_utf8(buffer, strnlen(buffer, size)));
}

// The fragment begins with a comma and ends without one, so it can only follow a member already
// written to the same object. preferences_keys keeps the same form.
std::string text_keys() {
  std::string j = ",\n  \"text_speed\": " + number(text_speed) + ", \"saved_text_speed\": " + number(saved_text_speed);
  j += ",\n  \"text_channels\": [";
  for (int i = 0; i < text_channel_count; ++i) {
    const TextChannel& c = text_channels[i];
    // The std::string wrapper is needed because both operands would otherwise be plain character
    // pointers, which cannot be added.
    j += std::string(i ? ", " : " ") + "{ \"x\": " + number(c.x) + ", \"y\": " + number(c.y) +
         ", \"font_size\": " + number(c.font_size) + ", \"text_colour\": [" + number(c.text_colour.red) + ", " +
         number(c.text_colour.green) + ", " + number(c.text_colour.blue) + "] }";
  }
  // sizeof gives the buffer's size only while page_text is declared as an array; for a pointer it
  // would cut the text to the pointer's size.
  j += " ],\n  \"page_text\": " + text_of(page_text, sizeof page_text);
  j += ",\n  \"backlog\": [";
  for (int i = 0; i < backlog_lines; ++i)
    j += std::string(i ? ", " : "") + text_of(backlog_store[i], backlog_line_size);
  j += "],\n  \"choice_count\": " + number(choice_count) + ", \"choice_texts\": [";
  // Runs to choice_capacity whatever choice_count is, so the length of the array must not be taken
  // for the number of choices.
  for (int i = 0; i < choice_capacity; ++i)
    j += std::string(i ? ", " : "") + text_of(choice_texts[i], choice_text_size);
  return j + "]";
}

// The preferences as they are, the mixer's volumes, the window's focus
// and the preferences screen.
std::string preferences_keys() {
  // With the switch off and no preferences file on disk, every key of this function is missing
  // from the state, the mixer and focus keys included. A reader has to allow for that.
  if (!state_tells_preferences && (preferences_file.empty() || !plat_file_exists(preferences_file.c_str()))) return "";
  std::string j = ",\n  \"preferences\": {";
  // Each value is written as a JSON string, even where the preference is a number.
  for (int i = 0; i < preference_row_count; ++i)
    j += std::string(i ? ", " : " ") + json_string(preference_rows[i].key) + ": " + json_string(preference_text(i));
  int music, sound;
  headless_volumes(&music, &sound);
  j += " },\n  \"mixer_music\": " + number(music) + ", \"mixer_sound\": " + number(sound);
  j += ", \"smooth_scaling\": " + number(headless_smooth_scaling()) + ", \"window_focused\": " + number(window_focused);
  j += ",\n  \"preferences_open\": " + number(preferences_open) +
       ", \"preferences_focus\": " + number(preferences_focus);
  return j;
}

}  // namespace

// Defined outside the unnamed namespace because replay.h declares it extern; the namespace is
// closed and reopened around it. As a static it starts out false.
bool state_tells_preferences;

namespace {

// The conditions of until: the engine's modes, as the state file names them,
// and the preferences screen, which is no mode of the engine's.
const std::vector<std::pair<std::string, const int*>>& conditions() {
  // Built once, at the first call. It holds the addresses of the flags, not their values, so each
  // later test sees what the engine has set since.
  static const std::vector<std::pair<std::string, const int*>> all = [] {
    std::vector<std::pair<std::string, const int*>> list;
    for (int i = 0; i < mode_flag_count; ++i)
      if (is_condition(i)) list.emplace_back(mode_flags[i].name, mode_flags[i].flag);
    list.emplace_back("preferences_open", &preferences_open);
    return list;
  }();
  return all;
}

}  // namespace

// A flag holding 5 or even -1 gives 1, which leaves -1 to mean an unknown name alone. A mode that
// is_condition leaves out, such as software_fade, counts as unknown too.
int engine_condition(const std::string& name) {
  for (const auto& [n, flag] : conditions())
    if (name == n) return *flag != 0 ? 1 : 0;
  return -1;
}

std::vector<std::string> condition_names() {
  std::vector<std::string> names;
  for (const auto& c : conditions()) names.push_back(c.first);
  return names;
}

std::string conditions_on() {
  std::string on;
  // The separator goes in front of every name but the first, so a single flag that is on gives its
  // bare name.
  for (const auto& [n, flag] : conditions())
    if (*flag != 0) on += (on.empty() ? "" : ", ") + n;
  return on.empty() ? "none" : on;
}

// The whole text is built in memory before the file is opened. An existing file is then
// overwritten in place, so a failed write can leave it cut short.
bool write_state_json(const std::string& path) {
  std::string j = "{\n  \"t\": " + number(static_cast<long long>(headless_now())) + ",\n  \"modes\": {";
  // Every mode is written here, also those `until` cannot test, and with its raw value rather than
  // 0 or 1.
  for (int i = 0; i < mode_flag_count; ++i)
    j += std::string(i ? ", " : " ") + json_string(mode_flags[i].name) + ": " + number(*mode_flags[i].flag);
  j += " },\n  \"game_flags\": [";
  for (int i = 0; i < game_flag_count; ++i) j += (i ? ", " : "") + number(game_flags[i]);
  j += "],\n  \"scene\": {";
  // These names must stay in the order of the fields in scene_state, and their number must match
  // the 21 of the loop below.
  const char* scene_names[] = {"back_key",       "char1_archive",       "char1_key",     "char1_x",
                               "char1_y",        "char2_archive",       "char2_key",     "char2_x",
                               "char2_y",        "scene_reserved_1",    "event_archive", "event_key",
                               "current_bgm",    "message_frame_shown", "day_key",       "scene_reserved_2",
                               "filter_mode",    "filter_blue",         "filter_green",  "filter_red",
                               "filter_strength"};
  // The fields are read as a run of 32-bit integers starting at back_key: i = 3 pairs the fourth
  // of them with "char1_x". A field inserted in between would shift every later label.
  const int32_t* fields = &scene_state.back_key;
  for (int i = 0; i < 21; ++i)
    j += std::string(i ? ", " : " ") + json_string(scene_names[i]) + ": " + number(fields[i]);
  j += " },\n  \"script_file_name\": " + text(script_file_name);
  j += ",\n  \"script_cursor\": " + number(static_cast<long long>(script_cursor));
  j += text_keys();
  j += ",\n  \"hit_regions\": [";
  // Unused regions are written too, so that a region's place in the list stays its number.
  // screen-diagram searches for "[[" and "]]", so no space or line break may come between the
  // outer and inner brackets.
  for (int i = 0; i < hit_region_count; ++i) {
    const int* r = hit_regions[i];
    j += std::string(i ? ", " : "") + "[" + number(r[0]) + ", " + number(r[1]) + ", " + number(r[2]) + ", " +
         number(r[3]) + "]";
  }
  j += "],\n  \"mouse\": [" + number(mouse_x) + ", " + number(mouse_y) + "]";
  j += ",\n  \"resume_state\": " + number(resume_state);
  j += ",\n  \"newest_save_slot\": " + number(newest_save_slot);
  j += ",\n  \"map_select_value\": " + number(map_select_value);
  j += ",\n  \"requested_bgm\": " + number(requested_bgm);
  j += ",\n  \"fullscreen_active\": " + number(fullscreen_active);
  // Taken once, so that position, size and style belong to the same moment. Width and height are
  // differences of edges: left 100 and right 740 give 640.
  const HeadlessWindowInfo w = headless_window_info();
  j += ",\n  \"window\": { \"x\": " + number(w.rect.left) + ", \"y\": " + number(w.rect.top) +
       ", \"width\": " + number(w.rect.right - w.rect.left) + ", \"height\": " + number(w.rect.bottom - w.rect.top) +
       ", \"style\": " + json_string((w.style & style_popup) ? "popup" : "window") + " }";
  j += ",\n  \"backlog_page\": " + number(backlog_page);
  j += ",\n  \"backlog_origin\": " + number(backlog_origin);
  j += ",\n  \"menu_opened_by_button\": " + number(menu_opened_by_button);
  j += ",\n  \"slot_labels\": [";
  for (int i = 0; i < save_slot_count; ++i) j += std::string(i ? ", " : "") + text_of(slot_labels[i], slot_label_size);
  j += "],\n  \"save_time_stamp\": " + text_of(save_time_stamp, save_time_stamp_size);
  j += ",\n  \"restored_page_text\": " + text_of(restored_page_text, restored_page_text_size);
  j += ",\n  \"hover_sound_state\": " + number(hover_sound_state);
  j += ",\n  \"clipboard\": " + json_string(cp932_to_utf8(headless_clipboard()));
  // The player's modes, under "modes" and here too.
  j += ",\n  \"auto_mode\": " + number(auto_mode) + ", \"ctrl_skip\": " + number(ctrl_skip) +
       ", \"window_hidden\": " + number(window_hidden);
  j += ",\n  \"read_pages\": " + number(read_page_count());
  j += ",\n  \"page_was_read\": " + number(page_was_read);
  j += ",\n  \"rollback_depth\": " + number(rollback_depth());
  // May add nothing; since the fragment brings its own leading comma, the JSON stays valid either
  // way.
  j += preferences_keys();
  j += "\n}\n";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(j.data(), 1, j.size(), f) == j.size();
  // fclose stands first so that it runs even after a short write; with `ok` in front, the file
  // would stay open. Its result counts because buffered bytes may reach the disk only now.
  return std::fclose(f) == 0 && ok;
}

// The surface is dereferenced without a test, so the caller must pass one that exists.
bool write_surface_png_checked(const std::string& path, const Surface* surface) {
  return write_surface_png(path.c_str(), surface->pixels) == 1;
}

bool write_surface_by_name(const std::string& name, const std::string& path) {
  // The table holds the addresses of the global pointers, so one that is still null can be told
  // apart from an unknown name inside the loop.
  const struct {
    const char* name;
    Surface** surface;
  } surfaces[] = {{"screen_surface", &screen_surface},
                  {"scene_surface", &scene_surface},
                  {"saved_surface", &saved_surface},
                  {"blend_surface", &blend_surface},
                  {"staging_surface", &staging_surface}};
  for (const auto& s : surfaces) {
    if (name != s.name) continue;
    // A surface not created yet gives false, just as an unknown name or a failed write does; the
    // caller cannot tell which it was.
    if (!*s.surface) return false;
    return write_surface_png_checked(path, *s.surface);
  }
  return false;
}
