// The process: guard, window class and window, the message loop, the
// window procedure.
#include "audio/audio.h"
#include "core/state.h"
#include "core/texts.h"
#include "display/display.h"
#include "graphics/surfaces.h"
#include "screens/preferences_screen.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "text/message.h"

namespace {

const char app_name[] = "velmora_avg_sys";

}  // namespace

int WinMain(int show_command) {
  if (plat_create_instance_guard(app_name)) {
    plat_message_box(0, text_another_copy_running, caption_double_start, box_ok);
    return 0;
  }
  // The font is read, and opened at the pages' first size, while the window
  // and the pictures come up.
  plat_prepare_text(start_font_size);
  if (!register_main_class()) return 0;
  if (!create_main_window(show_command)) return 0;
  // One message or one frame tick a turn, each after a sleep of 1 ms. While
  // the ticks to come would change nothing, the sleep goes on through their
  // turns, until a message comes or the moment one of them would change
  // something. A message that comes during a sleep ends it: the turn takes
  // it then, as it would have at the sleep's end.
  //
  // Where the backend takes them so (plat_prompt_turns), two kinds of turn
  // go without their sleep, which changes when they run but never what a
  // turn does nor the order of the turns:
  // - a turn that begins with a message already waiting: after its sleep
  //   it would take that same message, whatever came meanwhile (a press and
  //   its release that come together are taken in one millisecond);
  // - a turn whose tick only moves the interpreter on over a layout byte, a
  //   comment or a label line (tick_only_passes_over): a message that came
  //   during its sleep would have been taken first, but no handler of the
  //   script's mode reads or changes what that step reads or changes, so
  //   taking the message at the next turn leaves every handler and every
  //   later tick as they would have been. The tick's other steps (the
  //   notices, the music's keep-alive) run as they do at every tick.
  // Every other tick keeps its sleep: the one in which a page begins, a
  // command runs or the screen hovers meets the messages as it would have.
  const bool prompt_turns = plat_prompt_turns() != 0;
  int calm_ticks = 0;
  bool menu_warmed = false;
  IdleWait idle = {0, 0, 0};
  for (;;) {
    const bool prompt = prompt_turns && (plat_message_waiting() || tick_only_passes_over());
    if (prompt) {
      // taken at once
    } else if (idle.quiescent) {
      plat_idle_sleep(idle.timed, idle.deadline);
    } else {
      plat_turn_sleep();
    }
    idle = {0, 0, 0};
    if (plat_peek_message()) {
      calm_ticks = 0;
      Message message;
      if (!plat_get_message(&message)) return static_cast<int>(message.wparam);
      window_proc(message.window, message.id, message.wparam, message.lparam);
    } else {
      frame_tick();
      if (calm_ticks < 2) ++calm_ticks;
      idle = frame_idle(calm_ticks);
      // The first time the game waits, the menu's pictures are decoded
      // alongside, so that its first open need not decode them.
      if (idle.quiescent && !menu_warmed) {
        menu_warmed = true;
        warm_menu_pictures();
      }
    }
  }
}

int register_main_class() { return plat_register_class(app_name, window_proc); }

int create_main_window(int show_command) {
  int width, height;
  main_window_outer_size(&width, &height);
  // A game that names itself in game.ini is shown by that name; the system's
  // own is the title otherwise.
  char game_title[256];
  const char* title = read_game_title(game_title, sizeof game_title) ? game_title : app_name;
  WindowHandle window =
      plat_create_window(app_name, title, style_caption | style_system_menu | style_minimize_box, width, height);
  if (!window) return 0;
  plat_show_window(window, show_command);
  plat_update_window(window);
  main_window = window;
  window_dc = plat_window_surface(window);
  center_window();
  finish_start_up();
  return 1;
}

intptr_t window_proc(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  switch (id) {
    case msg_create:
      plat_set_small_icon(window);
      begin_start_up();
      return 0;
    case msg_destroy:
      shut_down();
      plat_post_quit(0);
      return 0;
    case msg_paint:
      if (preferences_open == 1) redraw_preferences();
      else present_screen();
      return plat_default_window_proc(main_window, id, wparam, lparam);
    case msg_close:
      if (plat_message_box(window, text_quit_question, caption_quit, box_yes_no | box_icon_question) == answer_yes)
        plat_destroy_window(window);
      return 0;
    case msg_end_session:  // the quit, without the question
      plat_destroy_window(window);
      return 0;
    case msg_focus_lost:
    case msg_focus_gained:
      window_focused = id == msg_focus_gained ? 1 : 0;
      apply_volumes();
      return 0;
    case msg_key_down:
    case msg_key_up:
      handle_key_message(id, wparam, lparam);
      return 0;
    case msg_mouse_wheel:
      handle_wheel_message(wparam, lparam);
      return 0;
    case msg_mouse_move:
    case msg_left_down:
    case msg_left_up:
    case msg_right_down:
    case msg_right_up:
    case msg_middle_down:
    case msg_middle_up:
      handle_mouse_message(id, lparam);
      return 0;
    default:
      return plat_default_window_proc(window, id, wparam, lparam);
  }
}
