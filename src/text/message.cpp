// Message pages and text drawing.
#include <cstring>

#include "script/script.h"
#include "shell/shell.h"
#include "text/message.h"

TextChannel text_channels[text_channel_count];
int text_speed;
int saved_text_speed;
int text_colour_r;
int text_colour_g;
int text_colour_b;
uint32_t last_reveal_time;
int blank_marker_active;
int menu_opened_by_button;
char backlog_store[backlog_lines][backlog_line_size];
char page_text[256];
char upper_line_buffer[256];
char lower_line_buffer[256];

void reset_text_settings() {
  text_speed = 20;
  text_colour_r = text_colour_g = text_colour_b = 255;
  const int home_y[text_channel_count] = {460, 460, 460, 492};
  for (int i = 0; i < text_channel_count; ++i) {
    TextChannel& c = text_channels[i];
    c.font_size = 28;
    c.text_colour = {255, 255, 255};
    c.shadow_colour = {30, 30, 30};
    c.x = c.home_x = 32;
    c.y = c.home_y = home_y[i];
  }
}

void push_backlog_line() {}

// Until pages are shown, a page is passed over up to its end-of-page command.
void begin_text_page() {
  size_t p = script_cursor;
  while (script_buffer[p] != 0) {
    if (script_buffer[p] == '#' && (script_buffer[p + 1] == 'A' ||
                                    (script_buffer[p + 1] == 'R' && script_buffer[p + 2] == 'A')))
      break;
    ++p;
  }
  script_cursor = p;
}

void reveal_tick() {}
void reveal_page_at_once() {}
void draw_text_shadowed(Surface*, const char*, int, int, int, Colour, Colour) {}
void set_message_buttons() {}
void draw_message_buttons() {}
void on_message_click() {}
void start_skip() {}

void cmd_a() {}
void cmd_ra() {}
void cmd_double_word_out() {}
void cmd_message_area_change() {
  read_int_arg();
  read_int_arg();
}
void cmd_message_color_change() {
  read_int_arg();
  read_int_arg();
  read_int_arg();
}
