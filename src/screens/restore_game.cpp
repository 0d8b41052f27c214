// Back into a loaded game: the screen the load came from is let go, the
// scene and the page or the choices are shown again, the page becomes the
// backlog's newest, and the music plays.
#include "audio/audio.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "persist/savefile.h"
#include "screens/screens.h"
#include "text/backlog_store.h"
#include "text/choice.h"
#include "text/message.h"
#include "text/waiting.h"

void restore_game(int previous_resume_state) {
  if (previous_resume_state == resume_title) release_title_pictures();
  // The load screen's pictures are the menu's, wherever it was opened from.
  release_menu_pictures();
  forget_skip_after_pick();
  scene_state.message_frame_shown = 1;
  compose_scene();
  copy_surface(screen_surface, scene_surface);
  // The loaded page is the newest from here on, drawn from its backlog
  // line as leaving the backlog draws it again, and copied from there.
  take_loaded_page(restored_page_text);
  if (restored_page_text[0] != 0) text_channels[0].read_pos = newest_backlog_line();
  page_on_two_lines = 0;
  // The page or the choices come back as they were shown, and the text log
  // has them again.
  if (resume_state == resume_page) {
    reveal_page_at_once();
    plat_text_log(stored_page_text(restored_page_text), page_log_separator);
  } else {
    plat_text_log(shown_choices_text(), choices_log_separator);
  }
  return_to_waiting(resume_state == resume_page ? resume_page : resume_choices);
  if (scene_state.current_bgm == 0) {
    close_music_device();
  } else {
    requested_bgm = scene_state.current_bgm;
    resume_music();
  }
}
