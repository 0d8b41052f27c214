// F5 of a game started with --start or --dev: the loaded script file read
// again from disk, played on from the last label it passed.
#include "core/bounded.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "persist/rollback_ring.h"
#include "screens/rollback.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/choice.h"
#include "text/message.h"

int reload_script() {
  if (!game_waits_uncovered()) return 0;
  char label[label_size];
  bounded_copy(label, sizeof label, last_label);
  char name[script_file_name_size];
  bounded_copy(name, sizeof name, script_file_name);
  // The waiting page or choices let go as a jump leaves them.
  end_skips_and_auto_mode();
  reset_choices();
  clear_hit_regions();
  // The moments kept lie at places of the file as it was.
  clear_rollback();
  set_and_load_script(name);
  const long position = label[0] != 0 ? find_label(label) : -1;
  if (position >= 0) {
    script_cursor = static_cast<size_t>(position);
    bounded_copy(last_label, sizeof last_label, label);
  }
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
  return 1;
}
