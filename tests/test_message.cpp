// Message pages: hand-off, reveal, inline commands, page commands, the
// backlog store and the limits of a page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/common/encoding.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "support/fixture.h"
#include "support/text_harness.h"
#include "text/backlog_store.h"

namespace {

const Colour black = {0, 0, 0};

std::string backlog_line(int i) { return cp932_to_utf8(backlog_store[i]); }

// Every reveal step of channel 0 over the current page, by result.
std::vector<int> reveal_steps() {
  std::vector<int> results;
  for (int guard = 0; guard < 1000; ++guard) {
    const int r = reveal_step(0);
    results.push_back(r);
    if (r == reveal_end) break;
    if (r == reveal_one_byte || r == reveal_two_bytes) draw_glyph(0, r == reveal_one_byte ? 1 : 2);
  }
  return results;
}

// Runs interpreter steps (no reveal) until *flag is set.
void step_script_until(const int* flag) {
  for (int guard = 0; guard < 10000 && !*flag && script_buffer[script_cursor] != 0; ++guard) interpreter_step();
  ASSERT_TRUE(*flag);
}

// Runs frame ticks until the newest backlog line reads utf8; returns the
// ticks taken or -1.
int run_until_page(const std::string& utf8, int limit = 10000) {
  for (int i = 0; i < limit; ++i) {
    if (backlog_line(29) == utf8) return i;
    run_ticks(1);
  }
  return -1;
}

TEST(MessagePage, ModesRunThroughOnePageAndTheClickErasesIt) {
  reset_engine("あいう#A\r\n#FLAG_COPY 1 7\r\n");
  fill_surface(scene_surface, {0, 0, 80});
  std::vector<std::string> seen = {main_mode()};
  for (int i = 0; i < 2000 && !message_waiting; ++i) {
    run_ticks(1);
    if (main_mode() != seen.back()) seen.push_back(main_mode());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"script_running", "text_printing", "script_running", "message_waiting"}));
  EXPECT_GT(pixels_not(screen_surface, black, 32, 460, 32 + 3 * 28, 460 + 30), 100);
  EXPECT_EQ(backlog_line(29), "あいう");

  click_at(300, 300);
  EXPECT_EQ(main_mode(), "script_running");
  EXPECT_EQ(pixels_of(screen_surface, {0, 0, 80}), 800 * 600);
  run_ticks(20);
  EXPECT_EQ(game_flags[1], 7);
}

TEST(MessagePage, ClicksWhileRevealingDoNothing) {
  reset_engine("あいうえお#A\r\n");
  run_ticks(30);
  ASSERT_EQ(text_printing, 1);
  click_at(300, 300);
  EXPECT_EQ(text_printing, 1);
  EXPECT_GE(run_until(&message_waiting), 0);
}

// For every half-width cell of the first line from x 32, '#' if it has ink
// and '.' if not; the middle of the cell is looked at, clear of the
// neighbours' shadows.
std::string inked_cells(int cells) {
  std::string found;
  for (int i = 0; i < cells; ++i) {
    const int x = 32 + i * 14;
    found += pixels_not(screen_surface, black, x + 3, 460, x + 12, 492) > 0 ? '#' : '.';
  }
  return found;
}

struct BlankCase {
  const char* page;
  const char* stored;  // the backlog line after the reveal
  int end_x;           // channel 0's pen after the page
  const char* inked;   // inked_cells over the page
};

TEST(MessagePage, SpacesBarsAndBlankMarkers) {
  const BlankCase cases[] = {
      {"AB CD", "AB CD", 32 + 4 * 14, "####"},  // a space is never shown
      {"AB#_CD", "AB CD", 32 + 5 * 14, "##.##"},
      {"A|B", "A|B", 32 + 3 * 14, "###"},
      {"A|B#_C", "A B C", 32 + 5 * 14, "#.#.#"},
      {"A_B", "A_B", 32 + 3 * 14, "###"},  // '_' has ink, unlike the blank of "#_"
      {"A#_B", "A B", 32 + 3 * 14, "#.#"},
  };
  for (const BlankCase& c : cases) {
    reset_engine(std::string(c.page) + "#A");
    begin_text_page();
    EXPECT_EQ(blank_marker_active, std::string(c.page).find("#_") != std::string::npos ? 1 : 0) << c.page;
    reveal_page_at_once();
    EXPECT_EQ(backlog_line(29), c.stored) << c.page;
    EXPECT_EQ(text_channels[0].x, c.end_x) << c.page;
    EXPECT_EQ(inked_cells(static_cast<int>(std::strlen(c.inked))), c.inked) << c.page;
    EXPECT_EQ(blank_marker_active, 0) << c.page;
    EXPECT_EQ(script_buffer[script_cursor], '#') << c.page;
  }
}

