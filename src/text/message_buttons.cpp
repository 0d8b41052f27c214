// String drawing, the message-window button column, clicks on a waiting
// page and skipping.
#include <cstring>

#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "text/message.h"

namespace {

enum MessageButton { button_backlog_back, button_backlog_forward, button_menu, button_skip };

// The button column: x 755-770, y 450-587 of the frame and button pictures.
constexpr int column_x = message_buttons_x, column_y = 450, column_width = 16, column_height = 138;

// The picture the column was last found or made to show, and the screen's
// generation then: while neither changes, the column needs no look.
PixelBuffer column_picture;
uint32_t column_generation;

}  // namespace

int draw_text_shadowed(Surface* surface, const char* text, int height, int x, int y, Colour colour, Colour shadow) {
  const int length = static_cast<int>(std::strlen(text));
  const int shadowed =
      plat_draw_text(surface, text, length, x + 1, y + 1, height, text_weight, shadow.red, shadow.green, shadow.blue);
  return plat_draw_text(surface, text, length, x, y, height, text_weight, colour.red, colour.green, colour.blue) |
         shadowed;
}

void forget_button_column() {
  column_picture = nullptr;
  column_generation = 0;
}

void set_message_buttons() {
  set_hit_region(button_menu, 755, 450, 771, 468);
  set_hit_region(button_backlog_back, 755, 469, 771, 518);
  set_hit_region(button_backlog_forward, 755, 520, 771, 569);
  set_hit_region(button_skip, 755, 570, 771, 588);
}

int draw_message_buttons() {
  if (scene_state.message_frame_shown != 1) return 0;
  set_message_buttons();
  const PixelBuffer strips[] = {button_strip_0, button_strip_1, button_strip_2, button_strip_3};
  const int h = hit_test();
  const PixelBuffer picture = h >= 0 && h < 4 ? strips[h] : message_frame_picture;
  if (!picture) return 0;
  if (picture == column_picture && screen_surface->generation == column_generation) return 0;
  // A column already showing this picture is left alone, so that a waiting
  // screen stays unchanged from frame to frame.
  bool shown = true;
  for (int y = column_y; y < column_y + column_height && shown; ++y)
    shown = std::memcmp(screen_surface->pixels + pixel_offset(column_x, y), picture + pixel_offset(column_x, y),
                        column_width * 4) == 0;
  int changed = 0;
  if (!shown) {
    const int from_bottom = screen_height - (column_y + column_height);
    changed = surface_draw_pixels(screen_surface, column_x, column_y, column_width, column_height, picture, dib_header,
                                  column_x, from_bottom);
  }
  column_picture = picture;
  column_generation = screen_surface->generation;
  return changed;
}

int on_message_click() {
  clear_hit_regions();
  set_message_buttons();
  switch (hit_test()) {
    case button_backlog_back:
      return click_opens_backlog;
    case button_backlog_forward:
      return click_done;
    case button_menu:
      return click_opens_menu;
    case button_skip:
      start_skip();
      return click_done;
    default:
      turn_page();
      return click_done;
  }
}

void turn_page() {
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
}

void start_skip() {
  if (message_waiting != 1) return;
  skip_pages();
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
}

void skip_pages() {
  saved_text_speed = text_speed;
  text_speed = 99;
  skip_mode = 1;
}

void end_skip() {
  if (skip_mode != 1) return;
  skip_mode = 0;
  text_speed = saved_text_speed;
}
