// Save files: writing the current game into a slot's file and reading it
// back.
#include "persist/savefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/decimal.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "persist/save_check.h"
#include "platform/platform.h"
#include "script/script.h"
#include "text/choice.h"
#include "text/message.h"

// Turns the running game into one line of comma-ended fields and back. save_game stamps the time,
// formats the text, scrambles it and replaces the slot's file; load_game unscrambles the file, has
// save_text_whole check it, and only then lets load_save_text write into the live game. The field
// readers share save_cursor, which moves on by one field a call, so writing and reading must
// follow the same order. save_layout in save_check.cpp describes that order a third time and has
// to change with it.
char save_time_stamp[save_time_stamp_size];
char restored_page_text[restored_page_text_size];
// No byte of a save text is one of these: bytes 0xFD-0xFF are no part of
// any CP932 text, and a text field escapes them.
const uint8_t save_key[save_key_size] = {0xFD, 0xFE, 0xFF, 0xFE, 0xFD};
// load_save_text sets both before any field is read. They point into the caller's text, which has
// to outlive the reading.
const char* save_cursor;
const char* save_text_end;

namespace {

// Digits of a number beyond this are not converted, though the cursor still passes the whole
// field.
constexpr size_t int_field_limit = 255;

// A comma would end the field early, and a byte from 0xFD up could equal its key byte and scramble
// to zero, which would end the text. Flipped by 0x40, none of these bytes needs an escape again:
// ',' becomes 'l' and 0xFD becomes 0xBD.
bool needs_escape(uint8_t b) { return b == ',' || b == text_escape || b >= 0xFD; }

void put(char* text, size_t* length, char c) {
  // Stopping at the limit leaves room for the final zero in a buffer of save_text_limit + 1 bytes.
  if (*length < save_text_limit) text[(*length)++] = c;
}

// The end of the field at save_cursor: its ',' or null.
const char* field_end() {
  return static_cast<const char*>(std::memchr(save_cursor, ',', static_cast<size_t>(save_text_end - save_cursor)));
}

}  // namespace

// Saving and loading both walk this table, so its order is the file format: moving an entry would
// make existing saves load into the wrong fields. current_bgm is written separately, after the
// choices, and message_frame_shown is not saved.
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

void put_int_field(char* text, size_t* length, int32_t value) {
  // The longest number, -2147483648 with its comma, takes 12 characters and the terminator.
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d,", value);
  for (int i = 0; i < n; ++i) put(text, length, digits[i]);
}

// The text "a,b" comes out as a, 0x1B, l, b and the closing comma, which is the only bare comma in
// the field.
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

void make_time_stamp() {
  LocalTime now;
  plat_local_time(&now);
  // The remainder holds each part to two digits, so the stamp is 12 characters and fills its array
  // exactly with the terminator: 7 March, 9:05 gives "03/07(09:05)".
  const auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
  std::snprintf(save_time_stamp, sizeof save_time_stamp, "%02u/%02u(%02u:%02u)", two(now.month), two(now.day),
                two(now.hour), two(now.minute));
}

void save_scramble(char* text) {
  // XOR with the same key byte undoes itself, so one function serves both ways. The key byte
  // depends on the position, so the text has to be processed from its first byte.
  for (size_t i = 0; text[i] != 0; ++i) text[i] = static_cast<char>(text[i] ^ save_key[i % save_key_size]);
}

void slot_file_name(int slot, char name[slot_file_name_size]) {
  // Slot 3 gives "SAVE03.kvo"; the remainder keeps numbers from 100 up within two digits.
  std::snprintf(name, slot_file_name_size, "SAVE%02d.kvo", slot % 100);
}

size_t format_save_text(char* text) {
  size_t n = 0;
  put_text_field(text, &n, save_time_stamp);
  // A complete save needs one of these two states. In any other the field is left out and all
  // later ones move up by one place.
  if (resume_state == resume_page || resume_state == resume_choices) put_int_field(text, &n, resume_state);
  for (const SavedSceneField& field : saved_scene_fields) put_int_field(text, &n, scene_state.*field.member);
  put_int_field(text, &n, map_select_value);
  put_text_field(text, &n, script_file_name);
  put_int_field(text, &n, static_cast<int32_t>(script_cursor));
  put_text_field(text, &n, page_text);
  put_int_field(text, &n, choice_count);
  for (const char* choice : choice_texts) put_text_field(text, &n, choice);
  put_int_field(text, &n, scene_state.current_bgm);
  for (int i = 0; i < saved_flag_count; ++i) put_int_field(text, &n, game_flags[i]);
  // The end mark has no comma after it, and save_text_whole wants it to be the very last thing in
  // the text.
  for (const char* c = "file_end"; *c != 0; ++c) put(text, &n, *c);
  text[n] = 0;
  return n;
}

