// The engine's own start-up on the headless backend, inside a fresh empty
// folder (no archives, no script), for fuzz targets.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/state.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

inline bool set_up_engine_in_empty_folder() {
  char folder[] = "/tmp/velmora-fuzz-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  headless_configure(headless_default_config());
  start_up();
  return true;
}
