// Arbitrary bytes as a script, stepped by the interpreter on the headless
// backend. Every step must consume a byte or change a mode, except at the
// terminating zero and at a jump that lands where it began.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine_setup.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/message.h"

namespace {

int* const all_modes[] = {&script_running,  &text_printing,   &message_waiting,  &transition_running,
                          &choice_waiting,  &menu_level,      &backlog_open,     &title_screen_open,
                          &map_select_open, &save_screen_open, &load_screen_open, &scene_view_open,
                          &timer_waiting,   &skip_mode,       &two_line_mode};
constexpr int mode_count = sizeof all_modes / sizeof all_modes[0];

void back_to_the_script() {
  for (int* m : all_modes) *m = 0;
  script_running = 1;
}

// A command moves past its '#' and name; only a jump (to a label, or into a
// new script) can bring the cursor back to where the step began.
bool is_command_at(size_t p) {
  return script_buffer[p] == '#' && script_buffer[p + 1] != '#' && byte_before(p) != '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = set_up_engine_in_empty_folder();
  (void)ready;
  const size_t n = size < script_text_limit ? size : script_text_limit;
  std::memcpy(script_buffer, data, n);
  script_buffer[n] = 0;
  script_cursor = 0;
  back_to_the_script();
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
  for (int step = 0; step < 5000; ++step) {
    const size_t before = script_cursor;
    if (script_buffer[before] == 0) break;
    int modes_before[mode_count];
    for (int i = 0; i < mode_count; ++i) modes_before[i] = *all_modes[i];
    const bool jump = is_command_at(before);
    interpreter_step();
    if (script_cursor >= script_buffer_size) __builtin_trap();
    bool changed = script_cursor != before;
    for (int i = 0; i < mode_count; ++i) changed = changed || *all_modes[i] != modes_before[i];
    if (!changed && !jump) __builtin_trap();
    back_to_the_script();
  }
  return 0;
}
