// The system menu over a waiting page or waiting choices: opened, and closed
// back to what waited (or to the title, under the title's load screen); the
// clicks on a waiting page or waiting choices, with the menu or the backlog
// that they open.
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"
#include "text/waiting.h"

void close_menu() {
  if (resume_state != resume_title) release_menu_pictures();
  if (resume_state == resume_page || resume_state == resume_choices) {
    return_to_waiting(resume_state);
    scene_state.message_frame_shown = 1;
    compose_scene();
  } else if (resume_state == resume_title) {
    clear_overlay_modes();
    show_title_buttons();
  }
  text_channels[0].x = text_channels[0].home_x;
  text_channels[0].y = text_channels[0].home_y;
  copy_surface(screen_surface, saved_surface);
}

void open_menu_over_wait() {
  const int resume = message_waiting == 1 ? resume_page : choice_waiting == 1 ? resume_choices : resume_none;
  if (resume == resume_none) return;
  copy_surface(saved_surface, screen_surface);
  open_system_menu();
  resume_state = resume;
}

void open_menu_from_button() {
  menu_opened_by_button = 1;
  open_menu_over_wait();
}

namespace {

void take(int result) {
  if (result == click_opens_menu) open_menu_from_button();
  else if (result == click_opens_backlog) open_backlog();
}

}  // namespace

void message_click() { take(on_message_click()); }

void choice_click() { take(on_choice_click()); }
