// Choices: rows and hit regions, picking a branch, the choice lines, the
// hover highlight, the message buttons while choices wait, the back jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "graphics/surfaces.h"
#include "platform/common/encoding.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "support/fixture.h"
#include "support/text_harness.h"
#include "text/choice.h"

namespace {

// A choice block of n choices whose branch k sets flag 1 to k + 1; flag 3
// shows that the script went on behind the block.
std::string choice_script(int n, int count_written) {
  std::string s = "{#SELECT " + std::to_string(count_written) + "\r\n";
  for (int i = 0; i < n; ++i) s += "choice " + std::to_string(i) + "\r\n";
  for (int i = 0; i < n; ++i) s += "/#FLAG_COPY 1 " + std::to_string(i + 1) + "\r\n";
  return s + "}\r\n#FLAG_COPY 3 9\r\n";
}

// Pixels of the choice rows between y0 and y1 with more red than green.
int reddish(int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 32; x < 750; ++x) {
      const Colour c = pixel_at(screen_surface, x, y);
      n += c.red > c.green + 20 ? 1 : 0;
    }
  return n;
}

void start_choices(const std::string& script) {
  reset_engine(script);
  ASSERT_GE(run_until(&choice_waiting, 1000), 0);
}

TEST(Choices, RowsAndTheGapBetweenThem) {
  start_choices(choice_script(2, 2));
  EXPECT_EQ(choice_count, 2);
  EXPECT_EQ(choice_y[0], 460);
  EXPECT_EQ(choice_y[1], 495);
  EXPECT_EQ(hit_regions[0][1], 458);
  EXPECT_EQ(hit_regions[0][3], 490);
  EXPECT_EQ(hit_regions[1][0], 32);
  EXPECT_EQ(hit_regions[1][2], 750);
  click_at(40, 491);
  click_at(40, 492);
  EXPECT_EQ(choice_waiting, 1);
  click_at(40, 493);
  EXPECT_EQ(script_running, 1);
  EXPECT_EQ(choice_texts[0][0], 0);
  run_ticks(50);
  EXPECT_EQ(game_flags[1], 2);
  EXPECT_EQ(game_flags[3], 9);
}

TEST(Choices, APickSkipsToItsBranch) {
  const struct { int n, written, row, flag; } cases[] = {{3, 3, 0, 1}, {3, 3, 2, 3}, {4, 4, 3, 4}, {6, 6, 3, 4}};
  for (const auto& c : cases) {
    start_choices(choice_script(c.n, c.written));
    EXPECT_EQ(choice_count, std::min(c.written, 4));
    click_at(100, 460 + 35 * c.row + 10);
    run_ticks(50);
    EXPECT_EQ(game_flags[1], c.flag) << c.n << " " << c.row;
    EXPECT_EQ(game_flags[3], 9) << c.n << " " << c.row;
  }
}

// Choice k skips k + 1 separators; every skip that finds none shows the
// braces box, also those that start on the end of the text.
TEST(Choices, EverySkipThatFindsNoSeparatorShowsTheBox) {
  const std::string one_separator = "{#SELECT 3\r\na\r\nb\r\nc\r\n/#FLAG_COPY 1 1\r\n}\r\n";
  const std::string none = "{#SELECT 3\r\na\r\nb\r\nc\r\n}\r\n";
  const struct {
    const std::string& script;
    int row, boxes;
  } cases[] = {{one_separator, 0, 0}, {one_separator, 1, 1}, {one_separator, 2, 2}, {none, 0, 1}, {none, 2, 3}};
  for (const auto& c : cases) {
    start_choices(c.script);
    const int before = headless_message_box_count();
    click_at(100, 460 + 35 * c.row + 10);
    EXPECT_EQ(script_running, 1) << c.script << c.row;
    EXPECT_EQ(headless_message_box_count() - before, c.boxes) << c.script << c.row;
    if (c.boxes > 0) {
      EXPECT_EQ(headless_last_box_text(), cp932("{ }対応あってる？"));
    }
  }
}

TEST(Choices, ACountBelowOneOffersNothing) {
  reset_engine(choice_script(0, 0));
  run_ticks(50);
  EXPECT_EQ(choice_waiting, 0);
  EXPECT_EQ(choice_count, 0);
  EXPECT_EQ(game_flags[3], 9);
}

TEST(Choices, LinesKeepLeadingSpacesAndSkipBlankLines) {
  start_choices("{#SELECT 2\r\n\r\n\r\n  前へ\r\n\t後ろへ\r\n/\r\n/\r\n}");
  EXPECT_EQ(cp932_to_utf8(choice_texts[0]), "  前へ");
  EXPECT_EQ(cp932_to_utf8(choice_texts[1]), "後ろへ");
  EXPECT_EQ(choice_texts[2][0], 0);
}

