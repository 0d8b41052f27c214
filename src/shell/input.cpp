// Input routing, hit regions, the clock and WAIT.
#include <cmath>

#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"

int hit_regions[hit_region_count][4];
int mouse_x;
int mouse_y;
int arrow_left_held;
int arrow_up_held;
int arrow_right_held;
int arrow_down_held;
uint32_t wait_start;
int wait_duration;

void set_hit_region(int i, int left, int top, int right, int bottom) {
  if (i < 0 || i >= hit_region_count) return;
  hit_regions[i][0] = left;
  hit_regions[i][1] = top;
  hit_regions[i][2] = right;
  hit_regions[i][3] = bottom;
}

void clear_hit_regions() {
  for (int i = 0; i < hit_region_count; ++i) set_hit_region(i, 999, 999, 999, 999);
}

int hit_test() {
  for (int i = 0; i < hit_region_count; ++i) {
    const int* r = hit_regions[i];
    if (r[0] <= mouse_x && mouse_x <= r[2] && r[1] <= mouse_y && mouse_y <= r[3]) return i;
  }
  return -1;
}

void route_click() {
  if (skip_mode == 1) {
    skip_mode = 0;
    text_speed = saved_text_speed;
  }
  if (message_waiting == 1) {
    on_message_click();
    return;
  }
  if (choice_waiting == 1) {
    on_choice_click();
    return;
  }
  if (save_screen_open == 1) save_click();
  if (load_screen_open == 1) load_click();
  if (title_screen_open == 1) {
    title_click();
  } else if (map_select_open == 1) {
    map_click();
  } else if (backlog_open == 1) {
    on_backlog_click();
  } else if (menu_level == 1) {
    if (menu_uncovered()) system_menu_click();
  } else if (menu_level >= 2) {
    if (menu_uncovered()) config_click();
  }
}

void move_cursor_by_keys() {
  const double d = static_cast<double>(5.656448f);
  int x, y;
  plat_get_cursor_pos(&x, &y);
  const int up = arrow_up_held, down = arrow_down_held, left = arrow_left_held, right = arrow_right_held;
  if (up && right) {
    x = static_cast<int>(x + d);
    y = static_cast<int>(y - d);
  } else if (up && left) {
    x = static_cast<int>(x - d);
    y = static_cast<int>(y - d);
  } else if (down && left) {
    x = static_cast<int>(x - d);
    y = static_cast<int>(y + d);
  } else if (down && right) {
    x = static_cast<int>(x + d);
    y = static_cast<int>(y + d);
  } else if (up) {
    y -= 8;
  } else if (right) {
    x += 8;
  } else if (left) {
    x -= 8;
  } else if (down) {
    y += 8;
  }
  plat_set_cursor_pos(x, y);
}

void handle_mouse_message(uint32_t id, intptr_t lparam) {
  mouse_x = static_cast<int>(lparam & 0xFFFF);
  mouse_y = static_cast<int>((lparam >> 16) & 0xFFFF);
  if (id == msg_left_up) {
    route_click();
  } else if (id == msg_right_up) {
    menu_opened_by_button = 0;
    cancel_input();
  }
}

namespace {

int* arrow_flag(uintptr_t key) {
  switch (key) {
    case key_left: return &arrow_left_held;
    case key_up: return &arrow_up_held;
    case key_right: return &arrow_right_held;
    case key_down: return &arrow_down_held;
    default: return nullptr;
  }
}

}  // namespace

void handle_key_message(uint32_t id, uintptr_t key) {
  int* arrow = arrow_flag(key);
  if (id == msg_key_down) {
    if (arrow) *arrow = 1;
    move_cursor_by_keys();
    return;
  }
  if (key == key_space) {
    route_click();
  } else if (key == key_escape) {
    menu_opened_by_button = 0;
    cancel_input();
  } else {
    if (arrow) *arrow = 0;
    move_cursor_by_keys();
  }
}

uint32_t clock_now() { return plat_time_ms(); }

int clock_reached(uint32_t start, int duration) {
  return clock_now() >= start + static_cast<uint32_t>(duration) ? 1 : 0;
}

void start_wait(int ms) {
  timer_waiting = 1;
  wait_duration = ms;
  wait_start = clock_now();
}

void wait_step() {
  if (clock_reached(wait_start, wait_duration)) timer_waiting = 0;
}

void cmd_wait() { start_wait(read_int_arg()); }