int save_game(int slot) {
  make_time_stamp();
  static char text[save_text_limit + 1];
  const size_t length = format_save_text(text);
  save_scramble(text);
  char name[slot_file_name_size];
  slot_file_name(slot, name);
  // The length from before the scrambling still holds, as scrambling changes bytes but not their
  // number.
  return plat_file_replace(name, text, length);
}

int read_int_field(int32_t* value) {
  const char* end = field_end();
  if (!end) return 0;
  char digits[int_field_limit + 1];
  // The field is copied out because decimal_value gets a terminated string, and the field ends in
  // a comma.
  const size_t n = std::min(static_cast<size_t>(end - save_cursor), int_field_limit);
  std::memcpy(digits, save_cursor, n);
  digits[n] = 0;
  *value = decimal_value(digits);
  save_cursor = end + 1;
  return 1;
}

int read_text_field(char* destination, size_t size, bool* fits) {
  const char* end = field_end();
  if (!end) return 0;
  size_t n = 0;
  *fits = true;
  for (const char* p = save_cursor; p < end; ++p) {
    char c = *p;
    // An escape byte with nothing after it in the field stands for itself, the same rule
    // text_length uses in the check.
    if (static_cast<uint8_t>(c) == text_escape && p + 1 < end) c = static_cast<char>(*++p ^ escape_flip);
    // One byte is kept back for the terminator. The loop goes on when the destination is full, so
    // the cursor still ends up behind the field's comma.
    if (n + 1 < size) destination[n++] = c;
    else *fits = false;
  }
  destination[n] = 0;
  save_cursor = end + 1;
  return 1;
}

void load_save_text(const char* text, size_t size) {
  save_cursor = text;
  save_text_end = text + size;
  // The time stamp is only skipped, as the game has no use for it once loaded.
  const char* first = field_end();
  if (!first) return;
  save_cursor = first + 1;
  int32_t value;
  if (!read_int_field(&value)) return;
  resume_state = value == resume_page ? resume_page : resume_choices;
  bool more = true;
  // Once a field is missing, the short circuit stops further reads and the remaining members keep
  // their values.
  for (const SavedSceneField& field : saved_scene_fields) more = more && read_int_field(&(scene_state.*field.member));
  if (more && read_int_field(&value)) map_select_value = value;
  else more = false;
  // Runs even when the data ended early, because some scene fields may already have changed and
  // the layers have to follow them.
  reload_layers();
  if (!more) return;

  char name[script_file_name_size];
  bool fits;
  if (!read_text_field(name, sizeof name, &fits)) return;
  bounded_copy(script_file_name, script_file_name_size, name);
  if (fits) {
    load_script(script_file_name);
  } else {
    // A name longer than the field names no file of the game.
    script_buffer[0] = 0;
    script_cursor = 0;
  }
  if (!read_int_field(&value)) return;
  const size_t length = std::strlen(reinterpret_cast<const char*>(script_buffer));
  // The script has to be loaded first, since its length is the upper bound. With a script of 3,000
  // bytes, a saved 5,000 becomes 3,000 and a negative position 0.
  script_cursor = std::min(static_cast<size_t>(std::max(value, 0)), length);

  if (!read_text_field(restored_page_text, sizeof restored_page_text, &fits)) return;
  restore_page(restored_page_text);
  if (!read_int_field(&value)) return;
  choice_count = value;
  for (char* choice : choice_texts)
    if (!read_text_field(choice, choice_text_size, &fits)) return;
  if (!read_int_field(&scene_state.current_bgm)) return;
  for (int i = 0; i < saved_flag_count; ++i)
    if (!read_int_field(&game_flags[i])) return;
}

int load_game(int slot) {
  char name[slot_file_name_size];
  slot_file_name(slot, name);
  const int file = plat_file_open(name, file_read);
  if (file < 0) return 0;
  static char text[save_text_limit + 1];
  const size_t size = plat_file_read(file, text, save_text_limit);
  plat_file_close(file);
  // At most save_text_limit bytes were read, so this zero stays inside the buffer.
  text[size] = 0;
  save_scramble(text);
  const size_t length = std::strlen(text);
  // A zero byte in the unscrambled data makes the length fall short of the size. Both tests come
  // before load_save_text, so a refused file leaves the game as it was.
  if (length != size || !save_text_whole(text, length)) return 0;
  load_save_text(text, length);
  return 1;
}
