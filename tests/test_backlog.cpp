// The backlog: opening over a waiting page or waiting choices, paging back
// and forward and its limits, leaving it, the buttons that do nothing, and
// leaving it while the message frame is hidden.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/common/encoding.h"
#include "shell/shell.h"
#include "support/text_harness.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

const Colour black = {0, 0, 0};
const Colour white = {255, 255, 255};
const Colour yellow = {255, 255, 0};

// Points on the button column, and one away from it.
constexpr int button_x = 763;
constexpr int back_y = 490, forward_y = 540, menu_y = 459, skip_y = 580;
constexpr int away_x = 300, away_y = 300;

// The text area left of the button column, where the pages are drawn.
constexpr int area_x0 = 0, area_x1 = 750, area_y0 = 430, area_y1 = 600;

// Page k (from 1) is k full-width characters, so that the width of what is
// on screen tells which page it is.
std::string page(int k) {
  std::string s;
  for (int i = 0; i < k; ++i) s += "あ";
  return s + "#A\r\n";
}

std::string pages(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += page(k);
  return s;
}

// Loads the script with the message frame shown and runs it through n
// waiting pages; the last one is left waiting.
void wait_on_pages(const std::string& script, int n) {
  reset_engine(script);
  scene_state.message_frame_shown = 1;
  for (int k = 1; k <= n; ++k) {
    ASSERT_GE(run_until(&message_waiting), 0) << "page " << k;
    if (k < n) click_at(away_x, away_y);
  }
}

// The number of 28-pixel character cells up to the rightmost drawn column
// of the text area: the length of a one-line page of full-width characters.
int shown_cells() {
  for (int x = area_x1 - 1; x >= 32; --x)
    if (pixels_not(screen_surface, black, x, area_y0, x + 1, area_y1) > 0) return (x - 32) / 28 + 1;
  return 0;
}

int text_area_pixels_of(Colour colour) {
  const int all = (area_x1 - area_x0) * (area_y1 - area_y0);
  return all - pixels_not(screen_surface, colour, area_x0, area_y0, area_x1, area_y1);
}

// The topmost row in [y0, y1) with anything drawn in the first character
// cell of a line (x 32-59), or -1.
int top_ink_row(int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    if (pixels_not(screen_surface, black, 32, y, 60, y + 1) > 0) return y;
  return -1;
}

std::vector<uint8_t> screen_pixels() { return {screen_surface->pixels, screen_surface->pixels + pixel_bytes}; }

std::vector<uint8_t> text_area() {
  std::vector<uint8_t> v;
  for (int y = area_y0; y < area_y1; ++y) {
    const uint8_t* row = screen_surface->pixels + pixel_offset(area_x0, y);
    v.insert(v.end(), row, row + (area_x1 - area_x0) * 4);
  }
  return v;
}

void press_space() { handle_key_message(msg_key_up, key_space); }

TEST(Backlog, PagesBackAndForwardFromAWaitingPage) {
  wait_on_pages(pages(3), 3);
  ASSERT_EQ(shown_cells(), 3);

  click_at(button_x, back_y);
  EXPECT_EQ(main_mode(), "backlog_open");
  EXPECT_EQ(backlog_origin, 1);
  EXPECT_EQ(backlog_page, 28);
  EXPECT_EQ(shown_cells(), 2);
  EXPECT_GT(text_area_pixels_of(yellow), 50);
  EXPECT_EQ(text_area_pixels_of(white), 0);
  run_ticks(5);
  EXPECT_EQ(backlog_open, 1);

  click_at(button_x, back_y);
  EXPECT_EQ(backlog_page, 27);
  EXPECT_EQ(shown_cells(), 1);
  run_ticks(5);

  // Line 26 is empty: back stops, and nothing is drawn.
  const std::vector<uint8_t> at_27 = screen_pixels();
  click_at(button_x, back_y);
  EXPECT_EQ(backlog_page, 27);
  EXPECT_EQ(backlog_open, 1);
  EXPECT_EQ(screen_pixels(), at_27);

  click_at(button_x, forward_y);
  EXPECT_EQ(backlog_page, 28);
  EXPECT_EQ(shown_cells(), 2);
  EXPECT_EQ(backlog_origin, 1) << "paging keeps the origin";
  run_ticks(5);

  // Line 29 is the waiting page itself: forward stops at 28.
  const std::vector<uint8_t> at_28 = screen_pixels();
  click_at(button_x, forward_y);
  EXPECT_EQ(backlog_page, 28);
  EXPECT_EQ(backlog_open, 1);
  EXPECT_EQ(screen_pixels(), at_28);
}

