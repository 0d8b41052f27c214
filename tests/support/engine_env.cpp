/*
 * Configures and starts the headless engine once per process, then clears its state, hit regions
 * and script buffer on each call.
 */
#include "support/engine_env.h"

#include "core/state.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"

void reset_engine_for_test() {
  static bool ready = false;
  if (!ready) {
    headless_configure(headless_default_config());
    start_up();
    ready = true;
  }
  reset_engine_state();
  clear_hit_regions();
  script_buffer[0] = 0;
  script_cursor = 0;
}
