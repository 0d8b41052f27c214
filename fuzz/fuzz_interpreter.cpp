// Arbitrary bytes as a script, stepped by the interpreter on the headless
// backend. Every step must consume a byte or change a mode, except at the
// terminating zero and at a jump that lands where it began.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "core/state.h"
#include "engine_setup.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"

namespace {

// A command moves past its '#' and name; only a jump (to a label, or into a
// new script) can bring the cursor back to where the step began.
bool is_command_at(size_t p) { return script_buffer[p] == '#' && script_buffer[p + 1] != '#' && byte_before(p) != '#'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_engine_in_scratch_folder();
  (void)ready;
  InScratchFolder in;
  const size_t n = size < script_text_limit ? size : script_text_limit;
  std::memcpy(script_buffer, data, n);
  script_buffer[n] = 0;
  script_cursor = 0;
  reset_engine_state();
  for (int step = 0; step < 5000; ++step) {
    const size_t before = script_cursor;
    if (script_buffer[before] == 0) break;
    int modes_before[mode_flag_count];
    for (int i = 0; i < mode_flag_count; ++i) modes_before[i] = *mode_flags[i].flag;
    const bool jump = is_command_at(before);
    interpreter_step();
    if (script_cursor >= script_buffer_size) __builtin_trap();
    bool changed = script_cursor != before;
    for (int i = 0; i < mode_flag_count; ++i) changed = changed || *mode_flags[i].flag != modes_before[i];
    if (!changed && !jump) __builtin_trap();
    reset_modes_for_start_up();
  }
  return 0;
}
