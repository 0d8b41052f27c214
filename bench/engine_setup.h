// The engine as start-up leaves it, on the headless backend, for benchmarks.
#pragma once

#include <cstring>

#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"

inline void set_up_engine() {
  static bool ready = false;
  if (ready) return;
  headless_configure(headless_default_config());
  start_up();
  ready = true;
}

// Plays a one-page script over the scene as it stands until the page waits.
inline void play_until_page_waits() {
  reset_engine_state();
  static const char page[] = "A page that waits.#A";
  std::memcpy(script_buffer, page, sizeof page);
  script_cursor = 0;
  scene_state.message_frame_shown = 1;
  compose_scene();
  for (int i = 0; i < 10000 && !message_waiting; ++i) {
    plat_sleep(1);
    frame_tick();
  }
}
