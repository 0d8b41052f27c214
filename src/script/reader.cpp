// The readers and skips that command handlers use: the token readers of
// tokens.cpp on the loaded script at script_cursor, with the boxes that
// report a fault in it.
#include <cstring>

#include "core/texts.h"
#include "script/script.h"

namespace {

void braces_box() { plat_message_box(0, text_braces_unbalanced, caption_error_latin, box_ok); }

}  // namespace

int skip_comment() {
  if (!is_comment_at(loaded_script(), script_cursor)) return 0;
  script_cursor = comment_end(loaded_script(), script_cursor);
  return 1;
}

void read_word(char* buffer, size_t size) { script_cursor = copy_word(loaded_script(), script_cursor, buffer, size); }

int read_int_arg() { return read_int_at(loaded_script(), &script_cursor); }

Args read_arguments(const CommandRow& row) {
  Args args{};
  while (args.count < row.kind_count) {
    const int value = read_int_arg();
    args.values[args.count] = value;
    if (arguments_end_after(row.kinds[args.count++], value)) break;
  }
  return args;
}

int read_label(char* buffer) {
  const LabelRead read = read_label_at(loaded_script(), &script_cursor, buffer);
  if (read == LabelRead::too_long) plat_message_box(0, text_label_too_long, caption_error_latin, box_ok);
  return read == LabelRead::label_read ? 1 : 0;
}

void skip_to_branch() {
  bool closed = false;
  script_cursor = branch_end(loaded_script(), script_cursor, &closed);
  if (!closed) braces_box();
}

void skip_block() {
  bool closed = false;
  script_cursor = block_end(loaded_script(), script_cursor, &closed);
  if (!closed) braces_box();
}

void skip_label_line() {
  const size_t start = script_cursor;
  script_cursor = label_line_end(loaded_script(), script_cursor);
  // A label line proper (not a '*' inside a line) ends with its ':'.
  const size_t length = script_cursor - start;
  if (length > 1 && length < label_size && script_buffer[script_cursor - 1] == ':') {
    std::memcpy(last_label, script_buffer + start, length);
    last_label[length] = 0;
  }
}
