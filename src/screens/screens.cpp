// The screens' shared state, and the screens still to come.
#include "screens/screens.h"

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
