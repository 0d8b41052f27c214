// The keys of rollback and the quick slot, none of which the game itself
// reads: PageUp and Backspace back a page, PageDown on, Q and L the quick
// save and load. Each acts on its release.
#include "screens/quick_save.h"
#include "screens/rollback.h"
#include "shell/shell.h"

bool rollback_key(uintptr_t key, intptr_t modifiers) {
  if (modifiers != 0) return false;
  switch (key) {
    case key_page_up:
    case key_backspace:
      roll_back();
      return true;
    case key_page_down:
      roll_forward();
      return true;
    case 'Q':
      quick_save();
      return true;
    case 'L':
      quick_load();
      return true;
    default:
      return false;
  }
}
