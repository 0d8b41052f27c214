// Arbitrary bytes as the file of slot 1, loaded and restored as the load
// screen does, over the screen the load screen was opened from, then a few
// frame ticks and clicks of the game that follows. The folder holds one
// small script, "A.kvo", for saves that name it. A file that holds no
// whole save is refused and changes nothing; a whole one is loaded. The
// reader also goes through every refused text, where fewer than two fields
// change nothing and more leave exactly one of a page and the choices
// waiting. The settings after the saved flags are never
// touched, the script position stays inside the script and the restored
// texts stay terminated inside their buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "engine_setup.h"
#include "graphics/scene.h"
#include "persist/save_check.h"
#include "persist/savefile.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/backlog_store.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// A page, then two choices, each going on to another page.
constexpr char script_text[] =
    "A page that waits.#A\r\n"
    "{\r\n#SELECT 2\r\nyes\r\nno\r\n/\r\nFirst.#A\r\n/\r\nSecond.#A\r\n}\r\n"
    "The end.#A\r\n";

// Settings a player could have chosen (whole pages, no transitions, audio
// off, a window), then values of no meaning, each its own.
int32_t setting_value(int i) {
  static const int32_t chosen[] = {3, 3, 1, 1};
  return i - 201 < 4 ? chosen[i - 201] : 1000 + 7 * i;
}

void write_file(const char* name, const void* bytes, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(bytes, 1, size, f) != size) std::abort();
  std::fclose(f);
}

bool set_up() {
  start_engine_in_scratch_folder();
  InScratchFolder in;
  uint8_t text[sizeof script_text];
  std::memcpy(text, script_text, sizeof text);
  scramble_text(text);
  write_file("A.kvo", text, sizeof script_text - 1);
  return true;
}

// How many ','s the plain text load_game sees holds: the bytes of the file
// (as many as it reads) unscrambled, up to the first zero on either side.
int comma_count(const uint8_t* data, size_t size) {
  int commas = 0;
  for (size_t i = 0; i < size && i < save_text_limit; ++i) {
    if (data[i] == 0) break;
    const uint8_t plain = data[i] ^ save_key[i % save_key_size];
    if (plain == 0) break;
    if (plain == ',') ++commas;
  }
  return commas;
}

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

bool inside(const char* p, const char* buffer, size_t size) { return p >= buffer && p < buffer + size; }

void check_state() {
  if (script_cursor > std::strlen(reinterpret_cast<const char*>(script_buffer))) __builtin_trap();
  if (!terminated(script_file_name, sizeof script_file_name)) __builtin_trap();
  if (!terminated(restored_page_text, sizeof restored_page_text)) __builtin_trap();
  if (!terminated(page_text, sizeof page_text)) __builtin_trap();
  for (const char* choice : choice_texts)
    if (!terminated(choice, choice_text_size)) __builtin_trap();
  const char* read = text_channels[0].read_pos;
  if (!inside(read, restored_page_text, sizeof restored_page_text) &&
      !inside(read, &backlog_store[0][0], sizeof backlog_store))
    __builtin_trap();
}

void check_settings() {
  for (int i = 201; i < game_flag_count; ++i)
    if (game_flags[i] != setting_value(i)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = set_up();
  (void)ready;
  InScratchFolder in;
  write_file("SAVE01.kvo", data, size);

  reset_engine_state();
  for (int i = 201; i < game_flag_count; ++i) game_flags[i] = setting_value(i);
  // The game the load interrupts: a page of the folder's script waits.
  set_and_load_script("A.kvo");
  for (int tick = 0; tick < 2000 && !message_waiting; ++tick) {
    plat_sleep(1);
    frame_tick();
  }
  if (!message_waiting) __builtin_trap();
  // The load screen opened from the menu over the page, over choices, or
  // from the title.
  const int kept = 1 + static_cast<int>(size % 3);
  resume_state = kept;

  const SceneState scene_before = scene_state;
  const size_t cursor_before = script_cursor;
  const int choices_before = choice_count;
  char name_before[script_file_name_size];
  std::memcpy(name_before, script_file_name, sizeof name_before);
  int32_t flags_before[saved_flag_count];
  std::memcpy(flags_before, game_flags, sizeof flags_before);

  // The text the file holds, as the load reads it.
  static char plain[save_text_limit + 1];
  const size_t read = size < save_text_limit ? size : save_text_limit;
  std::memcpy(plain, data, read);
  plain[read] = 0;
  save_scramble(plain);
  const size_t length = std::strlen(plain);
  if (!load_game(1)) {
    // Refused as no whole save: nothing changed, and a whole one never is.
    if (length == read && save_text_whole(plain, length)) __builtin_trap();
    if (resume_state != kept || script_cursor != cursor_before || choice_count != choices_before) __builtin_trap();
    if (std::memcmp(&scene_state, &scene_before, sizeof scene_state) != 0) __builtin_trap();
    if (std::memcmp(script_file_name, name_before, sizeof name_before) != 0) __builtin_trap();
    if (std::memcmp(game_flags, flags_before, sizeof flags_before) != 0) __builtin_trap();
    // The reader itself stays safe on whatever the file holds.
    load_save_text(plain, length);
  }
  check_state();
  check_settings();
  const int commas = comma_count(data, size);
  if (commas < 2) {
    if (resume_state != kept || script_cursor != cursor_before || choice_count != choices_before) __builtin_trap();
    if (std::memcmp(&scene_state, &scene_before, sizeof scene_state) != 0) __builtin_trap();
    if (std::memcmp(script_file_name, name_before, sizeof name_before) != 0) __builtin_trap();
    if (std::memcmp(game_flags, flags_before, sizeof flags_before) != 0) __builtin_trap();
  } else if (resume_state != 1 && resume_state != 2) {
    __builtin_trap();
  }

  restore_game(kept);
  check_state();
  check_settings();
  if (commas >= 2) {
    if (message_waiting + choice_waiting != 1) __builtin_trap();
    if (message_waiting != (resume_state == 1)) __builtin_trap();
  }

  // The game goes on: a click on the message window, one on the first
  // choice's place, and the ticks between.
  for (int tick = 0; tick < 300; ++tick) {
    if (tick == 5) handle_mouse_message(msg_left_up, pack_position(400, 520));
    if (tick == 150) handle_mouse_message(msg_left_up, pack_position(100, 470));
    plat_sleep(1);
    frame_tick();
    check_state();
  }
  return 0;
}
