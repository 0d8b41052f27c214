// Start-up and shut-down.
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/state.h"
#include "display/display.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "persist/preferences_file.h"
#include "persist/rollback_ring.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/backlog_store.h"
#include "text/choice.h"
#include "text/message.h"
#include "text/notices.h"
#include "text/read_pages.h"

// Takes the engine from process start to its first frame and down again. An optional start point,
// parsed beforehand, picks the script and label; the first stage of start-up loads that script,
// resets the run's state and starts the picture decoding, and the second collects the pictures
// and, for a chosen start point, reads the settings and jumps to the label. The start point must
// be set before the first stage, which reads the script name.
char start_script[script_file_name_size] = "s_00.kvo";
char start_label[label_size];

int dev_mode;

namespace {

bool begun_elsewhere;

}  // namespace

// "s_01:*A:" splits at its first colon into stem "s_01" and label "*A:", the shortest label taken.
// Every check comes before the first write, so a refused form leaves the earlier start point
// whole.
int set_start_point(const char* start) {
  const char* colon = std::strchr(start, ':');
  const size_t name_length = colon ? static_cast<size_t>(colon - start) : std::strlen(start);
  const bool has_suffix = name_length >= 4 && std::strncmp(start + name_length - 4, ".kvo", 4) == 0;
  // ".kvo" alone leaves a stem of 0 and is refused.
  const size_t stem = has_suffix ? name_length - 4 : name_length;
  if (stem == 0 || stem > file_jump_name_limit) return 0;
  const char* label = colon ? colon + 1 : "";
  const size_t label_length = std::strlen(label);
  if (colon && (label_length < 3 || label_length > label_size - 2 || label[0] != '*' || label[label_length - 1] != ':'))
    return 0;
  std::snprintf(start_script, sizeof start_script, "%.*s.kvo", static_cast<int>(stem), start);
  // Without a colon this empties the label, and finish_start_up then makes no jump.
  std::snprintf(start_label, sizeof start_label, "%s", label);
  begun_elsewhere = true;
  return 1;
}

int reload_enabled() { return dev_mode || begun_elsewhere ? 1 : 0; }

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
  set_and_load_script(start_script);
  reset_engine_state();
  // Must follow the reset, which forgets the read pages.
  load_read_pages();
  load_preferences();
  start_loading_system_pictures();
}

// Nothing between begin_start_up and this reads the pictures, the staging
// buffer they go through or archive 10: they are decoded meanwhile, while
// the window comes up.
void finish_start_up() {
  load_system_pictures();
  if (!begun_elsewhere) return;
  read_system_data();
  apply_settings();
  if (start_label[0] != 0) jump_to_label(start_label);
}

// Leaves the start point alone, so one set before start-up outlives the reset in begin_start_up.
void reset_engine_state() {
  reset_text_state();
  forget_read_pages();
  reset_backlog();
  clear_rollback();
  reset_choices();
  reset_modes_for_start_up();
  reset_transition_state();
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
  reset_screen_state();
  reset_notices();
  surface_forget_copies();
}

// Runs while the window is being destroyed, before window_proc posts the quit that ends the
// message loop.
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
