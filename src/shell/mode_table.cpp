// The mode table: what each mode's frame step, click, wheel and right click
// are.
#include "commands/commands.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// A step that does not say what it changed: every write that changes a
// pixel moves its surface's generation, so one that left both generations
// as they were changed nothing.
int judged_by_generations(void (*step)()) {
  const uint32_t screen = screen_surface->generation, scene = scene_surface->generation;
  step();
  return screen_surface->generation != screen || scene_surface->generation != scene;
}

int interpreter_tick() { return judged_by_generations(interpreter_step); }

int reveal_step_shown() {
  const int changed = judged_by_generations(reveal_tick);
  present_screen();
  return changed;
}

int transition_step_shown() {
  const int changed = judged_by_generations(transition_step);
  present_screen();
  return changed;
}

int message_buttons_step() {
  clear_hit_regions();
  const int changed = draw_message_buttons();
  present_screen();
  return changed;
}

int choice_step() {
  clear_hit_regions();
  int changed = draw_message_buttons();
  clear_hit_regions();
  choice_layout(choice_count);
  changed |= draw_choice_hover();
  present_screen();
  return changed;
}

int title_step() {
  const int changed = title_hover();
  present_screen();
  return changed;
}

int map_step() {
  const int changed = map_hover();
  present_screen();
  return changed;
}

// The system menu and the configuration screen hover and take clicks only
// while nothing covers them.
int system_menu_step() {
  if (!menu_uncovered()) return 0;
  const int changed = system_menu_hover();
  present_screen();
  return changed;
}

int config_step() {
  if (menu_uncovered()) present_screen();
  return 0;
}

// The save and load rows do not end a click, so it can travel on to the menu rows; this check
// keeps it from acting on a covered menu.
void system_menu_click_uncovered() {
  if (menu_uncovered()) system_menu_click();
}

void config_click_uncovered() {
  if (menu_uncovered()) config_click();
}

// A turn down does nothing here, yet it is used up: the wheel stops at the first active row that
// has a handler.
void backlog_opens(int up) {
  if (up) open_backlog();
}

}  // namespace

const ModeRow mode_rows[] = {
    // flag, level, and above, tick, click, ends, wheel, right click, hovers
    {&script_running, 1, false, interpreter_tick, nullptr, false, nullptr, cancel_ignored, false},
    {&text_printing, 1, false, reveal_step_shown, reveal_click, true, nullptr, cancel_ignored, false},
    {&transition_running, 1, false, transition_step_shown, nullptr, false, nullptr, cancel_ignored, false},
    {&message_waiting, 1, false, message_buttons_step, message_click, true, backlog_opens, cancel_opens_menu, true},
    {&choice_waiting, 1, false, choice_step, choice_click, true, backlog_opens, cancel_opens_menu, true},
    // Ctrl held and the auto mode: a page goes on by itself.
    {&ctrl_skip, 1, false, ctrl_skip_step, nullptr, false, nullptr, cancel_none, false},
    {&auto_mode, 1, false, auto_page_step, nullptr, false, nullptr, cancel_none, false},
    {&save_screen_open, 1, false, slot_hover, save_click, false, nullptr, cancel_closes_menu, true},
    {&load_screen_open, 1, false, slot_hover, load_click, false, nullptr, cancel_closes_menu, true},
    {&title_screen_open, 1, false, title_step, title_click, true, nullptr, cancel_ignored, true},
    {&map_select_open, 1, false, map_step, map_click, true, nullptr, cancel_ignored, true},
    {&backlog_open, 1, false, message_buttons_step, on_backlog_click, true, backlog_wheel, cancel_ignored, true},
    {&menu_level, 1, false, system_menu_step, system_menu_click_uncovered, true, nullptr, cancel_closes_menu, true},
    {&menu_level, 2, true, config_step, config_click_uncovered, true, nullptr, cancel_closes_menu, true},
    {&scene_view_open, 1, false, nullptr, nullptr, false, nullptr, cancel_closes_menu, false},
};
// Taken from the array itself, so an added row is reached by the loops in the other files without
// further change.
const int mode_row_count = sizeof mode_rows / sizeof mode_rows[0];
