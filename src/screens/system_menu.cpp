// The system menu: its buttons, the hover, the clicks, the scene view, and
// the questions before quitting and before returning to the title.
#include "core/state.h"
#include "core/texts.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"

namespace {

enum MenuButton { button_view_scene, button_save, button_load, button_config, button_quit, button_title };
constexpr int menu_button_count = 6;

// Each button's origin; its hit rectangle reaches 2 pixels left of and above
// it, 222 to the right and 30 down.
constexpr int button_origins[menu_button_count][2] = {{480, 148}, {492, 195}, {505, 243},
                                                      {518, 290}, {532, 337}, {544, 383}};

bool yes_to(const char* text, const char* caption) {
  return plat_message_box(main_window, text, caption, box_yes_no | box_icon_question) == answer_yes;
}

}  // namespace

void open_system_menu() {
  compose_scene_without_frame();
  build_menu_pictures();
  clear_hit_regions();
  for (int b = 0; b < menu_button_count; ++b) {
    const int x = button_origins[b][0], y = button_origins[b][1];
    set_hit_region(b, x - 2, y - 2, x + 222, y + 30);
  }
  switch_mode(mode_menu_level);
}

// Shows the menu with the button under the mouse lit. The pictures were
// blended when the menu opened, so a frame whose picture is already on the
// screen copies nothing.
int system_menu_hover() {
  const int h = hit_test();
  if (h < 0 || h >= menu_button_count) return show_screen_picture(menu_pictures[1]);
  return show_screen_picture_over(menu_pictures[1], menu_pictures[h + 2], menu_lit_boxes[h + 2]);
}

void system_menu_click() {
  switch (hit_test()) {
    case button_view_scene:
      view_scene();
      break;
    case button_save:
      open_save_screen();
      break;
    case button_load:
      open_load_screen();
      break;
    case button_config:
      draw_config_screen();
      break;
    case button_quit:
      if (yes_to(text_quit_short_question, caption_quit)) {
        release_menu_pictures();
        plat_destroy_window(main_window);
      }
      break;
    case button_title:
      if (yes_to(text_back_to_title_question, caption_confirm)) {
        release_menu_pictures();
        return_to_title();
      }
      break;
    default:
      break;
  }
}

void view_scene() {
  compose_scene_without_frame();
  copy_surface(screen_surface, scene_surface);
  if (window_dc) copy_surface(window_dc, scene_surface);
  scene_view_open = 1;
}
