// Right click and Esc: the back jump while choices wait, and the opening and
// closing of the system menu over a waiting page or waiting choices.
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// Every mode the menu and its screens may have set, back to 0.
void clear_menu_modes() {
  scene_view_open = save_screen_open = load_screen_open = 0;
  script_running = text_printing = transition_running = menu_level = 0;
  choice_waiting = title_screen_open = backlog_open = map_select_open = 0;
}

void close_menu() {
  if (resume_state != 3) release_menu_pictures();
  if (resume_state == 1) {
    clear_menu_modes();
    message_waiting = 1;
    scene_state.message_frame_shown = 1;
    compose_scene();
  } else if (resume_state == 2) {
    clear_menu_modes();
    message_waiting = 0;
    choice_waiting = 1;
    clear_hit_regions();
    choice_layout(choice_count);
    scene_state.message_frame_shown = 1;
    compose_scene();
  } else if (resume_state == 3) {
    menu_level = scene_view_open = save_screen_open = load_screen_open = 0;
    show_title_buttons();
  }
  text_channels[0].x = text_channels[0].home_x;
  text_channels[0].y = text_channels[0].home_y;
  copy_surface(screen_surface, saved_surface);
}

}  // namespace

void cancel_input() {
  if (menu_opened_by_button == 0 && choice_waiting == 1) scenario_back_jump();
  if (title_screen_open == 1 || transition_running == 1 || script_running == 1 || text_printing == 1 ||
      backlog_open == 1 || map_select_open == 1)
    return;
  if (menu_level >= 1 || scene_view_open == 1 || save_screen_open == 1 || load_screen_open == 1) {
    close_menu();
    return;
  }
  if (message_waiting == 1) {
    copy_surface(saved_surface, screen_surface);
    open_system_menu();
    resume_state = 1;
  }
  if (choice_waiting == 1) {
    copy_surface(saved_surface, screen_surface);
    open_system_menu();
    resume_state = 2;
  }
}

void open_menu_from_button() {
  menu_opened_by_button = 1;
  cancel_input();
}
