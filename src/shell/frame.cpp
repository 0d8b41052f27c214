// The frame tick: the steps of the modes that are set, in a fixed order.
#include "audio/audio.h"
#include "commands/commands.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "text/choice.h"
#include "text/message.h"

void frame_tick() {
  if (timer_waiting == 1) {
    wait_step();
    return;
  }
  if (script_running == 1) interpreter_step();
  if (text_printing == 1) {
    reveal_tick();
    present_screen();
  }
  if (transition_running == 1) {
    transition_step();
    present_screen();
  }
  if (message_waiting == 1) {
    clear_hit_regions();
    draw_message_buttons();
    present_screen();
  }
  if (choice_waiting == 1) {
    clear_hit_regions();
    draw_message_buttons();
    clear_hit_regions();
    choice_layout(choice_count);
    draw_choice_hover();
    present_screen();
  }
  if (save_screen_open == 1) slot_hover();
  if (load_screen_open == 1) slot_hover();
  if (title_screen_open == 1) {
    title_hover();
    present_screen();
  }
  if (map_select_open == 1) {
    map_hover();
    present_screen();
  }
  if (backlog_open == 1) {
    clear_hit_regions();
    draw_message_buttons();
    present_screen();
  }
  if (menu_level == 1) {
    if (menu_uncovered()) {
      system_menu_hover();
      present_screen();
    }
  } else if (menu_level >= 2 && menu_uncovered()) {
    present_screen();
  }
  music_keep_alive();
}
