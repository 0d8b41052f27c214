// Message pages, text settings and drawing, message buttons and skipping.
#pragma once

#include <cstdint>

#include "language/language.h"
#include "platform/platform.h"

struct Colour {
  uint8_t red, green, blue;
};

struct TextChannel {
  char* read_pos;  // into a text buffer; the reveal may rewrite a byte
  int font_size;
  Colour text_colour;
  Colour shadow_colour;
  int x, y;
  int home_x, home_y;
};

constexpr int text_channel_count = 4;
extern TextChannel text_channels[text_channel_count];

extern int text_speed;
extern int saved_text_speed;
extern int text_colour_r;
extern int text_colour_g;
extern int text_colour_b;
extern uint32_t last_reveal_time;
extern int blank_marker_active;
// 1 while the page on screen (or the last one shown) is a two-line page.
extern int page_on_two_lines;

extern char page_text[256];
extern char upper_line_buffer[two_line_size];
extern char lower_line_buffer[two_line_size];

constexpr int inline_name_limit = 51;   // bytes of an inline command name
constexpr int inline_number_limit = 9;  // characters of an inline number
constexpr int line_break_height = 35;   // "$R" moves the pen down this far
constexpr int text_weight = 580;

// What one reveal step found.
enum RevealResult { reveal_end, reveal_nothing, reveal_one_byte, reveal_two_bytes };

// Start-up values of the text settings.
void reset_text_settings();
// The text settings, the page and line stores and what the button column
// remembers, as a new process has them (the backlog and the choices have
// their own resets).
void reset_text_state();
// Forgets which picture the button column shows, so that the next frame
// looks at the screen again.
void forget_button_column();
void begin_text_page();
int reveal_step(int channel);
void draw_glyph(int channel, int n);
void run_inline_command(int channel);
int read_inline_number(int channel);
void reveal_tick();
void reveal_page_at_once();
// A click (Space, Enter) while the page is revealed: with the player's
// click_completes_page, the rest of the page at once, so that it waits.
void reveal_click();
// The normal text colour: the low bytes of text_colour_r/_g/_b.
Colour normal_text_colour();
// The text in its colour over its shadow, one pixel down and right; 1 when
// a pixel changed.
int draw_text_shadowed(Surface* surface, const char* text, int height, int x, int y, Colour colour, Colour shadow);
void set_message_buttons();
// The button column as the pointer lights it; 1 when a pixel changed.
int draw_message_buttons();
// What a click on a waiting page or on waiting choices asks of its caller.
enum ClickResult { click_done = 0, click_opens_menu = 1, click_opens_backlog = 2 };
// A click on a waiting page: a message button, or the page is over. Returns
// click_opens_menu for the menu button and click_opens_backlog for the back
// button, which the caller opens.
int on_message_click();
void start_skip();
// Pages from here on are shown at once and not waited for; and back to
// waiting at the speed they had (nothing while no skip runs).
void skip_pages();
void end_skip();
// The waiting page is wiped and the script goes on, as a click on it does.
void turn_page();

// The pages that go on by themselves. While Ctrl skips (ctrl_skip) a page
// that was read, or any page with skip_unread_pages, is skipped as the skip
// button does; the skip ends at a page not read and when Ctrl is let go.
// The step returns 1 when it wiped the waiting page off the screen.
int ctrl_skip_step();
void end_ctrl_skip();
// Ctrl (or the controller's skip button) held: ctrl_held is 1 from its
// press to its release. Held alone for ctrl_skip_delay_ms, arm_ctrl_skip
// (at the start of each frame tick) sets ctrl_skip and the step above
// skips; another key going down meanwhile makes it a chord (Ctrl+C), which
// skips nothing until Ctrl goes down again. ctrl_skip_due tells when the
// moment is up (0 when no hold waits for it).
constexpr int ctrl_skip_delay_ms = 200;
extern int ctrl_held;
void hold_ctrl();
void ctrl_chord();
void release_ctrl();
void arm_ctrl_skip();
int ctrl_skip_due(uint32_t* moment);
// While auto_mode is set, a waiting page turns by itself after
// auto_delay_ms and 60 ms a character; auto_page_due tells when (0 when no
// page waits for it). The step returns 1 when it changed the screen (the
// mark drawn, the page turned).
int auto_page_step();
int auto_page_due(uint32_t* moment);
// The auto mode switched on or off, its mark shown or taken away.
void toggle_auto_mode();
// Every skip and the auto mode ended: the game goes on elsewhere than where
// they were under way (a reload, a rollback, a load of the quick slot).
void end_skips_and_auto_mode();

// What both end-of-page commands do first: the two-line page is over, the
// page waits (or, while skipping, is wiped at once), the pens go home.
void end_page();
// Pages ended since start-up, by either command, waiting or skipped.
extern unsigned pages_ended;
void cmd_a(const Args& args);
// The page of a loaded game: channel 0 reads it.
void restore_page(char* text);
void cmd_double_word_out(const Args& args);
void cmd_message_area_change(const Args& args);
void cmd_message_color_change(const Args& args);

// Puts the text the player reads on screen on the clipboard: the waiting
// page as its reveal drew it (two-byte characters whole, the inline
// commands left out, "$R" and the break of a two-line page as line ends),
// the backlog page shown, or the waiting choices one a line. Anywhere else
// the clipboard keeps what it had.
void copy_screen_text();
// The text copy_screen_text would copy now, kept for Ctrl+C (the page on
// screen when Ctrl went down); and, while Ctrl is held, that text put on
// the clipboard, or otherwise (or when none was kept) the text on screen
// now.
void keep_screen_text();
void copy_kept_screen_text();
// The newest page as the reveal shows it, and the choices one a line, as
// copy_screen_text puts them on the clipboard; and a stored page (with its
// inline commands) as the reveal shows it.
const char* shown_page_text();
const char* shown_choices_text();
const char* stored_page_text(const char* stored);
// The text log has a line a page and a line a set of choices: the lines of
// a page are joined by a space, the choices by " / ".
constexpr char page_log_separator[] = " ";
constexpr char choices_log_separator[] = " / ";
