// Script files: loading, unscrambling and FILE_JUMP.
#include <cstring>

#include "core/bounded.h"
#include "platform/platform.h"
#include "script/script.h"

uint8_t script_buffer[script_buffer_size];
size_t script_cursor;
char script_file_name[script_file_name_size];

void load_script(const char* file_name) {
  script_cursor = 0;
  last_label[0] = 0;
  size_t read = 0;
  // A name that would lead out of the game's folder opens nothing.
  const int file = plat_game_file_open(file_name);
  if (file >= 0) {
    while (read < script_text_limit) {
      const size_t n = plat_file_read(file, script_buffer + read, script_text_limit - read);
      if (n == 0) break;
      read += n;
    }
    plat_file_close(file);
  }
  script_buffer[read] = 0;
  scramble_text(script_buffer);
  script_cursor = 0;
}

void set_and_load_script(const char* name) {
  bounded_copy(script_file_name, script_file_name_size, name);
  load_script(script_file_name);
}

void cmd_file_jump(const Args&) {
  // A name too long for the file-name field or without its ';' names no
  // file of the game.
  char name[script_file_name_size];
  bool too_long = false;
  const size_t end = file_name_at(loaded_script(), script_cursor, name, file_jump_name_limit + 1, &too_long);
  const bool terminated = loaded_script().at(end) == ';';
  std::strcat(name, ".kvo");
  if (too_long || !terminated) {
    // Treated as a missing file: an empty script.
    bounded_copy(script_file_name, script_file_name_size, name);
    script_buffer[0] = 0;
    script_cursor = 0;
    last_label[0] = 0;
    return;
  }
  set_and_load_script(name);
}