TEST(MessagePage, TheLastByteOfAPageIsAHalfWidthCharacterOrNothing) {
  const int one = reveal_one_byte, two = reveal_two_bytes, none = reveal_nothing, end = reveal_end;
  const struct {
    const char* cp932;
    std::vector<int> steps;
    int end_x;
  } cases[] = {
      {"\xB7\xAC\xB0", {two, one, end}, 32 + 3 * 14},  // the katakana kya and a long vowel mark
      {"\xA1", {one, end}, 32 + 14},                   // the first and last half-width katakana
      {"\xDF", {one, end}, 32 + 14},
      {"A\x82", {one, none, end}, 32 + 14},  // a first byte cut off from its second
      {"A\x9F", {one, none, end}, 32 + 14},
      {"A\xE0", {one, none, end}, 32 + 14},
      {"A\xA0", {one, none, end}, 32 + 14},
  };
  for (const auto& c : cases) {
    reset_engine("");
    const std::string page = std::string(c.cp932) + "#A";
    std::memcpy(script_buffer, page.c_str(), page.size() + 1);
    begin_text_page();
    std::vector<int> steps;
    for (int guard = 0; guard < 10 && (steps.empty() || steps.back() != end); ++guard) {
      steps.push_back(reveal_step(0));
      if (steps.back() != one && steps.back() != two) continue;
      // Every character drawn puts ink on the screen.
      const int before = pixels_not(screen_surface, black, 0, 440, 800, 520);
      draw_glyph(0, steps.back() == one ? 1 : 2);
      EXPECT_GT(pixels_not(screen_surface, black, 0, 440, 800, 520), before) << steps.size();
    }
    EXPECT_EQ(steps, c.steps) << backlog_line(29);
    EXPECT_EQ(text_channels[0].x, c.end_x) << backlog_line(29);
    EXPECT_EQ(pixels_not(screen_surface, black, c.end_x + 2, 440, 800, 520), 0) << backlog_line(29);
  }
}

TEST(MessagePage, ScriptLineBreaksCostAStepEachAndDrawNothing) {
  reset_engine("AB\r\nCD$R\r\nE#A");
  begin_text_page();
  const int one = reveal_one_byte, none = reveal_nothing;
  EXPECT_EQ(reveal_steps(), (std::vector<int>{one, one, none, none, one, one, none, none, none, one, reveal_end}));
  EXPECT_EQ(text_channels[0].x, 32 + 14);
  EXPECT_EQ(text_channels[0].y, 460 + 35);
}

TEST(MessagePage, AdvancesAreTheFontSizeAndHalfOfIt) {
  reset_engine("あA$FONT_M_CHANGE 40 あA#A");
  begin_text_page();
  reveal_step(0);
  draw_glyph(0, 2);
  EXPECT_EQ(text_channels[0].x, 60);
  reveal_step(0);
  draw_glyph(0, 1);
  EXPECT_EQ(text_channels[0].x, 74);
  // The glyph and its shadow stay inside their cells, shadow 2 px off.
  EXPECT_EQ(pixels_not(screen_surface, black, 0, 0, 800, 460), 0);
  EXPECT_EQ(pixels_not(screen_surface, black, 76, 0, 800, 600), 0);
  EXPECT_GT(pixels_not(screen_surface, black, 60, 460, 74, 488), 20);
  EXPECT_GT(pixels_of(screen_surface, {30, 30, 30}), 20);
  EXPECT_GT(pixels_of(screen_surface, {255, 255, 255}), 20);
  reveal_page_at_once();
  EXPECT_EQ(text_channels[0].font_size, 40);
  EXPECT_EQ(text_channels[0].x, 74 + 40 + 20);
}

