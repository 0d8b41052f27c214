// Window placement and the switch between window and full screen.
#include "display/display.h"

// Moves the main window between a centred window and full screen, and puts the other windows back
// where they stood. Entering records the visible windows' places, then either switches the display
// to 800x600 or covers the desktop with a scaled window; leaving undoes whichever was used, as
// full_screen_scaled tells. fullscreen_active guards both directions, so a repeated call does
// nothing, and it changes together with window_mode only once a switch has gone through.
int fullscreen_active;
DisplayMode full_screen_mode;
uint32_t saved_window_style;
WindowHandle window_list[window_list_capacity];
Rect window_list_rects[window_list_capacity];
int window_list_count;
int full_screen_form;
int full_screen_scaled;

namespace {

int record_window(WindowHandle window, void*) {
  // Visible windows past the 64th are not recorded, so leaving full screen does not move them
  // back.
  if (plat_is_window_visible(window) && window_list_count < window_list_capacity) {
    window_list[window_list_count] = window;
    plat_get_window_rect(window, &window_list_rects[window_list_count]);
    ++window_list_count;
  }
  return 1;
}

int restore_window(WindowHandle window, void*) {
  for (int i = 0; i < window_list_count; ++i) {
    if (window_list[i] != window) continue;
    // Only the position is put back: pos_no_size makes the two zeros no size at all.
    plat_set_window_pos(window, main_window, window_list_rects[i].left, window_list_rects[i].top, 0, 0, pos_no_size);
    break;
  }
  return 1;
}

}  // namespace

DisplayMode display_mode_record() {
  DisplayMode mode{};
  mode.record_size = 156;
  mode.fields = display_bits | display_width | display_height | display_frequency;
  return mode;
}

void main_window_outer_size(int* width, int* height) {
  Rect rect = {0, 0, 800, 580};
  plat_adjust_window_rect(&rect, style_overlapped_window, 1);
  *width = rect.right - rect.left - 2;
  *height = rect.bottom - rect.top - 2;
}

void center_window() {
  Rect desktop, window;
  plat_get_window_rect(plat_desktop_window(), &desktop);
  plat_get_window_rect(main_window, &window);
  // The window's width is right - left, so this is (desktop width - window width) / 2: a desktop
  // 1920 wide and a window from 100 to 900 give (1920 - 900 + 100) / 2 = 560.
  const int x = (desktop.right - window.right + window.left) / 2;
  const int y = (desktop.bottom - window.bottom + window.top) / 2;
  plat_set_window_pos(main_window, 0, x, y, 0, 0, pos_no_size | pos_no_z_order | pos_show_window);
}

namespace {

// Full screen without a display switch: the window covers the desktop at
// its own mode and the picture is scaled up to fill it.
void enter_scaled_full_screen() {
  // The old style stays in a local until the covering succeeds, so a refusal can put it back and
  // leaves the saved state untouched.
  const uint32_t style = plat_set_window_style(main_window, style_popup);
  if (!plat_set_full_screen_window(main_window, 1)) {
    plat_set_window_style(main_window, style);
    return;
  }
  saved_window_style = style;
  plat_enable_input_method(0);
  full_screen_scaled = 1;
  fullscreen_active = 1;
  window_mode = 0;
}

}  // namespace

void enter_full_screen() {
  if (fullscreen_active == 1) return;
  full_screen_mode = display_mode_record();
  full_screen_mode.bits_per_pixel = 32;
  full_screen_mode.width = 800;
  full_screen_mode.height = 600;
  full_screen_mode.frequency = 0;
  // The list is refilled on each entry, before the display changes, because a smaller mode can
  // shift the other windows.
  window_list_count = 0;
  plat_enum_windows(record_window, nullptr);
  int found = 0;
  DisplayMode mode;
  // With full_screen_scaled_only the loop never runs, found stays 0 and the covering window is
  // used without asking the display.
  for (int i = 0; full_screen_form != full_screen_scaled_only && plat_enum_display_settings(i, &mode); ++i) {
    if (mode.bits_per_pixel != 32 || mode.width != 800 || mode.height != 600 ||
        mode.frequency != desktop_mode.frequency)
      continue;
    if (plat_change_display_settings(&mode, display_test) != display_change_restart) {
      found = 1;
      break;
    }
  }
  // When nothing was found the switch is not attempted. Under full_screen_mode_only a failure here
  // leaves the window and its flags as they were.
  if (!found || plat_change_display_settings(&full_screen_mode, 0) != display_change_ok) {
    if (full_screen_form != full_screen_mode_only) enter_scaled_full_screen();
    return;
  }
  plat_sleep(30);
  saved_window_style = plat_set_window_style(main_window, style_popup);
  plat_enable_input_method(0);
  plat_set_window_pos(main_window, 0, 0, 0, 800, 600, pos_show_window);
  plat_show_window(main_window, show_maximized);
  fullscreen_active = 1;
  window_mode = 0;
}

void leave_full_screen() {
  if (fullscreen_active == 0) return;
  if (full_screen_scaled == 1) {
    // The display kept its mode: the window only stops covering it.
    plat_set_full_screen_window(main_window, 0);
  } else {
    plat_change_display_settings(nullptr, 0);
    DisplayMode now = display_mode_record();
    plat_enum_display_settings(current_display_settings, &now);
    // Only if the display did not return to the desktop's mode by itself is that mode set
    // explicitly; a refusal returns with fullscreen_active still 1, so leaving can be tried again.
    if (now.bits_per_pixel != desktop_mode.bits_per_pixel || now.width != desktop_mode.width ||
        now.height != desktop_mode.height || now.frequency != desktop_mode.frequency) {
      if (plat_change_display_settings(&desktop_mode, 0) != display_change_ok) return;
    }
    plat_sleep(30);
  }
  // Cleared only after the branch above has used it; the display-switching path of
  // enter_full_screen does not reset it.
  full_screen_scaled = 0;
  int width, height;
  main_window_outer_size(&width, &height);
  plat_set_window_pos(main_window, 0, 0, 0, width, height, pos_show_window);
  center_window();
  plat_set_window_style(main_window, saved_window_style);
  // Comes after the display is back at its desktop mode, for which the recorded positions were
  // taken.
  plat_enum_windows(restore_window, nullptr);
  plat_set_focus(main_window);
  fullscreen_active = 0;
  window_mode = 1;
}

void toggle_full_screen() {
  if (fullscreen_active == 1) leave_full_screen();
  else enter_full_screen();
}

void cmd_window_full(const Args&) { enter_full_screen(); }
