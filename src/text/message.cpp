// Message pages: hand-off from the script into the backlog store, the reveal with
// its inline commands, and the page commands.
#include "text/message.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/bounded.h"
#include "core/decimal.h"
#include "core/preferences.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "script/script.h"
#include "text/backlog_store.h"
#include "text/read_pages.h"

TextChannel text_channels[text_channel_count];
int text_speed;
int saved_text_speed;
int text_colour_r;
int text_colour_g;
int text_colour_b;
uint32_t last_reveal_time;
int blank_marker_active;
int page_on_two_lines;
char page_text[256];
unsigned pages_ended;
char upper_line_buffer[two_line_size];
char lower_line_buffer[two_line_size];

namespace {

inline uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// Whether a reveal step has been timed since start-up: until then the first
// page dates the last step a whole step back, so that its first step comes
// in the first reveal tick.
bool reveal_clock_started;

void start_reveal_clock() {
  if (reveal_clock_started) return;
  // clock_reached adds text_speed back with the same wrap-around, so the
  // sum is the clock itself even while it is below text_speed.
  last_reveal_time = clock_now() - static_cast<uint32_t>(text_speed);
}

// Copies the page at script_cursor into page_text up to "#A" (or "#RA" when
// ra_ends), storing every "#_" as '|'. At most `limit` bytes are kept; the
// cursor always moves on to the '#' of the end-of-page command.
void copy_page(bool ra_ends, size_t limit) {
  size_t n = 0;
  for (;;) {
    const uint8_t* p = script_buffer + script_cursor;
    if (p[0] == 0) break;
    if (p[0] == '#') {
      if (p[1] == 'A' || (ra_ends && p[1] == 'R' && p[2] == 'A')) break;
      if (p[1] == '_') {
        if (n < limit) page_text[n++] = '|';
        blank_marker_active = 1;
        script_cursor += 2;
        continue;
      }
    }
    if (n < limit) page_text[n++] = static_cast<char>(p[0]);
    ++script_cursor;
  }
  page_text[n] = 0;
}

// A page begins: whether it was read, and the skip that Ctrl holds ends
// at a page not read.
void begin_page_reading() {
  note_page_begun();
  if (page_was_read == 0 && ctrl_skip == 1 && skip_unread_pages == 0) end_skip();
  // The skip button's and Tab's, with the player's preference for it.
  if (page_was_read == 0 && ctrl_skip == 0 && skip_read_pages_only) end_skip();
}

void page_over() {
  blank_marker_active = 0;
  switch_mode(mode_script_running);
}

void step_and_draw(int channel) {
  const int result = reveal_step(channel);
  if (result == reveal_one_byte) draw_glyph(channel, 1);
  if (result == reveal_two_bytes) draw_glyph(channel, 2);
}

// Splits page_text (ending in "#A") into the upper and lower line of a
// two-line page, through channel 1's cursor. A two-byte character is copied
// whole, so its second byte never forms "S_".
void split_two_lines() {
  char*& split = text_channels[1].read_pos;
  split = page_text;
  const char* const end = page_text + sizeof page_text;
  auto at = [&](const char* p, char a, char b) { return p + 1 < end && p[0] == a && p[1] == b; };
  size_t n = 0;
  while (split < end && *split != 0 && !at(split, '$', 'R') && !at(split, '#', 'A')) {
    if (n < sizeof upper_line_buffer - 1) upper_line_buffer[n++] = *split;
    ++split;
  }
  upper_line_buffer[n] = 0;
  n = 0;
  const char* p = split;
  while (p < end && *p != 0 && !at(p, '#', 'A')) {
    if (at(p, '$', 'R')) {
      p += 2;
      continue;
    }
    if (at(p, 'S', '_')) {
      if (n < sizeof lower_line_buffer - 1) lower_line_buffer[n++] = '|';
      blank_marker_active = 1;
      p += 2;
      continue;
    }
    const int length = byte_at(p) >= 0x80 && p + 1 < end && p[1] != 0 ? 2 : 1;
    for (int i = 0; i < length; ++i, ++p)
      if (n < sizeof lower_line_buffer - 1) lower_line_buffer[n++] = *p;
  }
  lower_line_buffer[n] = 0;
  text_channels[2].read_pos = upper_line_buffer;
  text_channels[3].read_pos = lower_line_buffer;
}

}  // namespace

