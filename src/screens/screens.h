// System menu, configuration, save and load screens, title and map select.
#pragma once

extern int resume_state;
extern int map_select_value;
// 1 when the message window's menu button, not a right click or Esc,
// made the last call of cancel_input.
extern int menu_opened_by_button;

// resume_state, the map number and the button mark back to 0.
void reset_screen_state();
// The right-click operation: while choices wait (and the menu button did not
// start it) the scenario back jump; then the system menu opens or closes.
void cancel_input();
// The message window's menu button: cancel_input, marked as the button's.
void open_menu_from_button();
// The jump to "*SCR_BACK:" while choices wait: the choices are dropped and
// the script runs from the label.
void scenario_back_jump();
void release_menu_pictures();
void system_menu_hover();
void system_menu_click();
void config_click();
void slot_hover();
void save_click();
void load_click();
void title_hover();
void title_click();
void map_hover();
void map_click();

void cmd_title_check();
void cmd_map_select();
