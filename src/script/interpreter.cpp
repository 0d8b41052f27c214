// The interpreter: one token per step, the command table, readers and skips.
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "graphics/scene.h"
#include "graphics/transition.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/decimal.h"
#include "shell/shell.h"
#include "shell/texts.h"
#include "text/choice.h"
#include "text/message.h"

// Runs the loaded script one token per call: interpreter_step looks at the byte under
// script_cursor and starts a text page, passes over layout, or hands over to a command or a skip.
// run_command looks the name up in this table, and the handler then pulls its arguments through
// the readers. They all move the one cursor, so a handler must read its arguments in script order.
// A failed condition calls skip_to_branch to reach the alternative behind '/'; a '/' met by
// interpreter_step itself ends the branch that ran, and skip_block passes over the alternative.
const CommandEntry command_table[command_count] = {
    {"A", cmd_a},
    {"RA", cmd_ra},
    {"LOAD_BACK_CG", cmd_load_back_cg},
    {"LOAD_CHAR1_CG", cmd_load_char1_cg},
    {"LOAD_CHAR2_CG", cmd_load_char2_cg},
    {"LOAD_EVENT_CG", cmd_load_event_cg},
    {"LOAD_DAY_CG", cmd_load_day_cg},
    {"CG_COPY", cmd_cg_copy},
    {"EFFECT", cmd_effect},
    {"BGM_PLAY", cmd_bgm_play},
    {"BGM_STOP", cmd_bgm_stop},
    {"WAV_PLAY", cmd_wav_play},
    {"FLAG_INIT", cmd_flag_init},
    {"WAIT", cmd_wait},
    {"TITLE_CHECK", cmd_title_check},
    {"SELECT", cmd_select},
    {"FLAG_COPY", cmd_flag_copy},
    {"FLAG_COUNT", cmd_flag_count},
    {"FLAG_CHECK_EVEN", cmd_flag_check_even},
    {"FLAG_CHECK_BIG", cmd_flag_check_big},
    {"LABEL_JUMP", cmd_label_jump},
    {"FILE_JUMP", cmd_file_jump},
    {"DOUBLE_WORD_OUT", cmd_double_word_out},
    {"CHAR_CG_POS_X_MOVE", cmd_char_cg_pos_x_move},
    {"CHAR_CG_POS_Y_MOVE", cmd_char_cg_pos_y_move},
    {"FILTER_MODE", cmd_filter_mode},
    {"MESSAGE_AREA_CHANGE", cmd_message_area_change},
    {"MESSAGE_COLOR_CHANGE", cmd_message_color_change},
    {"MAP_SELECT", cmd_map_select},
    {"SYS_SAVE", sys_save},
    {"SYS_LOAD", sys_load},
    {"WINDOW_FULL", cmd_window_full},
};

namespace {

void braces_box() { plat_message_box(0, text_braces_unbalanced, caption_error_latin, box_ok); }

}  // namespace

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
      // skip_comment leaves the cursor alone when it returns 0, so run_command still finds it on
      // the '#'.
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

int skip_comment() {
  const size_t c = script_cursor;
  // Either '#' of a "##" pair counts, so a cursor on the second one is still in a comment.
  if (script_buffer[c + 1] != '#' && byte_before(c) != '#') return 0;
  size_t p = c;
  while (script_buffer[p] != 0 && script_buffer[p] != '\r') ++p;
  script_cursor = script_buffer[p] == '\r' ? p + 1 : p;
  return 1;
}

void run_command() {
  ++script_cursor;
  char name[command_name_size];
  size_t length = 0;
  // The whole name is consumed even when it is too long, but only 49 bytes are kept. A ';' is
  // dropped, so "WAIT;" finds WAIT.
  while (script_buffer[script_cursor] > 0x20) {
    const uint8_t b = script_buffer[script_cursor++];
    if (b != ';' && length < command_name_size - 1) name[length++] = static_cast<char>(b);
  }
  name[length] = 0;
  for (const CommandEntry& entry : command_table) {
    if (std::strcmp(entry.name, name) == 0) {
      entry.handler();
      return;
    }
  }
  char text[command_name_size + 64];
  std::snprintf(text, sizeof text, text_invalid_command, name);
  plat_message_box(main_window, text, caption_error, box_ok);
}

int read_int_arg() {
  while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] <= 0x20) ++script_cursor;
  char token[int_token_size];
  size_t length = 0;
  // Keeps at most nine characters and consumes the rest, so the next argument starts at the right
  // place.
  while (script_buffer[script_cursor] > 0x20) {
    const uint8_t b = script_buffer[script_cursor++];
    if (b != ';' && length < int_token_size - 1) token[length++] = static_cast<char>(b);
  }
  token[length] = 0;
  // Takes one delimiter along, but never the closing zero, which has to stay under the cursor to
  // stop the script.
  if (script_buffer[script_cursor] != 0) ++script_cursor;
  return decimal_value(token);
}

int read_label(char* buffer) {
  size_t kept = 0;
  size_t p = script_cursor;
  for (;;) {
    const uint8_t b = script_buffer[p];
    if (b == ':') break;
    if (b == 0) {
      script_cursor = p;
      return 0;
    }
    // 256 kept bytes, the ':' and the zero fill label_size (258) exactly; buffer must be that
    // large.
    if (kept >= 256) {
      plat_message_box(0, text_label_too_long, caption_error_latin, box_ok);
      script_cursor = p;
      return 0;
    }
    if (b > 0x20) buffer[kept++] = static_cast<char>(b);
    ++p;
  }
  buffer[kept] = ':';
  buffer[kept + 1] = 0;
  script_cursor = p + 1;
  return 1;
}

void skip_to_branch() {
  int depth = 0;
  size_t p = script_cursor;
  for (; p < script_buffer_size && script_buffer[p] != 0; ++p) {
    const uint8_t b = script_buffer[p];
    // Behind a byte of 0x80 or more this may be the second half of a two-byte character, so it is
    // not taken as a brace or slash.
    const bool plain = byte_before(p) < 0x80;
    // Only a '/' outside nested braces ends the search: from "{a/b} c / d" the cursor lands behind
    // the second slash.
    if (b == '/' && plain && depth == 0) {
      script_cursor = p + 1;
      return;
    }
    if (b == '{' && plain) ++depth;
    if (b == '}' && plain) --depth;
  }
  script_cursor = p;
  braces_box();
}

void skip_block() {
  int depth = 0;
  size_t p = script_cursor;
  for (; p < script_buffer_size && script_buffer[p] != 0; ++p) {
    const uint8_t b = script_buffer[p];
    if (byte_before(p) >= 0x80) continue;
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      // Nested blocks bring depth back to 0 first, so this '}' closes the block the cursor started
      // in.
      if (depth == 0) {
        script_cursor = p + 1;
        return;
      }
      --depth;
    }
  }
  script_cursor = p;
  braces_box();
}

void skip_label_line() {
  // At offset 0 byte_before gives 0, so a '*' opening the script is passed as layout.
  const uint8_t before = byte_before(script_cursor);
  if (before != '\r' && before != '\n') {
    ++script_cursor;  // a '*' inside a line is layout
    return;
  }
  size_t p = script_cursor;
  while (script_buffer[p] != 0 && script_buffer[p] != ':') ++p;
  script_cursor = script_buffer[p] == ':' ? p + 1 : p;
}