TEST(MessagePage, RevealPaceFollowsTheTextSpeed) {
  const std::string page(30, 'a');
  reset_engine(page + "#A");
  ASSERT_GE(run_until(&text_printing), 0);
  const int ticks = run_until(&script_running);
  EXPECT_GE(ticks, 580);
  EXPECT_LE(ticks, 620);

  // At speed 99 the page ends in the frame in which it starts.
  reset_engine(page + "#A");
  text_speed = 99;
  ASSERT_GE(run_until_page(page), 0);
  EXPECT_EQ(text_printing, 0);
  EXPECT_EQ(text_channels[0].x, 32 + 30 * 14);
}

TEST(MessagePage, ColourChangeKeepsTheLowBytes) {
  reset_engine("#MESSAGE_COLOR_CHANGE 300 0 0\r\nあ#A");
  text_speed = 99;
  run_until(&message_waiting);
  EXPECT_EQ(text_colour_r, 300);
  for (int channel : {0, 2, 3}) {
    const Colour c = text_channels[channel].text_colour;
    EXPECT_EQ(c.red, 44);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
  }
  EXPECT_GT(pixels_of(screen_surface, {44, 0, 0}), 20);
}

TEST(MessagePage, AreaChangeMovesOnlyTheNextPage) {
  reset_engine("#MESSAGE_AREA_CHANGE 100 300\r\nあ$R い#A\r\nう#A");
  step_script_until(&text_printing);
  EXPECT_EQ(text_channels[0].x, 100);
  EXPECT_EQ(text_channels[0].y, 300);
  EXPECT_EQ(text_channels[2].y, 300);
  EXPECT_EQ(text_channels[3].y, 300);
  reveal_page_at_once();
  EXPECT_EQ(text_channels[0].x, 32 + 28);  // "$R" went back to x 32
  EXPECT_EQ(text_channels[0].y, 335);
  EXPECT_GT(pixels_not(screen_surface, black, 100, 300, 128, 330), 20);
  run_until(&message_waiting);
  click_at(300, 100);
  step_script_until(&text_printing);
  EXPECT_EQ(text_channels[0].x, 32);
  EXPECT_EQ(text_channels[0].y, 460);
  EXPECT_EQ(text_channels[3].y, 492);
}

TEST(MessagePage, TwoLinePagesRevealSideBySideUntilBothEnd) {
  reset_engine("#DOUBLE_WORD_OUT\r\nAB$RCDE#_S_F#A\r\n");
  step_script_until(&text_printing);
  EXPECT_EQ(two_line_mode, 1);
  EXPECT_EQ(std::string(upper_line_buffer), "\r\nAB");
  EXPECT_EQ(std::string(lower_line_buffer), "CDE||F");
  EXPECT_EQ(backlog_line(29), "\r\nAB$RCDE|S_F");
  EXPECT_EQ(std::string(page_text), "\r\nAB$RCDE|S_F#A");
  // Ticks: the upper line's CR, LF, A, B against C, D, E, |, |, F.
  int steps = 0;
  while (text_printing && steps < 100) {
    plat_sleep(static_cast<uint32_t>(text_speed));
    reveal_tick();
    ++steps;
  }
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(text_channels[2].x, 32 + 2 * 14);
  EXPECT_EQ(text_channels[3].x, 32 + 6 * 14);
  EXPECT_GT(pixels_not(screen_surface, black, 32, 460, 60, 490), 20);
  EXPECT_GT(pixels_not(screen_surface, black, 32, 492, 74, 522), 20);
  run_until(&message_waiting);
  EXPECT_EQ(two_line_mode, 0);
}

TEST(MessagePage, TwoLinePageWithoutLineBreakIsAllUpperLine) {
  reset_engine("#DOUBLE_WORD_OUT\r\nABC#A");
  step_script_until(&text_printing);
  EXPECT_EQ(std::string(upper_line_buffer), "\r\nABC");
  EXPECT_EQ(std::string(lower_line_buffer), "");
  EXPECT_GE(run_until(&message_waiting), 0);
}

TEST(MessagePage, TheThirtyFirstPageDropsTheOldest) {
  std::string script;
  for (int i = 1; i <= 31; ++i) script += "p" + std::to_string(i) + "#A\r\n";
  reset_engine(script);
  text_speed = 99;
  for (int i = 0; i < 31; ++i) {
    ASSERT_GE(run_until(&message_waiting), 0);
    click_at(300, 100);
  }
  EXPECT_EQ(backlog_line(0), "p2");
  EXPECT_EQ(backlog_line(28), "p30");
  EXPECT_EQ(backlog_line(29), "p31");
}

