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

namespace {

// The moment `back` places before the newest restored, the newer ones
// forgotten.
int restore_moment(int back) {
  const char* text;
  size_t length;
  unsigned backlog_position;
  if (!rollback_snapshot(back, &text, &length, &backlog_position) || !script_still_there(text, length)) return 0;
  for (int i = 0; i < back; ++i) drop_newest_rollback_snapshot();
  end_skips_and_auto_mode();
  load_save_text(text, length);
  drop_backlog_lines_after(backlog_position);
  restore_game(resume_page);
  return 1;
}

}  // namespace

int roll_back() {
  if (!game_waits_uncovered()) return 0;
  return restore_moment(1);
}

int roll_back_to_backlog_page() {
  if (backlog_open != 1 || window_hidden) return 0;
  // The page the backlog shows, counted as the backlog counts its pushes.
  const unsigned newer = static_cast<unsigned>(backlog_lines - 1 - backlog_page);
  if (newer > backlog_pushes) return 0;
  const unsigned shown = backlog_pushes - newer;
  // Its own moment is the oldest of those kept at that count: choices that
  // followed it share the count.
  int found = -1;
  const char* text;
  size_t length;
  unsigned position;
  for (int back = 0; rollback_snapshot(back, &text, &length, &position) && position >= shown; ++back)
    if (position == shown) found = back;
  return found < 0 ? 0 : restore_moment(found);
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
