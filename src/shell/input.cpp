// Mouse and key messages, and the routing of clicks, right clicks and the
// wheel to the modes through the mode table.
#include "core/state.h"
#include "display/display.h"
#include "graphics/surfaces.h"
#include "screens/preferences_screen.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "text/message.h"
#include "text/notices.h"

void route_click() {
  end_skip();
  for (int i = 0; i < mode_row_count; ++i) {
    const ModeRow& row = mode_rows[i];
    if (!row.click || !mode_row_active(row)) continue;
    row.click();
    if (row.ends) return;
  }
}

void cancel_input() {
  if (menu_opened_by_button == 0 && choice_waiting == 1) scenario_back_jump();
  int rule = cancel_none;
  for (int i = 0; i < mode_row_count; ++i)
    if (mode_row_active(mode_rows[i]) && mode_rows[i].cancel > rule) rule = mode_rows[i].cancel;
  if (rule == cancel_closes_menu) close_menu();
  else if (rule == cancel_opens_menu) open_menu_over_wait();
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
  if (preferences_open == 1) {
    preferences_mouse(id, static_cast<int>(lparam & 0xFFFF), static_cast<int>((lparam >> 16) & 0xFFFF));
    return;
  }
  mouse_x = static_cast<int>(lparam & 0xFFFF);
  mouse_y = static_cast<int>((lparam >> 16) & 0xFFFF);
  const bool release = id == msg_left_up || id == msg_right_up || id == msg_middle_up;
  if (window_hidden == 1) {
    // Any click brings the window back, and does nothing more.
    if (release) show_message_window();
    return;
  }
  if (id == msg_middle_up) {
    hide_message_window();
  } else if (id == msg_left_up) {
    route_click();
  } else if (id == msg_right_up) {
    menu_opened_by_button = 0;
    cancel_input();
  }
}

namespace {

// The keys of the player's additions, none of which the game itself reads:
// Tab, A, H, S, P and F1 alone, and Print.
bool player_key(uintptr_t key, intptr_t modifiers) {
  if (key == key_print) return true;
  return modifiers == 0 && (key == key_tab || key == 'A' || key == 'H' || key == 'S' || key == 'P' || key == key_f1);
}

void on_player_key(uintptr_t key) {
  if (key == key_tab) {
    // The skip button's skip, on and off.
    if (skip_mode == 1) end_skip();
    else start_skip();
  } else if (key == 'A') {
    toggle_auto_mode();
  } else if (key == 'H') {
    hide_message_window();
  } else if (key == 'P' || key == key_f1) {
    open_preferences();
  } else {
    take_screenshot();
  }
}

// Whether Return went down on its own since its last release.
bool return_down;

int* arrow_flag(uintptr_t key) {
  switch (key) {
    case key_left:
      return &arrow_left_held;
    case key_up:
      return &arrow_up_held;
    case key_right:
      return &arrow_right_held;
    case key_down:
      return &arrow_down_held;
    default:
      return nullptr;
  }
}

}  // namespace

void handle_wheel_message(uintptr_t wparam, intptr_t lparam) {
  mouse_x = static_cast<int>(lparam & 0xFFFF);
  mouse_y = static_cast<int>((lparam >> 16) & 0xFFFF);
  const int distance = wheel_distance(wparam);
  if (distance == 0 || window_hidden == 1 || preferences_open == 1) return;
  for (int i = 0; i < mode_row_count; ++i) {
    if (!mode_rows[i].wheel || !mode_row_active(mode_rows[i])) continue;
    mode_rows[i].wheel(distance > 0);
    return;
  }
}

void handle_key_message(uint32_t id, uintptr_t key, intptr_t modifiers) {
  if (id == msg_key_down && key != key_control) ctrl_chord();
  if (preferences_open == 1 && key != key_control) {
    preferences_key(id, key);
    return;
  }
  if (modifiers & key_with_alt) {
    // Alt+Return: the configuration screen's two switches in one key,
    // with the screen's mark following while it is open.
    if (key == key_return) return_down = false;
    if (id == msg_key_down && key == key_return) {
      toggle_full_screen();
      if (menu_level == 2 && menu_uncovered()) draw_config_screen();
    }
    return;
  }
  if ((modifiers & key_with_ctrl) && key == 'C') {
    // The page that was on screen when Ctrl went down.
    if (id == msg_key_down) copy_kept_screen_text();
    return;
  }
  if (key == key_control) {
    if (id == msg_key_down) hold_ctrl();
    else release_ctrl();
    return;
  }
  int* arrow = arrow_flag(key);
  if (window_hidden == 1) {
    // S and Print take the scene as it is shown and leave it so; any other
    // key brings the window back, and does nothing more. An arrow's state
    // is still followed.
    if (arrow) *arrow = id == msg_key_down ? 1 : 0;
    if (id == msg_key_up && player_key(key, modifiers) && (key == 'S' || key == key_print)) take_screenshot();
    else if (id == msg_key_up) show_message_window();
    return;
  }
  if (id == msg_key_down) {
    if (arrow) *arrow = 1;
    // Return clicks on its release only when it went down alone, not as
    // the end of Alt+Return.
    if (key == key_return) return_down = true;
    move_cursor_by_keys();
    return;
  }
  if (key == key_f5 && modifiers == 0 && reload_enabled()) {
    reload_script();
    return;
  }
  if (rollback_key(key, modifiers)) {
    move_cursor_by_keys();
    return;
  }
  if (player_key(key, modifiers)) {
    on_player_key(key);
    move_cursor_by_keys();
    return;
  }
  if (key == key_space || (key == key_return && return_down)) {
    if (key == key_return) return_down = false;
    route_click();
  } else if (key == key_escape) {
    menu_opened_by_button = 0;
    cancel_input();
  } else {
    if (arrow) *arrow = 0;
    move_cursor_by_keys();
  }
}
