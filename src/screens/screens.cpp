// The screens' shared state, and the screens still to come.
#include "screens/screens.h"

#include "script/script.h"

int menu_opened_by_button;

void reset_screen_state() {
  release_menu_pictures();
  resume_state = 0;
  map_select_value = 0;
  menu_opened_by_button = 0;
}

void show_title_buttons() {}
void release_title_pictures() {}
void title_hover() {}
void title_click() {}
void map_hover() {}
void map_click() {}

void cmd_title_check() {}
void cmd_map_select() { map_select_value = read_int_arg(); }
