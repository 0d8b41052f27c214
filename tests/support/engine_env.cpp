#include "support/engine_env.h"

#include <cstring>

#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/choice.h"
#include "text/message.h"

void reset_engine_for_test() {
  static bool ready = false;
  if (!ready) {
    headless_configure(headless_default_config());
    start_up();
    ready = true;
  }
  switch_mode(mode_script_running);
  save_screen_open = load_screen_open = scene_view_open = 0;
  timer_waiting = skip_mode = effects_off = software_fade = two_line_mode = 0;
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
  clear_choice_texts();
  reset_text_settings();
  clear_hit_regions();
  script_buffer[0] = 0;
  script_cursor = 0;
}