TEST(MessagePage, OverlongPageKeepsItsFirstBytes) {
  // 253 one-byte characters and then a two-byte one that the limit cuts.
  reset_engine(std::string(253, 'x') + "ああ#A\r\n#FLAG_COPY 2 1\r\n");
  text_speed = 99;
  ASSERT_GE(run_until(&message_waiting), 0);
  EXPECT_EQ(std::strlen(backlog_store[29]), 254u);
  EXPECT_EQ(std::string(page_text).substr(0, 253), std::string(253, 'x'));
  click_at(300, 100);
  run_ticks(20);
  EXPECT_EQ(game_flags[2], 1);
}

TEST(MessagePage, OverlongTwoLinePageKeepsRoomForItsEnd) {
  reset_engine("#DOUBLE_WORD_OUT\r\n" + std::string(150, 'u') + "$R" + std::string(150, 'l') +
               "#A\r\n#FLAG_COPY 2 1\r\n");
  ASSERT_GE(run_until(&message_waiting), 0);
  EXPECT_EQ(std::strlen(backlog_store[29]), 253u);
  EXPECT_EQ(std::string(page_text).substr(251), std::string("ll#A"));
  EXPECT_EQ(std::string(upper_line_buffer), "\r\n" + std::string(150, 'u'));
  EXPECT_EQ(std::string(lower_line_buffer), std::string(99, 'l'));
  click_at(300, 100);
  run_ticks(20);
  EXPECT_EQ(game_flags[2], 1);
}

TEST(MessagePage, InlineNumbersAndWaits) {
  reset_engine("a$WAIT 500 b$FONT_M_CHANGE ;1;6 c$WAIT#A");
  begin_text_page();
  const uint32_t before = clock_now();
  reveal_page_at_once();
  EXPECT_EQ(clock_now() - before, 500u);
  EXPECT_EQ(text_channels[0].font_size, 16);
  EXPECT_EQ(text_channels[0].x, 32 + 14 + 14 + 8);
  EXPECT_EQ(text_printing, 0);
}

// The size an inline number sets is kept to the cells a glyph is drawn in,
// 0 to 600: the sizes a page can show stay as written, and the pen moves by
// no more than the tallest cell, so that a page of large numbers cannot run
// it past what an int holds.
TEST(MessagePage, FontSizeStaysWithinTheCellsAGlyphIsDrawnIn) {
  const struct {
    const char* number;
    int size;
  } cases[] = {{"-99999999", 0}, {"-1", 0},    {"0", 0},           {"1", 1},
               {"600", 600},     {"601", 600}, {"222222222", 600}, {"999999999", 600}};
  std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 12; ++i) glyphs += "あ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    reset_engine(std::string("$FONT_M_CHANGE ") + c.number + " " + glyphs + "#A");
    begin_text_page();
    reveal_page_at_once();
    EXPECT_EQ(text_channels[0].font_size, c.size);
    EXPECT_EQ(text_channels[0].x, 32 + 26 * (c.size / 2) + 12 * c.size);
  }
}

TEST(MessagePage, RaPausesThenClicksWhereTheMouseIs) {
  reset_engine("あ#RA\r\nい#RA\r\n");
  handle_mouse_message(msg_mouse_move, pack_position(300, 100));
  ASSERT_GE(run_until_page("あ"), 0);
  const uint32_t before = clock_now();
  ASSERT_GE(run_until_page("い"), 0);
  EXPECT_GE(clock_now() - before, 1500u);
  EXPECT_LT(clock_now() - before, 1600u);

  // Over the skip button the pause ends in skipping.
  reset_engine("あ#RA\r\nい#A\r\nう#A\r\n");
  handle_mouse_message(msg_mouse_move, pack_position(760, 580));
  run_until(&message_waiting, 3000);
  EXPECT_EQ(message_waiting, 0);
  EXPECT_EQ(skip_mode, 1);
  EXPECT_EQ(text_speed, 99);
  EXPECT_EQ(saved_text_speed, 20);
}

