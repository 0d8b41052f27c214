// Labels and LABEL_JUMP.
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/texts.h"
#include "script/script.h"

// Finds a jump's target by scanning the loaded script from its start, then moves script_cursor
// behind it and records it in last_label.
char last_label[label_size];

long find_label(const char* target) {
  const size_t target_length = std::strlen(target);
  for (size_t p = 0; p < script_buffer_size && script_buffer[p] != 0; ++p) {
    if (script_buffer[p] != '*') continue;
    // A '*' on the script's very first byte has 0 before it, so it never counts as a label.
    const uint8_t before = byte_before(p);
    if (before != '\r' && before != '\n') continue;
    size_t q = p;
    while (script_buffer[q] != 0 && script_buffer[q] != ':') ++q;
    // No ':' is left in the text, so no later label could match either.
    if (script_buffer[q] != ':') return -1;
    // Both lengths count the '*' and the ':', so "*A:" gives 3.
    if (q - p + 1 == target_length && std::memcmp(script_buffer + p, target, target_length) == 0)
      return static_cast<long>(q + 1);
  }
  return -1;
}

namespace {

void missing_label_box(const char* target) {
  char text[label_size + 64];
  std::snprintf(text, sizeof text, text_label_missing, target);
  plat_message_box(main_window, text, caption_error_latin, box_ok);
}

}  // namespace

int jump_to_label(const char* target) {
  const long position = find_label(target);
  if (position < 0) {
    missing_label_box(target);
    return 0;
  }
  script_cursor = static_cast<size_t>(position);
  bounded_copy(last_label, sizeof last_label, target);
  return 1;
}

void cmd_label_jump(const Args&) {
  char label[label_size];
  // When the label is missing, the script goes on behind the argument, where read_label left the
  // cursor.
  if (read_label(label)) jump_to_label(label);
}
