// Game flags, conditional branches and labels.
#include <cstdio>
#include <cstring>

#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "script/script.h"
#include "shell/shell.h"
#include "shell/texts.h"
#include "text/choice.h"

int32_t game_flags[game_flag_count];

namespace {

// Indexes outside the table read as 0 and are not written.
int32_t flag_value(int i) { return i >= 0 && i < game_flag_count ? game_flags[i] : 0; }

void set_flag(int i, int32_t v) {
  if (i >= 0 && i < game_flag_count) game_flags[i] = v;
}

// Position behind the first label line that carries target, or -1.
long find_label(const char* target) {
  const size_t target_length = std::strlen(target);
  for (size_t p = 0; p < script_buffer_size && script_buffer[p] != 0; ++p) {
    if (script_buffer[p] != '*') continue;
    const uint8_t before = byte_before(p);
    if (before != '\r' && before != '\n') continue;
    size_t q = p;
    while (script_buffer[q] != 0 && script_buffer[q] != ':') ++q;
    if (script_buffer[q] != ':') return -1;
    if (q - p + 1 == target_length && std::memcmp(script_buffer + p, target, target_length) == 0)
      return static_cast<long>(q + 1);
  }
  return -1;
}

void missing_label_box(const char* target) {
  char text[label_size + 64];
  std::snprintf(text, sizeof text, text_label_missing, target);
  plat_message_box(main_window, text, caption_error_latin, box_ok);
}

}  // namespace

void cmd_flag_init() {
  script_running = 1;
  text_printing = message_waiting = transition_running = choice_waiting = 0;
  menu_level = backlog_open = title_screen_open = 0;
  skip_mode = scene_view_open = save_screen_open = load_screen_open = effects_off = timer_waiting = 0;
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
}

void cmd_flag_copy() {
  const int i = read_int_arg();
  const int v = read_int_arg();
  set_flag(i, v);
}

void cmd_flag_count() {
  const int i = read_int_arg();
  const int v = read_int_arg();
  set_flag(i, static_cast<int32_t>(static_cast<uint32_t>(flag_value(i)) + static_cast<uint32_t>(v)));
}

void cmd_flag_check_even() {
  const int i = read_int_arg();
  const int v = read_int_arg();
  if (flag_value(i) != v) skip_to_branch();
}

void cmd_flag_check_big() {
  const int i = read_int_arg();
  const int v = read_int_arg();
  if (!(flag_value(i) >= v)) skip_to_branch();
}

void cmd_label_jump() {
  char label[label_size];
  if (read_label(label)) jump_to_label(label);
}

void jump_to_label(const char* target) {
  const long position = find_label(target);
  if (position < 0) {
    missing_label_box(target);
    return;
  }
  script_cursor = static_cast<size_t>(position);
}

void scenario_back_jump() {
  const long position = find_label("*SCR_BACK:");
  if (position < 0) {
    missing_label_box("*SCR_BACK:");
    return;
  }
  script_cursor = static_cast<size_t>(position);
  clear_choice_texts();
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
}
