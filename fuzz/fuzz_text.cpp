// Arbitrary bytes as script text run through whole frame ticks: pages, two-line
// pages, inline commands, choices, the message buttons, the backlog, the
// system menu and the configuration screen, with clicks, right clicks, Esc
// and pointer moves taken from the input. Nothing may read or write outside
// its buffers, and a pen or read position must stay inside its text.
#include <cstring>

#include "core/state.h"
#include "engine_setup.h"
#include "graphics/scene.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/backlog_store.h"
#include "text/message.h"

namespace {

bool inside(const char* p, const char* buffer, size_t size) { return p >= buffer && p < buffer + size; }

void check_read_positions() {
  const char* const store = &backlog_store[0][0];
  if (!inside(text_channels[0].read_pos, store, sizeof backlog_store)) __builtin_trap();
  if (!inside(text_channels[1].read_pos, page_text, sizeof page_text)) __builtin_trap();
  if (!inside(text_channels[2].read_pos, upper_line_buffer, sizeof upper_line_buffer)) __builtin_trap();
  if (!inside(text_channels[3].read_pos, lower_line_buffer, sizeof lower_line_buffer)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_engine_in_scratch_folder();
  (void)ready;
  InScratchFolder in;
  if (size < 4) return 0;
  // The first bytes choose the text speed, the message frame, which of right
  // click and Esc are used, and two click spots: one over the message
  // window, one over the menu's and the configuration screen's buttons.
  const int speeds[] = {1, 5, 20, 99};
  const int click_x = 20 + data[1] * 3, click_y = 440 + data[2] % 160;
  const int menu_x = 300 + data[1] * 7 % 480, menu_y = 140 + data[2] * 5 % 300;
  const size_t n = size - 3 < script_text_limit ? size - 3 : script_text_limit;
  std::memcpy(script_buffer, data + 3, n);
  script_buffer[n] = 0;
  script_cursor = 0;
  reset_engine_state();
  text_speed = speeds[data[0] & 3];
  scene_state.message_frame_shown = (data[0] >> 2) & 1;
  for (int tick = 0; tick < 3000; ++tick) {
    plat_sleep(1);
    frame_tick();
    check_read_positions();
    if (tick % 97 == 96) handle_mouse_message(msg_left_up, pack_position(click_x, click_y));
    if (tick % 389 == 388 && (data[0] & 8)) handle_mouse_message(msg_right_up, pack_position(click_x, click_y));
    if (tick % 211 == 210 && (data[0] & 16)) handle_key_message(msg_key_up, key_escape);
    if (tick % 53 == 52) handle_mouse_message(msg_mouse_move, pack_position(menu_x, menu_y));
    if (tick % 131 == 130 && (data[0] & 32)) handle_mouse_message(msg_left_up, pack_position(menu_x, menu_y));
    if (script_buffer[script_cursor] == 0 && script_running) break;
  }
  return 0;
}
