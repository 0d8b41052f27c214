// The player's own preferences, kept in one file for all games beside the
// game's own settings (which stay in SYS.kvo): each row's key in the file,
// the values it takes and the value it has. Every default is the game's
// behaviour without the file.
#pragma once

#include <cstddef>
#include <string>

// A click, Space or Enter while a page is revealed shows the rest of it.
extern int click_completes_page;
// The skip button's and Tab's skip stops at the first page not read.
extern int skip_read_pages_only;
// A skip running when choices come goes on after the pick.
extern int skip_after_choices;
// Music and sound volumes, 0-100.
extern int music_volume;
extern int sound_volume;
// Music and sounds are silent while the window has no focus.
extern int mute_unfocused;
// The picture scaled with linear filtering instead of whole pixels.
extern int smooth_scaling;
// auto_delay_ms (state.h) is the auto mode's pause, a row too.

enum PreferenceKind { preference_switch, preference_milliseconds, preference_percent, preference_scaling };

struct PreferenceRow {
  const char* key;    // in the file
  const char* label;  // CP932, on the preferences screen
  PreferenceKind kind;
  int* value;
  int low, high, step;
  int fallback;  // the game's own behaviour
};
extern const PreferenceRow preference_rows[];
extern const int preference_row_count;

// The row of a key, or -1.
int preference_row_of(const char* key);
// Every value back to its default.
void reset_preferences();
// The value of a row as the file writes it ("on", "1500", "smooth").
std::string preference_text(int row);
// The value a text in the file gives a row; false (and *value unchanged)
// for a text that is not one of the row's values.
bool preference_value(int row, const std::string& text, int* value);
// The row's value one step up (up true) or down: a switch turns over, a
// number stays within its bounds.
int preference_stepped(int row, bool up);

// The rows that the command line set: the file does not change them.
extern bool preference_from_command_line[];
