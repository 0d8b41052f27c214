// Going back a page, and forward again.
#include "screens/rollback.h"

#include "core/state.h"
#include "persist/rollback_ring.h"
#include "persist/savefile.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/backlog_store.h"
#include "text/message.h"

namespace {

// Whether the script of a kept moment can still be read: a moment in a
// script since removed (the game went on by FILE_JUMP elsewhere) is out of
// reach.
bool script_still_there(const char* text, size_t length) {
  char name[script_file_name_size];
  if (!save_text_script_name(text, length, name, sizeof name)) return false;
  const int file = plat_game_file_open(name);
  if (file < 0) return false;
  plat_file_close(file);
  return true;
}

}  // namespace

bool game_waits_uncovered() {
  if (message_waiting != 1 && choice_waiting != 1) return false;
  return !save_screen_open && !load_screen_open && !scene_view_open && !window_hidden;
}

int roll_back() {
  if (!game_waits_uncovered()) return 0;
  const char* text;
  size_t length;
  unsigned backlog_position;
  if (!rollback_snapshot(1, &text, &length, &backlog_position) || !script_still_there(text, length)) return 0;
  drop_newest_rollback_snapshot();
  end_ctrl_skip();
  end_skip();
  if (auto_mode) toggle_auto_mode();
  load_save_text(text, length);
  drop_backlog_lines_after(backlog_position);
  restore_game(resume_page);
  return 1;
}

int roll_forward() {
  if (!game_waits_uncovered() || message_waiting != 1) return 0;
  turn_page();
  return 1;
}

void restart_rollback_here() {
  clear_rollback();
  if (message_waiting == 1) take_rollback_snapshot(resume_page);
  else if (choice_waiting == 1) take_rollback_snapshot(resume_choices);
}
