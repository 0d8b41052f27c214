// The moments the interpreter's steps leave for rollback.
#include "commands/commands.h"
#include "core/state.h"
#include "persist/rollback_ring.h"
#include "text/message.h"

void keep_rollback_moment(unsigned pages_before) {
  if (title_screen_open == 1) clear_rollback();
  else if (pages_ended != pages_before) take_rollback_snapshot(resume_page);
  else if (choice_waiting == 1) take_rollback_snapshot(resume_choices);
}
