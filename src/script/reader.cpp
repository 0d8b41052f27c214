// The readers and skips that command handlers use: integer arguments,
// labels, comments, label lines and the branch skips.
#include "core/decimal.h"
#include "core/texts.h"
#include "script/script.h"

namespace {

void braces_box() { plat_message_box(0, text_braces_unbalanced, caption_error_latin, box_ok); }

}  // namespace

int skip_comment() {
  const size_t c = script_cursor;
  if (script_buffer[c + 1] != '#' && byte_before(c) != '#') return 0;
  size_t p = c;
  while (script_buffer[p] != 0 && script_buffer[p] != '\r') ++p;
  script_cursor = script_buffer[p] == '\r' ? p + 1 : p;
  return 1;
}

void read_word(char* buffer, size_t size) {
  size_t length = 0;
  while (script_buffer[script_cursor] > 0x20) {
    const uint8_t b = script_buffer[script_cursor++];
    if (b != ';' && length < size - 1) buffer[length++] = static_cast<char>(b);
  }
  buffer[length] = 0;
}

int read_int_arg() {
  while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] <= 0x20) ++script_cursor;
  char token[int_token_size];
  read_word(token, sizeof token);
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
    const bool plain = byte_before(p) < 0x80;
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
  const uint8_t before = byte_before(script_cursor);
  if (before != '\r' && before != '\n') {
    ++script_cursor;  // a '*' inside a line is layout
    return;
  }
  size_t p = script_cursor;
  while (script_buffer[p] != 0 && script_buffer[p] != ':') ++p;
  script_cursor = script_buffer[p] == ':' ? p + 1 : p;
}
