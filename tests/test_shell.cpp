// Hit regions, the pointer moves of the arrow keys, the clock, mode switching.
#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "support/engine_env.h"
#include "text/message.h"

namespace {

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_for_test(); }
};

TEST_F(Shell, HitTestFindsTheLowestIndexWithInclusiveBounds) {
  set_hit_region(3, 10, 10, 20, 20);
  set_hit_region(7, 15, 15, 30, 30);
  struct Case {
    int x, y, hit;
  } cases[] = {
      {10, 10, 3}, {20, 20, 3}, {21, 20, 7}, {17, 17, 3}, {30, 30, 7}, {31, 30, -1}, {9, 15, -1}, {999, 999, 0},
  };
  for (const Case& c : cases) {
    mouse_x = c.x;
    mouse_y = c.y;
    EXPECT_EQ(hit_test(), c.hit) << c.x << "," << c.y;
  }
  clear_hit_regions();
  for (int x = 0; x < 800; x += 37)
    for (int y = 0; y < 600; y += 41) {
      mouse_x = x;
      mouse_y = y;
      ASSERT_EQ(hit_test(), -1);
    }
}

TEST_F(Shell, MouseMessagesRecordUnsigned16BitPositions) {
  handle_mouse_message(msg_mouse_move, pack_position(123, 456));
  EXPECT_EQ(mouse_x, 123);
  EXPECT_EQ(mouse_y, 456);
  handle_mouse_message(msg_mouse_move, pack_position(-1, 2));
  EXPECT_EQ(mouse_x, 65535);
}

struct MoveCase {
  int left, up, right, down;
  int dx, dy;
};

TEST_F(Shell, ArrowKeysMoveThePointer) {
  const MoveCase cases[] = {
      {0, 1, 1, 0, 5, -6},   // up and right: (100, 100) -> (105, 94)
      {1, 1, 0, 0, -6, -6},  // up and left
      {1, 0, 0, 1, -6, 5},   // down and left
      {0, 0, 1, 1, 5, 5},    // down and right
      {0, 1, 0, 1, 0, -8},   // up and down: up wins
      {1, 1, 1, 0, 5, -6},   // up, right and left: up and right
      {0, 0, 1, 0, 8, 0},   {1, 0, 0, 0, -8, 0}, {0, 0, 0, 1, 0, 8}, {0, 0, 0, 0, 0, 0},
  };
  for (const MoveCase& c : cases) {
    plat_set_cursor_pos(100, 100);
    arrow_left_held = c.left;
    arrow_up_held = c.up;
    arrow_right_held = c.right;
    arrow_down_held = c.down;
    move_cursor_by_keys();
    int x, y;
    plat_get_cursor_pos(&x, &y);
    EXPECT_EQ(x - 100, c.dx) << c.left << c.up << c.right << c.down;
    EXPECT_EQ(y - 100, c.dy) << c.left << c.up << c.right << c.down;
  }
  arrow_left_held = arrow_up_held = arrow_right_held = arrow_down_held = 0;
}

TEST_F(Shell, KeyMessagesHoldAndReleaseArrows) {
  plat_set_cursor_pos(200, 200);
  handle_key_message(msg_key_down, key_right);
  handle_key_message(msg_key_down, key_right);  // auto-repeat moves again
  EXPECT_EQ(arrow_right_held, 1);
  handle_key_message(msg_key_up, key_right);
  EXPECT_EQ(arrow_right_held, 0);
  int x, y;
  plat_get_cursor_pos(&x, &y);
  EXPECT_EQ(x, 216);
  EXPECT_EQ(y, 200);
}

TEST_F(Shell, ClockReachedUsesUnsignedWrappingSums) {
  plat_sleep(0x20);  // the virtual clock now stands past 0x10
  const uint32_t now = clock_now();
  EXPECT_EQ(clock_reached(now, 0), 1);
  EXPECT_EQ(clock_reached(now, 1), 0);
  EXPECT_EQ(clock_reached(now + 1, -1), 1) << "-1 wraps to the start itself";
  EXPECT_EQ(clock_reached(now - 10, 10), 1);
  // A sum that wraps past 2^32 lands below now and counts as reached.
  EXPECT_EQ(clock_reached(0xFFFFFFF0u, 0x20), 1);
  EXPECT_EQ(clock_reached(0xFFFFFFF0u, 0x11 + static_cast<int>(now)), 0);
}

TEST_F(Shell, SwitchModeSetsOneMainModeAndKeepsTheOthers) {
  skip_mode = 1;
  save_screen_open = 1;
  switch_mode(mode_choice_waiting);
  EXPECT_EQ(choice_waiting, 1);
  EXPECT_EQ(script_running + text_printing + message_waiting + transition_running + menu_level + backlog_open +
                title_screen_open + map_select_open,
            0);
  EXPECT_EQ(skip_mode, 1);
  EXPECT_EQ(save_screen_open, 1);
}

TEST_F(Shell, SwitchModeSetsExactlyTheFlagItNames) {
  const struct {
    int mode;
    int* flag;
  } cases[] = {
      {mode_script_running, &script_running},   {mode_text_printing, &text_printing},
      {mode_message_waiting, &message_waiting}, {mode_transition_running, &transition_running},
      {mode_choice_waiting, &choice_waiting},   {mode_menu_level, &menu_level},
      {mode_backlog_open, &backlog_open},       {mode_title_screen_open, &title_screen_open},
      {mode_map_select_open, &map_select_open},
  };
  for (const auto& c : cases) {
    for (const auto& other : cases) *other.flag = 5;
    switch_mode(c.mode);
    for (const auto& other : cases) EXPECT_EQ(*other.flag, other.flag == c.flag ? 1 : 0) << c.mode;
  }
}

TEST_F(Shell, ClickEndsSkippingInEveryMode) {
  text_speed = 99;
  saved_text_speed = 35;
  skip_mode = 1;
  route_click();
  EXPECT_EQ(skip_mode, 0);
  EXPECT_EQ(text_speed, 35);
  EXPECT_EQ(script_running, 1);
}

}  // namespace