TEST(Backlog, BackStopsAtTheOldestLine) {
  std::string script;
  for (int k = 1; k <= 32; ++k) script += "p" + std::to_string(k) + "#A\r\n";
  wait_on_pages(script, 32);
  click_at(button_x, back_y);
  ASSERT_EQ(backlog_page, 28);
  for (int line = 27; line >= 0; --line) {
    click_at(button_x, back_y);
    ASSERT_EQ(backlog_page, line);
  }
  EXPECT_EQ(cp932_to_utf8(backlog_store[0]), "p3");
  run_ticks(5);
  const std::vector<uint8_t> at_0 = screen_pixels();
  click_at(button_x, back_y);
  EXPECT_EQ(backlog_page, 0);
  EXPECT_EQ(backlog_open, 1);
  EXPECT_EQ(screen_pixels(), at_0);
}

TEST(Backlog, LeavingOverAWaitingPageDrawsItCompleteInItsColour) {
  const struct {
    const char* colour_command;
    Colour normal;
  } cases[] = {{"", white}, {"#MESSAGE_COLOR_CHANGE 0 200 255\r\n", {0, 200, 255}}};
  for (const auto& c : cases) {
    wait_on_pages(c.colour_command + page(1) + page(4), 2);
    const std::vector<uint8_t> waiting = text_area();
    const int normal_pixels = text_area_pixels_of(c.normal);
    ASSERT_GT(normal_pixels, 50);

    click_at(button_x, back_y);
    EXPECT_EQ(shown_cells(), 1);
    EXPECT_GT(text_area_pixels_of(yellow), 20);
    EXPECT_EQ(text_area_pixels_of(c.normal), 0);
    run_ticks(5);

    click_at(away_x, away_y);
    EXPECT_EQ(main_mode(), "message_waiting");
    EXPECT_EQ(shown_cells(), 4);
    EXPECT_EQ(text_area_pixels_of(yellow), 0);
    EXPECT_EQ(text_area_pixels_of(c.normal), normal_pixels);
    EXPECT_EQ(text_area(), waiting) << "the page as it was before the backlog opened";
    const Colour colour = text_channels[0].text_colour;
    EXPECT_EQ(colour.red, c.normal.red);
    EXPECT_EQ(colour.green, c.normal.green);
    EXPECT_EQ(colour.blue, c.normal.blue);
    EXPECT_EQ(text_channels[0].x, 32);
    EXPECT_EQ(text_channels[0].y, 460);

    // The page waits as before: a click lets the script go on.
    run_ticks(5);
    EXPECT_EQ(message_waiting, 1);
    click_at(away_x, away_y);
    EXPECT_EQ(script_running, 1);
  }
}

TEST(Backlog, OverChoicesItStartsAtTheNewestPageAndReturnsToThem) {
  const std::string script = page(1) + page(2) +
                             "{#SELECT 2\r\nchoice one\r\nchoice two\r\n"
                             "/#FLAG_COPY 1 1\r\n/#FLAG_COPY 1 2\r\n}\r\n" +
                             page(3);
  wait_on_pages(script, 2);
  click_at(away_x, away_y);
  ASSERT_GE(run_until(&choice_waiting, 1000), 0);
  ASSERT_GT(pixels_not(screen_surface, black, 32, 458, 750, 526), 50);

  click_at(button_x, back_y);
  EXPECT_EQ(main_mode(), "backlog_open");
  EXPECT_EQ(backlog_origin, 2);
  EXPECT_EQ(backlog_page, 29);
  EXPECT_EQ(shown_cells(), 2);
  EXPECT_EQ(text_area_pixels_of(white), 0) << "the choices are gone";
  run_ticks(5);

  const std::vector<uint8_t> at_29 = screen_pixels();
  click_at(button_x, forward_y);
  EXPECT_EQ(backlog_page, 29);
  EXPECT_EQ(screen_pixels(), at_29);
  click_at(button_x, back_y);
  EXPECT_EQ(backlog_page, 28);
  EXPECT_EQ(shown_cells(), 1);
  click_at(button_x, forward_y);
  EXPECT_EQ(backlog_page, 29);
  EXPECT_EQ(backlog_origin, 2);

  // Leaving over the first choice's row picks nothing: only the message
  // buttons are hit regions in the backlog.
  click_at(100, 470);
  EXPECT_EQ(main_mode(), "choice_waiting");
  EXPECT_EQ(pixels_of(screen_surface, black), 800 * 600) << "the scene, and no text, until the next frame";
  EXPECT_EQ(hit_regions[0][1], 458);
  run_ticks(1);
  EXPECT_GT(pixels_not(screen_surface, black, 32, 458, 750, 491), 50);
  EXPECT_GT(pixels_not(screen_surface, black, 32, 493, 750, 526), 50);
  EXPECT_EQ(text_area_pixels_of(yellow), 0);
  run_ticks(20);
  EXPECT_EQ(choice_waiting, 1);
  EXPECT_EQ(game_flags[1], 0);

  // The pick goes on, and the next page is in the normal colour again.
  click_at(100, 500);
  ASSERT_GE(run_until(&message_waiting), 0);
  EXPECT_EQ(game_flags[1], 2);
  EXPECT_EQ(shown_cells(), 3);
  EXPECT_GT(text_area_pixels_of(white), 50);
  EXPECT_EQ(text_area_pixels_of(yellow), 0);
}

