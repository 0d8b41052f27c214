// The screens' shared state.
#include "screens/screens.h"

#include "core/state.h"
#include "screens/preferences_screen.h"

// Holds the menu button's mark and resets what the screens share.
int menu_opened_by_button;

void reset_screen_state() {
  release_menu_pictures();
  resume_state = 0;
  map_select_value = 0;
  menu_opened_by_button = 0;
  // A process that plays again from the start has the screen closed (the
  // window's picture is the game's to draw anew).
  preferences_open = 0;
  preferences_focus = 0;
}