Colour normal_text_colour() {
  return {static_cast<uint8_t>(text_colour_r), static_cast<uint8_t>(text_colour_g),
          static_cast<uint8_t>(text_colour_b)};
}

void reset_text_settings() {
  text_speed = 20;
  text_colour_r = text_colour_g = text_colour_b = 255;
  const int home_y[text_channel_count] = {460, 460, 460, 492};
  char* const start[text_channel_count] = {newest_backlog_line(), page_text, upper_line_buffer, lower_line_buffer};
  for (int i = 0; i < text_channel_count; ++i) {
    TextChannel& c = text_channels[i];
    c.read_pos = start[i];
    c.font_size = start_font_size;
    c.text_colour = {255, 255, 255};
    c.shadow_colour = {30, 30, 30};
    c.x = c.home_x = page_left_x;
    c.y = c.home_y = home_y[i];
  }
}

void reset_text_state() {
  std::memset(page_text, 0, sizeof page_text);
  std::memset(upper_line_buffer, 0, sizeof upper_line_buffer);
  std::memset(lower_line_buffer, 0, sizeof lower_line_buffer);
  saved_text_speed = 0;
  last_reveal_time = 0;
  reveal_clock_started = false;
  blank_marker_active = 0;
  page_on_two_lines = 0;
  forget_button_column();
  reset_text_settings();
}

void begin_text_page() {
  begin_page_reading();
  copy_page(true, page_text_limit);
  page_on_two_lines = 0;
  push_backlog_line(page_text);
  text_channels[0].read_pos = newest_backlog_line();
  start_reveal_clock();
  switch_mode(mode_text_printing);
}

int reveal_step(int channel) {
  TextChannel& c = text_channels[channel];
  const uint8_t b = byte_at(c.read_pos);
  if (b == 0) {
    const bool over = channel == 0 || (channel == 2 && byte_at(text_channels[3].read_pos) == 0) ||
                      (channel == 3 && byte_at(text_channels[2].read_pos) == 0);
    if (over) page_over();
    return reveal_end;
  }
  if (b == '$') {
    run_inline_command(channel);
    return reveal_nothing;
  }
  if (b >= 0x80) {
    if (c.read_pos[1] != 0) return reveal_two_bytes;
    // At the end of the text a half-width katakana is a character of its
    // own; a first byte cut off from its second draws nothing.
    if (b >= 0xA1 && b <= 0xDF) return reveal_one_byte;
    ++c.read_pos;
    return reveal_nothing;
  }
  if (is_layout_byte(b)) {
    ++c.read_pos;
    return reveal_nothing;
  }
  switch (b) {
    case '|':
      if (blank_marker_active == 1) *c.read_pos = ' ';
      return reveal_one_byte;
    default:
      return reveal_one_byte;
  }
}

void draw_glyph(int channel, int n) {
  TextChannel& c = text_channels[channel];
  const Colour s = c.shadow_colour, t = c.text_colour;
  plat_draw_text(screen_surface, c.read_pos, n, c.x + 2, c.y + 2, c.font_size, text_weight, s.red, s.green, s.blue);
  plat_draw_text(screen_surface, c.read_pos, n, c.x, c.y, c.font_size, text_weight, t.red, t.green, t.blue);
  c.x += n == 2 ? c.font_size : c.font_size / 2;
  c.read_pos += n;
}

