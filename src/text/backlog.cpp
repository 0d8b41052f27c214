// Backlog screen: one stored page at a time, in yellow over the scene, paged
// with the back and forward buttons of the message window's column.
#include "text/backlog.h"

#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "text/message.h"
#include "text/waiting.h"

namespace {

enum BacklogButton { button_back = 0, button_forward = 1 };

constexpr Colour backlog_colour = {255, 255, 0};

void pen_home() {
  text_channels[0].x = text_channels[0].home_x;
  text_channels[0].y = text_channels[0].home_y;
}

int last_line() { return last_backlog_line(backlog_origin); }

// Back to the waiting page, drawn again at once in the normal colour, or to
// the waiting choices, whose rows the choice hover draws on the next frames.
void leave_backlog() {
  copy_surface(screen_surface, scene_surface);
  if (backlog_origin != resume_choices) {
    text_channels[0].text_colour = normal_text_colour();
    text_channels[0].read_pos = newest_backlog_line();
    reveal_page_at_once();
    text_channels[0].text_colour = normal_text_colour();
  }
  return_to_waiting(backlog_origin != resume_choices ? resume_page : resume_choices);
}

}  // namespace

void open_backlog() {
  if (message_waiting == 1) show_backlog_page(last_backlog_line(resume_page));
  else if (choice_waiting == 1) show_backlog_page(last_backlog_line(resume_choices));
}

void show_backlog_page(int line) {
  if (line < 0 || line >= backlog_lines) return;  // no such line: nothing to show
  // Opening sets the origin; paging calls this with backlog_open set, so
  // the origin stays as it was.
  if (message_waiting == 1) backlog_origin = resume_page;
  if (choice_waiting == 1) backlog_origin = resume_choices;
  copy_surface(screen_surface, scene_surface);
  text_channels[0].text_colour = backlog_colour;
  text_channels[0].read_pos = backlog_store[line];
  // The line is drawn from the pen's home, where every page end leaves it,
  // with its inline commands run again. The page end inside switches to
  // script_running, which the switch below undoes.
  reveal_page_at_once();
  pen_home();
  backlog_page = line;
  switch_mode(mode_backlog_open);
  text_channels[0].text_colour = normal_text_colour();
}

void on_backlog_click() {
  clear_hit_regions();
  set_message_buttons();
  const int h = hit_test();
  // The message buttons open the backlog even while the frame, and with it
  // the button column, is hidden. The buttons then do nothing here, but a
  // click anywhere else still leaves the backlog, so that the player always
  // has a way back to the page or the choices.
  if (scene_state.message_frame_shown != 1 && h >= 0) return;
  if (h == button_back) {
    if (backlog_page == 0 || backlog_store[backlog_page - 1][0] == 0) return;
    show_backlog_page(backlog_page - 1);
  } else if (h == button_forward) {
    if (backlog_page >= last_line()) return;
    show_backlog_page(backlog_page + 1);
  } else if (h < 0) {
    leave_backlog();
  }
  // The menu and skip buttons do nothing while the backlog is open.
}

void backlog_wheel(int up) {
  if (up) {
    if (backlog_page == 0 || backlog_store[backlog_page - 1][0] == 0) return;
    show_backlog_page(backlog_page - 1);
  } else if (backlog_page >= last_line()) {
    leave_backlog();
  } else {
    show_backlog_page(backlog_page + 1);
  }
}
