// The interpreter: one token per step, commands dispatched through the table.
#include <cstdio>

#include "commands/commands.h"
#include "core/texts.h"
#include "script/script.h"
#include "text/message.h"

void interpreter_step() {
  const uint8_t b = script_buffer[script_cursor];
  if (b == 0) return;  // the end of the script: stand still
  if (b >= 0x80) {
    begin_text_page();
    return;
  }
  if (is_layout_byte(b)) {
    ++script_cursor;
    return;
  }
  switch (b) {
    case '#':
      if (!skip_comment()) run_command();
      return;
    case '*':
      skip_label_line();
      return;
    case '/':
      skip_block();
      return;
    default:
      begin_text_page();
  }
}

void run_command() {
  ++script_cursor;
  char name[command_name_size];
  read_word(name, sizeof name);
  if (const CommandEntry* entry = find_command(name)) {
    entry->handler();
    return;
  }
  char text[command_name_size + 64];
  std::snprintf(text, sizeof text, text_invalid_command, name);
  plat_message_box(main_window, text, caption_error, box_ok);
}
