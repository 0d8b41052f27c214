// Back into a loaded game: the screen the load came from is let go, the
// scene and the page or the choices are shown again, and the music plays.
#include "audio/audio.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "text/choice.h"
#include "text/message.h"

void restore_game(int previous_resume_state) {
  if (previous_resume_state == 3) release_title_pictures();
  // The load screen's pictures are the menu's, wherever it was opened from.
  release_menu_pictures();
  if (resume_state == 1) {
    scene_state.message_frame_shown = 1;
    compose_scene();
    copy_surface(screen_surface, scene_surface);
    reveal_page_at_once();
    message_waiting = 1;
    choice_waiting = 0;
  } else {
    clear_hit_regions();
    choice_layout(choice_count);
    scene_state.message_frame_shown = 1;
    compose_scene();
    copy_surface(screen_surface, scene_surface);
    message_waiting = 0;
    choice_waiting = 1;
  }
  map_select_open = backlog_open = title_screen_open = menu_level = 0;
  transition_running = text_printing = load_screen_open = save_screen_open = 0;
  scene_view_open = script_running = 0;
  text_channels[0].x = text_channels[0].home_x;
  text_channels[0].y = text_channels[0].home_y;
  if (scene_state.current_bgm == 0) {
    close_music_device();
  } else {
    requested_bgm = scene_state.current_bgm;
    resume_music();
  }
}
