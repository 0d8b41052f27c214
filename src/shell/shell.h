// Process, window, engine modes, frame loop, input routing, hit regions,
// clock and display modes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ------------------------------------------------------------ process state

extern intptr_t app_instance;
extern WindowHandle main_window;
extern Surface* window_dc;
extern intptr_t main_menu;
extern DisplayMode desktop_mode;

// ------------------------------------------------------------- engine modes

// Main modes: outside a handler exactly one is nonzero.
extern int script_running;
extern int text_printing;
extern int message_waiting;
extern int transition_running;
extern int choice_waiting;
extern int menu_level;
extern int backlog_open;
extern int title_screen_open;
extern int map_select_open;
// Overlay flags.
extern int save_screen_open;
extern int load_screen_open;
extern int scene_view_open;
// Other flags kept with the modes.
extern int timer_waiting;
extern int skip_mode;
extern int effects_off;
extern int software_fade;
extern int two_line_mode;

// The main modes, for switch_mode.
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
};

// Sets main mode m to 1 and the other eight to 0.
void switch_mode(int m);

// 1 when no scene view, backlog, save or load screen covers the system menu
// or the configuration screen: only then do they hover and take clicks.
inline int menu_uncovered() {
  return scene_view_open == 0 && backlog_open == 0 && save_screen_open == 0 && load_screen_open == 0;
}

// ---------------------------------------------------------- window and loop

int WinMain(intptr_t instance, intptr_t previous_instance, const char* command_line, int show_command);
int register_main_class(intptr_t instance);
int create_main_window(intptr_t instance, int show_command);
intptr_t window_proc(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);
void frame_tick();
void start_up();
void shut_down();

// The window's outer size for the 800x600 client area.
void main_window_outer_size(int* width, int* height);

// ------------------------------------------------------------------- input

constexpr int hit_region_count = 50;
extern int hit_regions[hit_region_count][4];  // left, top, right, bottom (inclusive)
extern int mouse_x;
extern int mouse_y;
extern int arrow_left_held;
extern int arrow_up_held;
extern int arrow_right_held;
extern int arrow_down_held;
extern uint32_t wait_start;
extern int wait_duration;

void set_hit_region(int i, int left, int top, int right, int bottom);
void clear_hit_regions();
int hit_test();
void route_click();
void move_cursor_by_keys();
void handle_mouse_message(uint32_t id, intptr_t lparam);
void handle_key_message(uint32_t id, uintptr_t key);

uint32_t clock_now();
int clock_reached(uint32_t start, int duration);
void start_wait(int ms);
void wait_step();
void cmd_wait();

// ------------------------------------------------------------ display modes

extern int fullscreen_active;
extern DisplayMode full_screen_mode;
extern uint32_t saved_window_style;
constexpr int window_list_capacity = 64;
extern WindowHandle window_list[window_list_capacity];
extern Rect window_list_rects[window_list_capacity];
extern int window_list_count;

void center_window();
void enter_full_screen();
void leave_full_screen();
void cmd_window_full();
