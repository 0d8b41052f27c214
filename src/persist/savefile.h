// Save files: the twelve slots, each one scrambled line of comma-terminated
// fields (the time stamp, the waiting mode, the scene, the script and its
// position, the page or the choices, the music, game flags 0-200), ended by
// "file_end".
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/scene.h"

constexpr int save_slot_count = 12;
constexpr size_t save_text_limit = 65535;  // bytes a save text may have
constexpr size_t save_time_stamp_size = 13;
constexpr size_t restored_page_text_size = 257;
constexpr size_t slot_file_name_size = 16;
constexpr int saved_flag_count = 201;  // game_flags 0-200
constexpr int save_key_size = 5;
constexpr int save_field_count = 232;

// "MM/DD(hh:mm)" of the last save.
extern char save_time_stamp[save_time_stamp_size];
// The page of a loaded save, shown by the restore and read by channel 0.
extern char restored_page_text[restored_page_text_size];
extern const uint8_t save_key[save_key_size];
// The field readers' place in the text being loaded, and its end.
extern const char* save_cursor;
extern const char* save_text_end;
// The end of the field at save_cursor: its ',' or null.
const char* save_field_end();

// Within a text field, a ',' and the bytes that could collide with the key
// are written as text_escape followed by the byte XOR escape_flip, and
// read back from that form; nothing else is escaped.
constexpr uint8_t text_escape = 0x1B;
constexpr uint8_t escape_flip = 0x40;

// The SceneState fields of a save (fields 3-21), in file order.
struct SavedSceneField {
  const char* name;
  int32_t SceneState::*member;
};
constexpr int saved_scene_field_count = 19;
extern const SavedSceneField saved_scene_fields[saved_scene_field_count];

// Append one field and its ',' to a plain save text of *length bytes
// (save_text_limit at most; what does not fit is left out). A text field
// escapes what needs it.
void put_int_field(char* text, size_t* length, int32_t value);
void put_text_field(char* text, size_t* length, const char* value);

void make_time_stamp();
// Scrambles or unscrambles a zero-terminated text in place.
void save_scramble(char* text);
// "SAVE%02d.kvo".
void slot_file_name(int slot, char name[slot_file_name_size]);

// Where the current game's save text is put together before it goes
// elsewhere (a file, the rollback ring).
extern char save_text_buffer[save_text_limit + 1];
// The plain text of a save of the current game, time stamp included, into
// text (save_text_limit + 1 bytes), as waiting in `resume` (a page or
// choices; any other is left out, as the menu's own wait). Returns its
// length.
size_t format_save_text(char* text, int resume);
// Writes the current game into the slot's file. Returns 1 when the new file
// is in place, 0 when the old one was kept.
int save_game(int slot);
// The same into the file of that name (the quick save's), as waiting in
// `resume`.
int save_game_as(const char* name, int resume);
// Reads the slot's file into the game, the layer pictures and the script.
// Returns 0, changing nothing, when the file cannot be read or holds no
// whole save (save_check.h).
int load_game(int slot);
// The same from the file of that name.
int load_game_from(const char* name);
// The reading of a plain save text: every field found, in order, goes to
// its variable; those after the end of the data keep their values.
void load_save_text(const char* text, size_t size);

// The script file a plain save text plays (its field 23) into name, cut to
// size - 1 bytes. False when the text ends before it.
bool save_text_script_name(const char* text, size_t size, char* name, size_t name_size);

// Read the field at save_cursor and step past its ','. Each returns 0,
// storing nothing, when the data ends before the ','. read_text_field
// keeps at most size - 1 bytes and reports in *fits whether all did.
int read_int_field(int32_t* value);
int read_text_field(char* destination, size_t size, bool* fits);