void run_inline_command(int channel) {
  TextChannel& c = text_channels[channel];
  ++c.read_pos;
  char name[inline_name_limit + 1];
  size_t n = 0;
  while (byte_at(c.read_pos) >= 0x21 && byte_at(c.read_pos) <= 0x7F) {
    if (n < inline_name_limit) name[n++] = *c.read_pos;
    ++c.read_pos;
  }
  switch (inline_command(name, n)) {
    case InlineCommand::line_break:
      c.x = c.home_x;
      c.y += line_break_height;
      break;
    case InlineCommand::font_size:
      // Glyphs are drawn in cells of 1 to max_cell_height: a larger size is
      // taken as the tallest, and one below 1 as 0, which draws nothing and
      // moves nothing. The pen, which moves by the size, then stays far
      // inside an int.
      c.font_size = std::clamp(read_inline_number(channel), 0, max_cell_height);
      break;
    case InlineCommand::wait: {
      const int ms = read_inline_number(channel);
      if (ms > 0) plat_sleep(static_cast<uint32_t>(ms));
      break;
    }
    case InlineCommand::unknown:
      break;
  }
}

int read_inline_number(int channel) {
  char*& p = text_channels[channel].read_pos;
  while (byte_at(p) != 0 && (byte_at(p) <= 0x20 || byte_at(p) >= 0x80)) ++p;
  char token[inline_number_limit + 1];
  size_t n = 0;
  while (byte_at(p) >= 0x21 && byte_at(p) <= 0x7F) {
    if (*p != ';' && n < inline_number_limit) token[n++] = *p;
    ++p;
  }
  token[n] = 0;
  if (*p != 0) ++p;  // the byte that ended the number, never the page's end
  return decimal_value(token);
}

void reveal_tick() {
  if (text_speed == 99) {
    reveal_page_at_once();
    return;
  }
  if (!clock_reached(last_reveal_time, text_speed)) return;
  last_reveal_time = clock_now();
  reveal_clock_started = true;
  if (two_line_mode == 1) {
    step_and_draw(2);
    step_and_draw(3);
  } else {
    step_and_draw(0);
  }
}

void reveal_page_at_once() {
  for (;;) {
    const int result = reveal_step(0);
    if (result == reveal_end) return;
    if (result == reveal_one_byte) draw_glyph(0, 1);
    if (result == reveal_two_bytes) draw_glyph(0, 2);
  }
}

void reveal_click() {
  if (!click_completes_page || text_printing != 1) return;
  if (two_line_mode == 1) {
    while (text_printing == 1) {
      step_and_draw(2);
      step_and_draw(3);
    }
  } else {
    reveal_page_at_once();
  }
  present_screen();
}

void end_page() {
  ++pages_ended;
  mark_page_read();
  plat_text_log(shown_page_text(), page_log_separator);
  two_line_mode = 0;
  if (skip_mode == 1) copy_surface(screen_surface, scene_surface);
  else switch_mode(mode_message_waiting);
  for (int channel : {0, 2, 3}) {
    text_channels[channel].x = text_channels[channel].home_x;
    text_channels[channel].y = text_channels[channel].home_y;
  }
}

void cmd_a(const Args&) { end_page(); }

void restore_page(char* text) { text_channels[0].read_pos = text; }

void cmd_double_word_out(const Args&) {
  two_line_mode = 1;
  page_on_two_lines = 1;
  begin_page_reading();
  // One byte less than a normal page, so that the text, "#A" and the
  // terminator all fit page_text.
  copy_page(false, two_line_page_limit);
  push_backlog_line(page_text);
  std::strcat(page_text, "#A");
  text_channels[0].read_pos = newest_backlog_line();
  split_two_lines();
  start_reveal_clock();
  switch_mode(mode_text_printing);
}

void cmd_message_area_change(const Args& args) {
  const int x = args[0];
  const int y = args[1];
  for (int channel : {0, 2, 3}) {
    text_channels[channel].x = x;
    text_channels[channel].y = y;
  }
}

void cmd_message_color_change(const Args& args) {
  text_colour_r = args[0];
  text_colour_g = args[1];
  text_colour_b = args[2];
  for (int channel : {0, 2, 3}) text_channels[channel].text_colour = normal_text_colour();
}
