// The interpreter: one token per step, commands dispatched through the table.
#include <cstdio>

#include "commands/commands.h"
#include "core/texts.h"
#include "script/script.h"
#include "text/message.h"

void interpreter_step() {
  // Read before the token runs, since the step itself may end a page; keep_rollback_moment
  // compares this count with the new one to tell.
  const unsigned pages_before = pages_ended;
  script_token_step();
  keep_rollback_moment(pages_before);
}

void script_token_step() {
  switch (token_at(loaded_script(), script_cursor)) {
    case Token::end:
      return;  // the end of the script: stand still
    case Token::page:
      begin_text_page();
      return;
    case Token::layout:
      ++script_cursor;
      return;
    case Token::comment:
      skip_comment();
      return;
    case Token::command:
      run_command();
      return;
    case Token::label_line:
      skip_label_line();
      return;
    case Token::branch_skip:
      skip_block();
      return;
  }
}

void run_command() {
  ++script_cursor;
  char name[command_name_size];
  read_word(name, sizeof name);
  const int row = find_command(name);
  // The row found by name indexes both command_rows and command_handlers, so the arguments are
  // read by the same row whose handler receives them. A negative row means the name is unknown.
  if (row >= 0) {
    command_handlers[row](read_arguments(command_rows[row]));
    return;
  }
  // No row says what an unknown command takes, so its arguments stay unread.
  char text[command_name_size + 64];
  std::snprintf(text, sizeof text, text_invalid_command, name);
  plat_message_box(main_window, text, caption_error, box_ok);
}
