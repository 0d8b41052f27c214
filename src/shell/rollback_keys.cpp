// The keys of rollback and the quick slot, none of which the game itself
// reads: PageUp and Backspace back a page (in the backlog, back to the page
// it shows), PageDown on, Q and L the quick save and load. Each acts on its
// release.
#include "screens/quick_save.h"
#include "screens/rollback.h"
#include "shell/shell.h"

bool rollback_key(uintptr_t key, intptr_t modifiers) {
  if (modifiers != 0) return false;
  switch (key) {
    case key_page_up:
    case key_backspace:
      if (!roll_back()) roll_back_to_backlog_page();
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
