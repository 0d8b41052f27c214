// Window placement and the switch between window and full screen.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "language/language.h"

extern int fullscreen_active;
extern DisplayMode full_screen_mode;
extern uint32_t saved_window_style;
constexpr int window_list_capacity = 64;
extern WindowHandle window_list[window_list_capacity];
extern Rect window_list_rects[window_list_capacity];
extern int window_list_count;

// How full screen is made: by switching the display to 800x600 where it
// offers that mode and else by a window covering the desktop at its own
// mode, only by the switch, or only by the covering window.
enum FullScreenForm { full_screen_either = 0, full_screen_mode_only = 1, full_screen_scaled_only = 2 };
extern int full_screen_form;
// 1 while full screen is the covering window rather than a switched display.
extern int full_screen_scaled;

// An empty display-mode record with its size and the fields it describes
// filled in, as the display calls are given one (the backends read neither).
DisplayMode display_mode_record();
// The window's outer size for the 800x600 client area.
void main_window_outer_size(int* width, int* height);
void center_window();
void enter_full_screen();
void leave_full_screen();
// Full screen if in the window, the window if full screen.
void toggle_full_screen();
void cmd_window_full(const Args& args);