TEST(Choices, TheRowUnderTheMouseIsRed) {
  start_choices(choice_script(2, 2));
  const Colour red = {255, 0, 0}, white = {255, 255, 255};
  const int white_rows = pixels_of(screen_surface, white);
  EXPECT_GT(white_rows, 50);
  EXPECT_EQ(pixels_of(screen_surface, red), 0);
  handle_mouse_message(msg_mouse_move, pack_position(100, 500));
  run_ticks(1);
  EXPECT_GT(pixels_of(screen_surface, red), 20);
  EXPECT_GT(reddish(493, 526), 20);
  EXPECT_EQ(reddish(458, 491), 0);  // the upper row stays white
  handle_mouse_message(msg_mouse_move, pack_position(100, 300));
  run_ticks(1);
  EXPECT_EQ(pixels_of(screen_surface, red), 0);
}

TEST(Choices, RedrawingEveryFrameLeavesTheRowsAsTheyWere) {
  start_choices(choice_script(3, 3));
  handle_mouse_message(msg_mouse_move, pack_position(100, 500));
  run_ticks(1);
  const std::vector<uint8_t> hovered(screen_surface->pixels, screen_surface->pixels + pixel_bytes);
  run_ticks(40);
  EXPECT_TRUE(std::equal(hovered.begin(), hovered.end(), screen_surface->pixels));
  // Away and back again: the same picture, edges not thickened.
  handle_mouse_message(msg_mouse_move, pack_position(100, 300));
  run_ticks(3);
  handle_mouse_message(msg_mouse_move, pack_position(100, 500));
  run_ticks(3);
  EXPECT_TRUE(std::equal(hovered.begin(), hovered.end(), screen_surface->pixels));
}

TEST(Choices, SkipButtonDoesNothingWhileChoicesWait) {
  start_choices(choice_script(2, 2));
  click_at(760, 580);
  EXPECT_EQ(skip_mode, 0);
  EXPECT_EQ(choice_waiting, 1);
  EXPECT_EQ(text_speed, 20);
}

TEST(Choices, RightClickJumpsBackToTheScenarioLabel) {
  start_choices("\r\n*SCR_BACK:\r\n#FLAG_COUNT 5 1\r\n" + choice_script(2, 2));
  fill_surface(scene_surface, {0, 0, 80});
  right_click_at(100, 470);
  EXPECT_EQ(script_running, 1);
  EXPECT_EQ(choice_texts[0][0], 0);
  EXPECT_EQ(pixels_of(screen_surface, {0, 0, 80}), 800 * 600);
  ASSERT_GE(run_until(&choice_waiting, 1000), 0);
  EXPECT_EQ(game_flags[5], 2);

  // Without the label: the box, and the menu opens over the choices.
  start_choices(choice_script(2, 2));
  const int boxes = headless_message_box_count();
  right_click_at(100, 470);
  EXPECT_EQ(headless_message_box_count(), boxes + 1);
  EXPECT_EQ(headless_last_box_text(), cp932("ラベル[*SCR_BACK:]が設定されていません"));
  EXPECT_EQ(menu_level, 1);
  EXPECT_EQ(resume_state, 2);
  EXPECT_EQ(cp932_to_utf8(choice_texts[1]), "choice 1");
}

TEST(Choices, MenuButtonWhileChoicesWaitDoesNotJumpBack) {
  start_choices("\r\n*SCR_BACK:\r\n#FLAG_COUNT 5 1\r\n" + choice_script(2, 2));
  const int boxes = headless_message_box_count();
  for (const auto& at : {std::pair{755, 450}, std::pair{771, 468}, std::pair{763, 459}}) {
    click_at(at.first, at.second);
    EXPECT_EQ(menu_opened_by_button, 1) << at.first << " " << at.second;
    EXPECT_EQ(menu_level, 1) << at.first << " " << at.second;
    EXPECT_EQ(resume_state, 2) << at.first << " " << at.second;
    // Esc closes the menu: no choices wait then, so there is no jump.
    handle_key_message(msg_key_up, key_escape);
    EXPECT_EQ(choice_waiting, 1) << at.first << " " << at.second;
    EXPECT_EQ(cp932_to_utf8(choice_texts[0]), "choice 0") << at.first << " " << at.second;
  }
  run_ticks(50);
  EXPECT_EQ(choice_waiting, 1);
  EXPECT_EQ(game_flags[5], 1) << "the label's lines did not run again";
  EXPECT_EQ(headless_message_box_count(), boxes);

  // Esc over the waiting choices is no longer the button's: it jumps back.
  handle_key_message(msg_key_up, key_escape);
  EXPECT_EQ(menu_opened_by_button, 0);
  EXPECT_EQ(script_running, 1);
  EXPECT_EQ(choice_texts[0][0], 0);
  ASSERT_GE(run_until(&choice_waiting, 1000), 0);
  EXPECT_EQ(game_flags[5], 2);
}

}  // namespace
