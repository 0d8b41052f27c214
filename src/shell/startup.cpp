// Start-up and shut-down.
#include <cstring>

#include "audio/audio.h"
#include "core/state.h"
#include "display/display.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/backlog_store.h"
#include "text/choice.h"
#include "text/message.h"
#include "text/notices.h"
#include "text/read_pages.h"

void start_up() {
  begin_start_up();
  finish_start_up();
}

void begin_start_up() {
  create_dib_header();
  for (int a = 0; a < archive_count; ++a) read_archive_index(a);
  alloc_permanent_buffers();
  create_surfaces();
  desktop_mode = display_mode_record();
  plat_enum_display_settings(current_display_settings, &desktop_mode);
  set_and_load_script("s_00.kvo");
  reset_engine_state();
  load_read_pages();
  start_loading_system_pictures();
}

// Nothing between begin_start_up and this reads the pictures, the staging
// buffer they go through or archive 10: they are decoded meanwhile, while
// the window comes up.
void finish_start_up() { load_system_pictures(); }

void reset_engine_state() {
  reset_text_state();
  forget_read_pages();
  reset_backlog();
  reset_choices();
  reset_modes_for_start_up();
  reset_transition_state();
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
  reset_screen_state();
  reset_notices();
  surface_forget_copies();
}

void shut_down() {
  finish_warming_pictures();  // no decoding thread outlives the window
  sys_save();
  free_permanent_buffers();
  release_menu_pictures();
  release_dib_header();
  close_music_device();
  plat_file_delete("play.mp3");
  release_music_buffer();
  leave_full_screen();
}
