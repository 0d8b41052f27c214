// Save files: writing the current game into a slot's file and reading it
// back.
#include "persist/savefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "persist/save_check.h"
#include "platform/platform.h"
#include "script/script.h"
#include "text/choice.h"
#include "text/message.h"

char save_time_stamp[save_time_stamp_size];
char restored_page_text[restored_page_text_size];
char save_text_buffer[save_text_limit + 1];

void make_time_stamp() {
  LocalTime now;
  plat_local_time(&now);
  // Two digits at most for each part keep the stamp at 12 characters and its zero, the full size
  // of the array: 105 would become 05.
  const auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
  std::snprintf(save_time_stamp, sizeof save_time_stamp, "%02u/%02u(%02u:%02u)", two(now.month), two(now.day),
                two(now.hour), two(now.minute));
}

void slot_file_name(int slot, char name[slot_file_name_size]) {
  std::snprintf(name, slot_file_name_size, "SAVE%02d.kvo", slot % 100);
}

// The order of the calls is the file format: load_save_text reads the fields in the same order,
// and save_text_whole checks them against it. The time stamp is taken as it stands; save_game_as
// renews it first.
size_t format_save_text(char* text, int resume) {
  size_t n = 0;
  put_text_field(text, &n, save_time_stamp);
  if (resume == resume_page || resume == resume_choices) put_int_field(text, &n, resume);
  for (const SavedSceneField& field : saved_scene_fields) put_int_field(text, &n, scene_state.*field.member);
  put_int_field(text, &n, map_select_value);
  put_text_field(text, &n, script_file_name);
  put_int_field(text, &n, static_cast<int32_t>(script_cursor));
  put_text_field(text, &n, page_text);
  put_int_field(text, &n, choice_count);
  for (const char* choice : choice_texts) put_text_field(text, &n, choice);
  put_int_field(text, &n, scene_state.current_bgm);
  for (int i = 0; i < saved_flag_count; ++i) put_int_field(text, &n, game_flags[i]);
  // The mark has no ',' after it. A text that has run up to the limit has no room for it, and
  // save_text_whole then refuses the text.
  for (const char* c = "file_end"; *c != 0 && n < save_text_limit; ++c) text[n++] = *c;
  text[n] = 0;
  return n;
}

int save_game(int slot) {
  char name[slot_file_name_size];
  slot_file_name(slot, name);
  return save_game_as(name, resume_state);
}

int save_game_as(const char* name, int resume) {
  make_time_stamp();
  // The length is taken while the text is plain and still holds afterwards, since scrambling
  // changes bytes but not their number. From the next line on the shared buffer no longer holds
  // plain text.
  const size_t length = format_save_text(save_text_buffer, resume);
  save_scramble(save_text_buffer);
  return plat_file_replace(name, save_text_buffer, length);
}

// Expects unscrambled text and stores each field as it is read, so a text that ends early leaves
// the game partly changed; load_game_from therefore checks the whole text first.
void load_save_text(const char* text, size_t size) {
  save_cursor = text;
  save_text_end = text + size;
  const char* first = save_field_end();
  if (!first) return;
  save_cursor = first + 1;
  int32_t value;
  if (!read_int_field(&value)) return;
  // Every value but resume_page counts as waiting for choices.
  resume_state = value == resume_page ? resume_page : resume_choices;
  bool more = true;
  // Once a field is missing, `more` stays false and the remaining members keep their values.
  for (const SavedSceneField& field : saved_scene_fields) more = more && read_int_field(&(scene_state.*field.member));
  if (more && read_int_field(&value)) map_select_value = value;
  else more = false;
  // Runs even when the fields ended early, so that the layers are reloaded after whatever scene
  // values were taken.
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
  // The script must be in its buffer by now, because its length bounds the saved position. In a
  // script of 1000 bytes, a saved -5 becomes 0 and 5000 becomes 1000; with the buffer emptied
  // above, the position is 0.
  const size_t length = std::strlen(reinterpret_cast<const char*>(script_buffer));
  script_cursor = std::min(static_cast<size_t>(std::max(value, 0)), length);

  if (!read_text_field(restored_page_text, sizeof restored_page_text, &fits)) return;
  restore_page(restored_page_text);
  // The loaded page is the game's page again: a save made next keeps it,
  // not the page that was on screen before the load.
  bounded_copy(page_text, sizeof page_text, restored_page_text);
  if (!read_int_field(&value)) return;
  choice_count = value;
  for (char* choice : choice_texts)
    if (!read_text_field(choice, choice_text_size, &fits)) return;
  if (!read_int_field(&scene_state.current_bgm)) return;
  for (int i = 0; i < saved_flag_count; ++i)
    if (!read_int_field(&game_flags[i])) return;
}

// Uses the same save_cursor and save_text_end as load_save_text, so it must not be called in the
// middle of a load. It changes nothing else of the game, and a name that was cut still returns
// true.
bool save_text_script_name(const char* text, size_t size, char* name, size_t name_size) {
  save_cursor = text;
  save_text_end = text + size;
  const char* first = save_field_end();
  if (!first) return false;
  save_cursor = first + 1;
  // The waiting mode, the scene and the map's value come before it.
  int32_t value;
  // The 2 stands for the waiting mode and the map's value; with the 19 scene fields, 21 numbers
  // are passed over after the time stamp.
  for (int i = 0; i < 2 + saved_scene_field_count; ++i)
    if (!read_int_field(&value)) return false;
  bool fits;
  return read_text_field(name, name_size, &fits);
}

int load_game(int slot) {
  char name[slot_file_name_size];
  slot_file_name(slot, name);
  return load_game_from(name);
}

int load_game_from(const char* name) {
  const int file = plat_file_open(name, file_read);
  if (file < 0) return 0;
  static char text[save_text_limit + 1];
  const size_t size = plat_file_read(file, text, save_text_limit);
  plat_file_close(file);
  text[size] = 0;
  save_scramble(text);
  const size_t length = std::strlen(text);
  // A zero byte in the file, or one that unscrambling yields, makes the length fall short of the
  // size read. Both tests come before load_save_text, so a refused file leaves the game untouched.
  if (length != size || !save_text_whole(text, length)) return 0;
  load_save_text(text, length);
  return 1;
}
