// System menu, configuration, save and load screens, title and map select.
#include "screens/screens.h"

#include "core/state.h"
#include "script/script.h"

int resume_state;
int map_select_value;
int menu_opened_by_button;

void reset_screen_state() {
  resume_state = 0;
  map_select_value = 0;
  menu_opened_by_button = 0;
}

void cancel_input() {
  if (menu_opened_by_button == 0 && choice_waiting == 1) scenario_back_jump();
  if (title_screen_open == 1 || transition_running == 1 || script_running == 1 || text_printing == 1 ||
      backlog_open == 1 || map_select_open == 1)
    return;
}

void open_menu_from_button() {
  menu_opened_by_button = 1;
  cancel_input();
}

void release_menu_pictures() {}
void system_menu_hover() {}
void system_menu_click() {}
void config_click() {}
void slot_hover() {}
void save_click() {}
void load_click() {}
void title_hover() {}
void title_click() {}
void map_hover() {}
void map_click() {}

void cmd_title_check() {}
void cmd_map_select() { map_select_value = read_int_arg(); }
