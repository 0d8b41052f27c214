// The engine modes, the switching rule and where the game waits.
#include "core/state.h"

// Switches and resets the engine's modes by walking mode_flags; values outside that table, such as
// resume_state and auto_delay_ms, keep theirs through every reset here.
int script_running;
int text_printing;
int message_waiting;
int transition_running;
int choice_waiting;
int menu_level;
int backlog_open;
int title_screen_open;
int map_select_open;
int save_screen_open;
int load_screen_open;
int scene_view_open;
int timer_waiting;
int skip_mode;
int effects_off;
int software_fade;
int two_line_mode;
int ctrl_skip;
int auto_mode;
int window_hidden;
int skip_unread_pages;
int auto_delay_ms = 1500;
int resume_state;
int map_select_value;
int newest_save_slot;

// menu_level becomes 1 here, never 2; an m outside 0 to 8 leaves all nine main modes at 0.
void switch_mode(int m) {
  for (int i = 0; i < main_mode_count; ++i) *mode_flags[i].flag = i == m ? 1 : 0;
}

void clear_overlay_modes() {
  for (const ModeFlag& m : mode_flags)
    if (m.kind == mode_overlay) *m.flag = 0;
}

void return_to_main_mode(int m) {
  switch_mode(m);
  clear_overlay_modes();
}

void reset_modes_for_start_up() {
  for (const ModeFlag& m : mode_flags)
    if (m.cleared_at_start_up) *m.flag = 0;
  // Must follow the loop, which has just cleared script_running too.
  script_running = 1;
}

void reset_modes_for_flag_init() {
  for (const ModeFlag& m : mode_flags)
    if (m.cleared_by_flag_init) *m.flag = 0;
  script_running = 1;
}
