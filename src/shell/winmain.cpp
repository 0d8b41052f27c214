// The process: guard, window, message loop, frame tick, start-up, shutdown.
#include <cstring>

#include "audio/audio.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "shell/texts.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

const char app_name[] = "velmora_avg_sys";

}  // namespace

intptr_t app_instance;
WindowHandle main_window;
Surface* window_dc;
intptr_t main_menu;
DisplayMode desktop_mode;

int script_running;
int text_printing;
int message_waiting;
int transition_running;
int choice_waiting;
int menu_level;
int backlog_open;
int title_screen_open;
int map_select_open;
int save_screen_open;
int load_screen_open;
int scene_view_open;
int timer_waiting;
int skip_mode;
int effects_off;
int software_fade;
int two_line_mode;

void switch_mode(int m) {
  int* const modes[] = {&script_running, &text_printing,   &message_waiting,   &transition_running,
                        &choice_waiting, &menu_level,      &backlog_open,      &title_screen_open,
                        &map_select_open};
  for (int i = 0; i < 9; ++i) *modes[i] = i == m ? 1 : 0;
}

int WinMain(intptr_t instance, intptr_t, const char*, int show_command) {
  app_instance = instance;
  if (plat_create_instance_guard(app_name)) {
    plat_message_box(0, text_another_copy_running, caption_double_start, box_ok);
    return 0;
  }
  if (!register_main_class(instance)) return 0;
  if (!create_main_window(instance, show_command)) return 0;
  for (;;) {
    plat_sleep(1);
    if (plat_peek_message()) {
      Message message;
      if (!plat_get_message(&message)) return static_cast<int>(message.wparam);
      window_proc(message.window, message.id, message.wparam, message.lparam);
    } else {
      frame_tick();
    }
  }
}

int register_main_class(intptr_t) { return plat_register_class(app_name, window_proc); }

void main_window_outer_size(int* width, int* height) {
  Rect rect = {0, 0, 800, 580};
  plat_adjust_window_rect(&rect, style_overlapped_window, 1);
  *width = rect.right - rect.left - 2;
  *height = rect.bottom - rect.top - 2;
}

int create_main_window(intptr_t, int show_command) {
  int width, height;
  main_window_outer_size(&width, &height);
  WindowHandle window =
      plat_create_window(app_name, app_name, style_caption | style_system_menu | style_minimize_box, width, height);
  if (!window) return 0;
  plat_show_window(window, show_command);
  plat_update_window(window);
  main_window = window;
  window_dc = plat_window_surface(window);
  center_window();
  return 1;
}

intptr_t window_proc(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  switch (id) {
    case msg_create:
      main_menu = plat_get_menu(window);
      plat_set_small_icon(window);
      start_up();
      return 0;
    case msg_destroy:
      shut_down();
      plat_post_quit(0);
      return 0;
    case msg_paint:
      present_screen();
      return plat_default_window_proc(main_window, id, wparam, lparam);
    case msg_close:
      if (plat_message_box(window, text_quit_question, caption_quit, box_yes_no | box_icon_question) ==
          answer_yes)
        plat_destroy_window(window);
      return 0;
    case msg_key_down:
    case msg_key_up:
      handle_key_message(id, wparam);
      return 0;
    case msg_mouse_move:
    case msg_left_down:
    case msg_left_up:
    case msg_right_down:
    case msg_right_up:
      handle_mouse_message(id, lparam);
      return 0;
    default:
      return plat_default_window_proc(window, id, wparam, lparam);
  }
}

void start_up() {
  create_dib_header();
  for (int a = 0; a < archive_count; ++a) read_archive_index(a);
  alloc_permanent_buffers();
  create_surfaces();
  load_system_pictures();
  desktop_mode = DisplayMode{};
  desktop_mode.record_size = 156;
  desktop_mode.fields = display_bits | display_width | display_height | display_frequency;
  plat_enum_display_settings(current_display_settings, &desktop_mode);
  set_and_load_script("s_00.kvo");
  reset_text_settings();
  script_running = text_printing = message_waiting = transition_running = choice_waiting = 0;
  menu_level = backlog_open = title_screen_open = map_select_open = 0;
  save_screen_open = load_screen_open = scene_view_open = 0;
  timer_waiting = skip_mode = effects_off = software_fade = two_line_mode = 0;
  script_running = 1;
  effect_delay_ms = 30;
  std::memset(game_flags, 0, sizeof game_flags);
  clear_scene_state();
}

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

void shut_down() {
  sys_save();
  free_permanent_buffers();
  release_menu_pictures();
  release_dib_header();
  close_music_device();
  plat_file_delete("play.mp3");
  release_music_buffer();
  leave_full_screen();
}
