// The commands whose work spans several subsystems.
#include <cstring>

#include "commands/commands.h"
#include "graphics/scene.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/message.h"

// Back to a fresh story: the modes, every game flag (the settings too) and
// the scene record. The text settings and the pictures on screen stay.
void cmd_flag_init(const Args&) {
  reset_modes_for_flag_init();
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
}

void cmd_wait(const Args& args) { start_wait(args[0]); }

// A page that goes on by itself: it ends as A's does, pauses, then acts as a
// click where the pointer is, unless the page is being skipped.
void cmd_ra(const Args&) {
  end_page();
  plat_sleep(1500);
  if (skip_mode == 0) message_click();
}

void cmd_sys_save(const Args&) { sys_save(); }

void cmd_sys_load(const Args&) {
  read_system_data();
  apply_settings();
}
