// Window placement and the switch between window and full screen.
#pragma once

#include <cstdint>

#include "core/state.h"

extern int fullscreen_active;
extern DisplayMode full_screen_mode;
extern uint32_t saved_window_style;
constexpr int window_list_capacity = 64;
extern WindowHandle window_list[window_list_capacity];
extern Rect window_list_rects[window_list_capacity];
extern int window_list_count;

// An empty display-mode record with its size and the fields it describes
// filled in, as the display calls are given one (the backends read neither).
DisplayMode display_mode_record();
// The window's outer size for the 800x600 client area.
void main_window_outer_size(int* width, int* height);
void center_window();
void enter_full_screen();
void leave_full_screen();
void cmd_window_full();
