// The fields of a save text: the key it is scrambled with, the scene
// fields by name, and the writers and readers of one field.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/decimal.h"
#include "persist/savefile.h"

// No byte of a save text is one of these: bytes 0xFD-0xFF are no part of
// any CP932 text, and a text field escapes them.
const uint8_t save_key[save_key_size] = {0xFD, 0xFE, 0xFF, 0xFE, 0xFD};
// The shared state of the field readers. Both pointers must be set before the first read, as
// load_save_text and save_text_script_name do; the readers then move only save_cursor, which stays
// at or before save_text_end.
const char* save_cursor;
const char* save_text_end;

namespace {

constexpr size_t int_field_limit = 255;

// A plain ',' would end the field early, a plain text_escape would be taken for the start of a
// pair, and a byte equal to its key byte would scramble to zero and end the text there. A ','
// (0x2C) goes out as 0x1B 0x6C.
bool needs_escape(uint8_t b) { return b == ',' || b == text_escape || b >= 0xFD; }

// Dropping what does not fit keeps *length at save_text_limit or below, so the closing zero still
// has its place in a buffer of save_text_limit + 1 bytes.
void put(char* text, size_t* length, char c) {
  if (*length < save_text_limit) text[(*length)++] = c;
}

}  // namespace

// Writer and loader both walk this table, so its order is the file's: moving a row would put the
// values of existing saves into the wrong members.
const SavedSceneField saved_scene_fields[saved_scene_field_count] = {
    {"scene_reserved_2", &SceneState::scene_reserved_2},
    {"event_archive", &SceneState::event_archive},
    {"event_key", &SceneState::event_key},
    {"back_key", &SceneState::back_key},
    {"char1_archive", &SceneState::char1_archive},
    {"char1_key", &SceneState::char1_key},
    {"char1_x", &SceneState::char1_x},
    {"char1_y", &SceneState::char1_y},
    {"char2_archive", &SceneState::char2_archive},
    {"char2_key", &SceneState::char2_key},
    {"char2_x", &SceneState::char2_x},
    {"char2_y", &SceneState::char2_y},
    {"scene_reserved_1", &SceneState::scene_reserved_1},
    {"day_key", &SceneState::day_key},
    {"filter_mode", &SceneState::filter_mode},
    {"filter_blue", &SceneState::filter_blue},
    {"filter_green", &SceneState::filter_green},
    {"filter_red", &SceneState::filter_red},
    {"filter_strength", &SceneState::filter_strength},
};

const char* save_field_end() {
  return static_cast<const char*>(std::memchr(save_cursor, ',', static_cast<size_t>(save_text_end - save_cursor)));
}

// The longest value, "-2147483648,", takes 12 characters and a zero, which fits digits.
void put_int_field(char* text, size_t* length, int32_t value) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d,", value);
  for (int i = 0; i < n; ++i) put(text, length, digits[i]);
}

void put_text_field(char* text, size_t* length, const char* value) {
  for (; *value != 0; ++value) {
    const uint8_t b = static_cast<uint8_t>(*value);
    if (needs_escape(b)) {
      put(text, length, static_cast<char>(text_escape));
      put(text, length, static_cast<char>(b ^ escape_flip));
    } else {
      put(text, length, *value);
    }
  }
  put(text, length, ',');
}

// XOR with the same key undoes itself, so one function serves both ways. The key's place follows
// the index, so text must be the start of the whole save, not a part of it.
void save_scramble(char* text) {
  for (size_t i = 0; text[i] != 0; ++i) text[i] = static_cast<char>(text[i] ^ save_key[i % save_key_size]);
}

int read_int_field(int32_t* value) {
  const char* end = save_field_end();
  if (!end) return 0;
  char digits[int_field_limit + 1];
  const size_t n = std::min(static_cast<size_t>(end - save_cursor), int_field_limit);
  std::memcpy(digits, save_cursor, n);
  digits[n] = 0;
  *value = decimal_value(digits);
  save_cursor = end + 1;
  return 1;
}

// The size counts unescaped bytes and must be at least 1 for the zero. The loop runs on after the
// destination is full, so that the cursor still passes the whole field.
int read_text_field(char* destination, size_t size, bool* fits) {
  const char* end = save_field_end();
  if (!end) return 0;
  size_t n = 0;
  *fits = true;
  for (const char* p = save_cursor; p < end; ++p) {
    char c = *p;
    // A text_escape that is the last byte before the ',' has no partner and is kept as it is.
    if (static_cast<uint8_t>(c) == text_escape && p + 1 < end) c = static_cast<char>(*++p ^ escape_flip);
    if (n + 1 < size) destination[n++] = c;
    else *fits = false;
  }
  destination[n] = 0;
  save_cursor = end + 1;
  return 1;
}