TEST(Backlog, ATwoLinePageShowsThroughChannelZero) {
  wait_on_pages("#DOUBLE_WORD_OUT\r\nあ#_あ$Rあ#A\r\n" + page(1), 1);
  // As first shown: lines 32 pixels apart, the blank a space.
  const int upper = top_ink_row(area_y0, 492);
  ASSERT_GE(upper, 460);
  EXPECT_EQ(top_ink_row(492, area_y1), upper + 32);
  EXPECT_EQ(pixels_not(screen_surface, black, 63, 455, 72, 492), 0);

  click_at(away_x, away_y);
  ASSERT_GE(run_until(&message_waiting), 0);
  click_at(button_x, back_y);
  ASSERT_EQ(backlog_page, 28);
  EXPECT_EQ(cp932_to_utf8(backlog_store[28]), "\r\nあ|あ$Rあ");
  // In the backlog: one page through channel 0, its "$R" 35 pixels down, the
  // blank's byte drawn as '|'.
  EXPECT_EQ(top_ink_row(area_y0, 492), upper);
  EXPECT_EQ(top_ink_row(492, area_y1), upper + 35);
  EXPECT_GT(pixels_not(screen_surface, black, 63, 455, 72, 492), 5);
  EXPECT_GT(text_area_pixels_of(yellow), 20);
}

TEST(Backlog, MenuSkipRightClickAndEscDoNothing) {
  wait_on_pages(pages(3), 3);
  click_at(button_x, back_y);
  run_ticks(5);
  const struct {
    const char* what;
    void (*act)();
  } cases[] = {
      {"menu button", [] { click_at(button_x, menu_y); }},
      {"skip button", [] { click_at(button_x, skip_y); }},
      {"right click", [] { right_click_at(away_x, away_y); }},
      {"Esc", [] { handle_key_message(msg_key_up, key_escape); }},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> before = screen_pixels();
    c.act();
    EXPECT_EQ(main_mode(), "backlog_open") << c.what;
    EXPECT_EQ(backlog_page, 28) << c.what;
    EXPECT_EQ(skip_mode, 0) << c.what;
    EXPECT_EQ(text_speed, 20) << c.what;
    EXPECT_EQ(screen_pixels(), before) << c.what;
    run_ticks(5);
    EXPECT_EQ(main_mode(), "backlog_open") << c.what;
  }
  // The backlog still pages and leaves as before.
  click_at(button_x, back_y);
  EXPECT_EQ(backlog_page, 27);
  click_at(away_x, away_y);
  EXPECT_EQ(main_mode(), "message_waiting");
}

TEST(Backlog, WithTheFrameHiddenOnlyAClickAwayFromTheButtonsLeaves) {
  wait_on_pages(pages(4), 4);
  click_at(button_x, back_y);
  click_at(button_x, back_y);
  ASSERT_EQ(backlog_page, 27);
  scene_state.message_frame_shown = 0;
  run_ticks(5);
  for (const int y : {back_y, forward_y, menu_y, skip_y}) {
    const std::vector<uint8_t> before = screen_pixels();
    click_at(button_x, y);
    EXPECT_EQ(main_mode(), "backlog_open") << y;
    EXPECT_EQ(backlog_page, 27) << y;
    EXPECT_EQ(skip_mode, 0) << y;
    EXPECT_EQ(screen_pixels(), before) << y;
  }
  click_at(away_x, away_y);
  EXPECT_EQ(main_mode(), "message_waiting");
  EXPECT_EQ(shown_cells(), 4);
  EXPECT_EQ(text_area_pixels_of(yellow), 0);

  // Over choices, opened with the frame hidden, Space leaves in the same way.
  reset_engine(page(1) + "{#SELECT 1\r\nchoice\r\n/#FLAG_COPY 1 1\r\n}\r\n");
  ASSERT_GE(run_until(&message_waiting), 0);
  click_at(away_x, away_y);
  ASSERT_GE(run_until(&choice_waiting, 1000), 0);
  ASSERT_EQ(scene_state.message_frame_shown, 0);
  click_at(button_x, back_y);
  ASSERT_EQ(backlog_open, 1);
  EXPECT_EQ(backlog_page, 29);
  press_space();  // the mouse is still on the back button
  EXPECT_EQ(backlog_open, 1);
  handle_mouse_message(msg_mouse_move, pack_position(away_x, away_y));
  press_space();
  EXPECT_EQ(main_mode(), "choice_waiting");
  run_ticks(1);
  EXPECT_GT(pixels_not(screen_surface, black, 32, 458, 750, 491), 50);
  EXPECT_EQ(game_flags[1], 0);
}

}  // namespace
