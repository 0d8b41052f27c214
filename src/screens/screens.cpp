// The screens' shared state.
#include "screens/screens.h"

#include "core/state.h"

// Holds the menu button's mark and resets what the screens share.
int menu_opened_by_button;

void reset_screen_state() {
  release_menu_pictures();
  resume_state = 0;
  map_select_value = 0;
  menu_opened_by_button = 0;
}
