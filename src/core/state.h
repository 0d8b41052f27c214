// The state every part of the engine shares, declared in one place: the
// engine modes that decide what a frame tick does and where a click goes,
// the game flags, the hit regions and the pointer they are tested against,
// the clock and WAIT's timer, and the window the engine draws to. Everything
// here is plain data and the few operations on it; nothing here calls into
// the rest of the engine.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ------------------------------------------------------------ the window

extern WindowHandle main_window;
extern Surface* window_dc;        // what the window shows
extern DisplayMode desktop_mode;  // the display mode found at start-up

// ------------------------------------------------------------- engine modes

// Main modes: outside a handler exactly one is nonzero (all nine are 0
// only while the load screen opened from the title is shown).
extern int script_running;
extern int text_printing;
extern int message_waiting;
extern int transition_running;
extern int choice_waiting;
extern int menu_level;  // 0 no menu, 1 system menu, 2 configuration screen
extern int backlog_open;
extern int title_screen_open;
extern int map_select_open;
// Overlay flags, set on top of a main mode.
extern int save_screen_open;
extern int load_screen_open;
extern int scene_view_open;
// Other flags kept with the modes.
extern int timer_waiting;
extern int skip_mode;
extern int effects_off;
extern int software_fade;
extern int two_line_mode;
// The player's additions: Ctrl held, the auto mode, the message window
// hidden to look at the picture.
extern int ctrl_skip;
extern int auto_mode;
extern int window_hidden;
// Options of the player's: Ctrl skips unread pages too; the auto mode's
// pause before a page of no text, in milliseconds.
extern int skip_unread_pages;
extern int auto_delay_ms;

// The main modes, for switch_mode, in the order of mode_flags.
enum MainMode {
  mode_script_running,
  mode_text_printing,
  mode_message_waiting,
  mode_transition_running,
  mode_choice_waiting,
  mode_menu_level,
  mode_backlog_open,
  mode_title_screen_open,
  mode_map_select_open,
  main_mode_count,
};

enum ModeKind { mode_main, mode_overlay, mode_other };

// Every mode flag: its name (as the state file and the replay's `until`
// spell it), its storage, its kind, and whether start-up and FLAG_INIT
// clear it. The main modes come first, in MainMode order.
struct ModeFlag {
  const char* name;
  int* flag;
  ModeKind kind;
  bool cleared_at_start_up;
  bool cleared_by_flag_init;
};
inline constexpr ModeFlag mode_flags[] = {
    {"script_running", &script_running, mode_main, true, true},
    {"text_printing", &text_printing, mode_main, true, true},
    {"message_waiting", &message_waiting, mode_main, true, true},
    {"transition_running", &transition_running, mode_main, true, true},
    {"choice_waiting", &choice_waiting, mode_main, true, true},
    {"menu_level", &menu_level, mode_main, true, true},
    {"backlog_open", &backlog_open, mode_main, true, true},
    {"title_screen_open", &title_screen_open, mode_main, true, true},
    // 0 whenever a script runs: FLAG_INIT leaves it alone.
    {"map_select_open", &map_select_open, mode_main, true, false},
    {"save_screen_open", &save_screen_open, mode_overlay, true, true},
    {"load_screen_open", &load_screen_open, mode_overlay, true, true},
    {"scene_view_open", &scene_view_open, mode_overlay, true, true},
    {"timer_waiting", &timer_waiting, mode_other, true, true},
    {"skip_mode", &skip_mode, mode_other, true, true},
    {"effects_off", &effects_off, mode_other, true, true},
    {"software_fade", &software_fade, mode_other, true, false},
    {"two_line_mode", &two_line_mode, mode_other, true, false},
    {"ctrl_skip", &ctrl_skip, mode_other, true, false},
    {"auto_mode", &auto_mode, mode_other, true, false},
    {"window_hidden", &window_hidden, mode_other, true, false},
};
inline constexpr int mode_flag_count = sizeof mode_flags / sizeof mode_flags[0];

constexpr bool main_modes_in_order() {
  for (int i = 0; i < mode_flag_count; ++i)
    if ((mode_flags[i].kind == mode_main) != (i < main_mode_count)) return false;
  return true;
}
static_assert(main_modes_in_order(), "the main modes open the table");
static_assert(mode_flags[mode_script_running].flag == &script_running);
static_assert(mode_flags[mode_map_select_open].flag == &map_select_open);

// Sets main mode m to 1 and the other eight to 0.
void switch_mode(int m);
// Clears every overlay flag of mode_flags.
void clear_overlay_modes();
// Main mode m and no overlay: where a screen over the game hands back.
void return_to_main_mode(int m);
// Clears every flag that start-up clears (all of them) and sets
// script_running.
void reset_modes_for_start_up();
// Clears the flags that FLAG_INIT clears and sets script_running.
void reset_modes_for_flag_init();

// 1 when no scene view, backlog, save or load screen covers the system menu
// or the configuration screen: only then do they hover and take clicks.
inline int menu_uncovered() {
  return scene_view_open == 0 && backlog_open == 0 && save_screen_open == 0 && load_screen_open == 0;
}

// ------------------------------------------------- where the game waits

// What waited when a screen opened over the game, and so what closing it
// returns to: the system menu keeps it in resume_state (resume_title while
// the title's load screen is shown), the backlog in its origin.
enum ResumeState { resume_none = 0, resume_page = 1, resume_choices = 2, resume_title = 3 };
extern int resume_state;
extern int map_select_value;  // the argument of the last MAP_SELECT
extern int newest_save_slot;  // the slot saved last, 0 for none

// --------------------------------------------------------------- game flags

constexpr int game_flag_count = 255;
extern int32_t game_flags[game_flag_count];

// Entries 201-250 are the player's settings, kept in the system-data file.
constexpr int system_setting_count = 50;
inline int32_t* const system_settings = &game_flags[201];
inline int32_t& text_speed_choice = game_flags[201];  // 1-4: whole page, 5, 20, 35 ms a character
inline int32_t& effect_choice = game_flags[202];      // 1 transitions, 2 software fade, 3 none
inline int32_t& audio_off = game_flags[203];
inline int32_t& window_mode = game_flags[204];  // 0 full screen, 1 window

// ------------------------------------------------- hit regions and pointer

constexpr int hit_region_count = 50;
extern int hit_regions[hit_region_count][4];  // left, top, right, bottom (inclusive)
extern int mouse_x;                           // the last position a mouse message carried
extern int mouse_y;
extern int arrow_left_held;
extern int arrow_up_held;
extern int arrow_right_held;
extern int arrow_down_held;

void set_hit_region(int i, int left, int top, int right, int bottom);
void clear_hit_regions();
// The first region holding (mouse_x, mouse_y), or -1.
int hit_test();

// ------------------------------------------------------------ clock and WAIT

extern uint32_t wait_start;
extern int wait_duration;

uint32_t clock_now();
// 1 when clock_now() >= start + duration, in unsigned arithmetic.
int clock_reached(uint32_t start, int duration);
void start_wait(int ms);
void wait_step();
