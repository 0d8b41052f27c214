// The screens' shared state, and the screens still to come.
#include "screens/screens.h"

#include "script/script.h"

int resume_state;
int map_select_value;
int menu_opened_by_button;

void reset_screen_state() {
  release_menu_pictures();
  resume_state = 0;
  map_select_value = 0;
  menu_opened_by_button = 0;
}

void open_save_screen() {}
void open_load_screen() {}
void slot_hover() {}
void save_click() {}
void load_click() {}
void show_title_buttons() {}
void title_hover() {}
void title_click() {}
void map_hover() {}
void map_click() {}

void cmd_title_check() {}
void cmd_map_select() { map_select_value = read_int_arg(); }