TEST(MessagePage, SkippingShowsPagesAtOnceAndEnds) {
  reset_engine("あ#A\r\nい#A\r\nう#A\r\nえ#A\r\n#SELECT 1\r\nお\r\n/\r\n");
  fill_surface(scene_surface, {0, 0, 80});
  ASSERT_GE(run_until(&message_waiting), 0);
  click_at(760, 580);  // the skip button
  EXPECT_EQ(skip_mode, 1);
  EXPECT_EQ(text_speed, 99);
  EXPECT_EQ(pixels_of(screen_surface, {0, 0, 80}), 800 * 600);
  run_ticks(30);
  EXPECT_EQ(backlog_line(29), "え");  // no page waited
  EXPECT_EQ(choice_waiting, 1);
  EXPECT_EQ(skip_mode, 0);  // SELECT ended it
  EXPECT_EQ(text_speed, 20);

  // A click ends skipping and restores the speed before it acts.
  reset_engine("あ#A\r\n#WAIT 1000\r\nい#A");
  run_until(&message_waiting);
  click_at(760, 580);
  run_ticks(50);
  ASSERT_EQ(timer_waiting, 1);
  click_at(300, 100);
  EXPECT_EQ(skip_mode, 0);
  EXPECT_EQ(text_speed, 20);
}

TEST(MessagePage, SkippingCutsTransitions) {
  const std::string script = "あ#A\r\n#CG_COPY 3\r\nい#A\r\n";
  reset_engine(script);
  ASSERT_GE(run_until(&message_waiting), 0);
  click_at(300, 100);
  uint32_t start = clock_now();
  ASSERT_GE(run_until_page("い"), 0);
  EXPECT_GT(clock_now() - start, 300u);  // the cross-fade took its time

  reset_engine(script);
  ASSERT_GE(run_until(&message_waiting), 0);
  click_at(760, 580);
  start = clock_now();
  ASSERT_GE(run_until_page("い"), 0);
  EXPECT_LT(clock_now() - start, 20u);
}

}  // namespace

namespace {

TEST(MessageButtons, TheColumnShowsTheButtonUnderTheMouse) {
  reset_engine("あ#A\r\n");
  const Colour frame = {1, 2, 3};
  const Colour strip[4] = {{40, 0, 0}, {0, 40, 0}, {0, 0, 40}, {40, 40, 0}};
  fill_buffer(message_frame_picture, frame);
  PixelBuffer strips[4] = {button_strip_0, button_strip_1, button_strip_2, button_strip_3};
  for (int i = 0; i < 4; ++i) fill_buffer(strips[i], strip[i]);
  scene_state.message_frame_shown = 1;
  ASSERT_GE(run_until(&message_waiting), 0);
  const struct {
    int y;
    Colour shown;
  } cases[] = {{455, strip[2]},
               {500, strip[0]},
               {530, strip[1]},
               {585, strip[3]},
               {519, frame},
               {300, frame},
               // the edges: menu 450-468, back 469-518, forward 520-569, skip 570-588
               {449, frame},
               {450, strip[2]},
               {468, strip[2]},
               {469, strip[0]},
               {518, strip[0]},
               {520, strip[1]},
               {569, strip[1]},
               {570, strip[3]},
               {588, strip[3]},
               {589, frame}};
  for (const auto& c : cases) {
    handle_mouse_message(msg_mouse_move, pack_position(760, c.y));
    run_ticks(1);
    EXPECT_EQ(pixels_not(screen_surface, c.shown, 755, 450, 771, 588), 0) << c.y;
    EXPECT_EQ(pixels_of(screen_surface, c.shown), 16 * 138) << c.y;  // nothing outside the column
  }
  // Drawn over, the column is drawn again at the next tick.
  fill_surface(screen_surface, black);
  run_ticks(1);
  EXPECT_EQ(pixels_not(screen_surface, frame, 755, 450, 771, 588), 0);
  // Without the frame the column is not drawn, but the buttons still answer.
  scene_state.message_frame_shown = 0;
  fill_surface(screen_surface, black);
  run_ticks(1);
  EXPECT_EQ(pixels_of(screen_surface, black), 800 * 600);
  click_at(760, 540);  // backlog forward: nothing while a page waits
  EXPECT_EQ(message_waiting, 1);
  click_at(760, 455);
  EXPECT_EQ(menu_opened_by_button, 1);
}

}  // namespace
