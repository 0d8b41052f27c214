// The engine as start-up leaves it, on the headless backend, for benchmarks.
#pragma once

#include "core/state.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

inline void set_up_engine() {
  static bool ready = false;
  if (ready) return;
  headless_configure(headless_default_config());
  start_up();
  ready = true;
}
