// Hit regions, the pointer moves of the arrow keys, the clock, mode
// switching, and what the loop may skip after a frame tick.
#include <gtest/gtest.h>

#include "audio/audio.h"
#include "core/state.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "support/engine_env.h"
#include "support/fixture.h"
#include "text/message.h"
#include "text/waiting.h"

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

// Every main mode and every overlay of the mode table has its row in the
// shell's table (menu_level one per level), so that a flag added to one
// table and not the other is found here.
TEST_F(Shell, EveryModeOfTheModeTableHasItsRow) {
  for (const ModeFlag& m : mode_flags) {
    if (m.kind == mode_other) continue;
    const int levels = m.flag == &menu_level ? 2 : 1;
    for (int level = 1; level <= levels; ++level) {
      *m.flag = level;
      int rows = 0;
      for (int i = 0; i < mode_row_count; ++i) rows += mode_rows[i].flag == m.flag && mode_row_active(mode_rows[i]);
      EXPECT_EQ(rows, 1) << m.name << " at " << level;
      *m.flag = 0;
    }
  }
  for (int i = 0; i < mode_row_count; ++i) {
    bool listed = false;
    for (const ModeFlag& m : mode_flags) listed = listed || m.flag == mode_rows[i].flag;
    EXPECT_TRUE(listed) << "row " << i;
  }
}

// The way back from a screen over the game, from every flag set: the one
// waiting mode, no overlay, the other flags as they were, the pen home.
TEST_F(Shell, ReturningToTheWaitingGameLeavesItsModeAlone) {
  for (const int resume : {resume_page, resume_choices}) {
    for (const ModeFlag& m : mode_flags) *m.flag = 1;
    text_channels[0].x = text_channels[0].y = 7;
    return_to_waiting(resume);
    const int* waiting = resume == resume_page ? &message_waiting : &choice_waiting;
    for (const ModeFlag& m : mode_flags)
      EXPECT_EQ(*m.flag, m.kind == mode_other || m.flag == waiting ? 1 : 0) << m.name << " " << resume;
    EXPECT_EQ(text_channels[0].x, text_channels[0].home_x);
    EXPECT_EQ(text_channels[0].y, text_channels[0].home_y);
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

// A turn of the message loop that runs a tick, and what the idle rule says
// after it.
IdleWait tick(int calm_ticks) {
  plat_sleep(1);
  frame_tick();
  return frame_idle(calm_ticks);
}

TEST_F(Shell, TheIdleRuleWaitsOnlyForWhatTheModesWaitFor) {
  // No music: the keep-alive's restarts fail, the second and later alike.
  close_music_device();
  mci_open_command[0] = 0;
  tick(1);
  struct Case {
    const char* what;
    void (*set_up)();
    int quiescent[3];  // after the first, second and third tick in the mode
    int timed;         // then: due at the deadline below
    int due_in;        // ms after the mode was set up
  };
  const Case cases[] = {
      {"script",
       [] {
         set_script_text("#FLAG_COPY 1 1 #FLAG_COPY 2 1 #FLAG_COPY 3 1 #FLAG_COPY 4 1 #FLAG_COPY 5 1");
         switch_mode(mode_script_running);
       },
       {0, 0, 0},
       0,
       0},
      {"the end of the script", [] { switch_mode(mode_script_running); }, {1, 1, 1}, 0, 0},
      // Only the clock ends a WAIT, and no keep-alive runs meanwhile.
      {"wait", [] { start_wait(500); }, {1, 1, 1}, 1, 500},
      {"a wait over",
       [] {
         set_script_text("#FLAG_COPY 1 1 #FLAG_COPY 2 1 #FLAG_COPY 3 1");
         start_wait(0);
       },
       {0, 0, 0},
       0,
       0},
      // The first character comes at the first tick, the next one
      // text_speed ms after it.
      {"reveal",
       [] {
         set_script_text("あいうえお#A");
         begin_text_page();
       },
       {1, 1, 1},
       1,
       1 + 20},
      // The page at once, then the script's A, then the page waits drawn.
      {"whole page at once",
       [] {
         set_script_text("あいうえお#A");
         begin_text_page();
         text_speed = 99;
       },
       {0, 0, 1},
       0,
       0},
      // A screen that hovers is drawn by the tick after it is set up.
      {"page", [] { switch_mode(mode_message_waiting); }, {0, 1, 1}, 0, 0},
      {"choices", [] { switch_mode(mode_choice_waiting); }, {0, 1, 1}, 0, 0},
      {"backlog", [] { switch_mode(mode_backlog_open); }, {0, 1, 1}, 0, 0},
      {"configuration", [] { switch_mode(mode_menu_level), menu_level = 2; }, {0, 1, 1}, 0, 0},
      {"scene view", [] { switch_mode(mode_menu_level), scene_view_open = 1; }, {0, 1, 1}, 0, 0},
      {"save screen", [] { switch_mode(mode_menu_level), save_screen_open = 1; }, {0, 1, 1}, 0, 0},
      {"load screen from the title",
       [] {
         switch_mode(mode_menu_level), menu_level = 0;
         load_screen_open = 1;
       },
       {0, 1, 1},
       0,
       0},
      {"title", [] { switch_mode(mode_title_screen_open); }, {0, 1, 1}, 0, 0},
      {"map", [] { switch_mode(mode_map_select_open); }, {0, 1, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_engine_for_test();
    tick(2);
    c.set_up();
    const uint32_t set_at = clock_now();
    IdleWait idle{};
    for (int n = 0; n < 3; ++n) {
      idle = tick(n + 1);
      EXPECT_EQ(idle.quiescent, c.quiescent[n]) << "after tick " << n + 1;
    }
    EXPECT_EQ(idle.timed, c.timed);
    if (c.timed) {
      EXPECT_EQ(idle.deadline, set_at + static_cast<uint32_t>(c.due_in));
    }
  }
}

TEST_F(Shell, AHoveringScreenIsDrawnAfreshAfterEveryMessage) {
  close_music_device();
  mci_open_command[0] = 0;
  switch_mode(mode_message_waiting);
  tick(1);
  EXPECT_EQ(tick(2).quiescent, 1);
  // A message came (the pointer moved): the next tick draws, the one after
  // it has nothing left to draw.
  EXPECT_EQ(tick(1).quiescent, 0);
  EXPECT_EQ(tick(2).quiescent, 1);
  // A tick that changes the modes (the script reaches the next page's end)
  // has not run wholly in the new ones: the next tick draws them.
  set_script_text("#FLAG_COPY 1 1\r\n#A");
  switch_mode(mode_script_running);
  EXPECT_EQ(tick(1).quiescent, 0);
  EXPECT_EQ(tick(2).quiescent, 0);
  ASSERT_EQ(script_running, 1);
  EXPECT_EQ(tick(2).quiescent, 0);
  ASSERT_EQ(message_waiting, 1);
  EXPECT_EQ(tick(2).quiescent, 1);
}

}  // namespace
