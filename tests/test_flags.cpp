// Flags, conditional branches, label jumps and FLAG_INIT.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "support/fixture.h"
#include "support/text_harness.h"

namespace {

// Runs a script from a fresh engine until the cursor reaches the closing zero byte or
// script_running drops to 0. The guard ends a script that loops for ever after 100000 steps
// without reporting it, so the caller's checks on the flags have to catch that.
void run_script(const std::string& script) {
  reset_engine(script);
  for (int guard = 0; guard < 100000 && script_buffer[script_cursor] != 0 && script_running; ++guard)
    interpreter_step();
}

// flag 9 tells the branch taken: 1 the first, 2 the second.
std::string branch_on(const std::string& set_up, const std::string& test) {
  // The slash parts the two branches. A 0 left in flag 9 would mean that neither ran, so the
  // set-up must not write flag 9 itself.
  return set_up + "{" + test + "\r\n#FLAG_COPY 9 1\r\n/#FLAG_COPY 9 2\r\n}\r\n";
}

// The rows pin down the comparisons: #FLAG_CHECK_BIG holds for equal values too and is signed (-1
// is not big against 0), and #FLAG_CHECK_EVEN tests equality, not parity. Counting wraps at 32
// bits: three times 999999999 is 2999999997, less 4294967296 gives -1294967299. Flag 254 can still
// be written, 255 cannot.
TEST(Flags, CommandsAndBranches) {
  const struct {
    std::string script;
    int index;
    int32_t value;
  } cases[] = {
      {"#FLAG_COPY 5 3\r\n#FLAG_COUNT 5 -1\r\n", 5, 2},
      {"#FLAG_COPY 1 999999999\r\n#FLAG_COUNT 1 999999999\r\n#FLAG_COUNT 1 999999999\r\n", 1, -1294967299},
      {branch_on("#FLAG_COPY 5 2\r\n", "#FLAG_CHECK_BIG 5 2"), 9, 1},
      {branch_on("#FLAG_COPY 5 1\r\n", "#FLAG_CHECK_BIG 5 2"), 9, 2},
      {branch_on("#FLAG_COPY 5 -1\r\n", "#FLAG_CHECK_BIG 5 0"), 9, 2},
      {branch_on("", "#FLAG_CHECK_EVEN 7 0"), 9, 1},
      {branch_on("#FLAG_COPY 7 4\r\n", "#FLAG_CHECK_EVEN 7 3"), 9, 2},
      // Indexes outside the table read as 0 and are not written.
      {branch_on("#FLAG_COPY 300 5\r\n#FLAG_COPY -1 5\r\n", "#FLAG_CHECK_EVEN 300 0"), 9, 1},
      {"#FLAG_COPY 255 5\r\n#FLAG_COUNT -7 5\r\n#FLAG_COPY 254 6\r\n", 254, 6},
  };
  for (const auto& c : cases) {
    run_script(c.script);
    EXPECT_EQ(game_flags[c.index], c.value) << c.script;
  }
  run_script("#FLAG_COPY 255 5\r\n#FLAG_COPY -1 5\r\n");
  // The whole table is read, so a refused write that landed in some other flag would be found as
  // well.
  for (int i = 0; i < game_flag_count; ++i) ASSERT_EQ(game_flags[i], 0) << i;
}

TEST(Flags, InitClearsFlagsModesAndSceneButNotTheTextSpeed) {
  reset_engine("#FLAG_INIT\r\n#FLAG_COPY 2 1\r\n");
  // These values are set after reset_engine, so what clears them is the single step below, which
  // runs #FLAG_INIT.
  game_flags[201] = 1;
  game_flags[0] = 4;
  text_speed = 99;
  skip_mode = 1;
  scene_view_open = 1;
  two_line_mode = 1;
  scene_state.back_key = 3;
  interpreter_step();
  EXPECT_EQ(game_flags[201], 0);
  EXPECT_EQ(game_flags[0], 0);
  EXPECT_EQ(text_speed, 99);
  EXPECT_EQ(skip_mode, 0);
  EXPECT_EQ(scene_view_open, 0);
  EXPECT_EQ(two_line_mode, 1);
  EXPECT_EQ(scene_state.back_key, 0);
  EXPECT_EQ(script_running, 1);
}

TEST(Flags, InitClearsEveryModeFlagButTheMapScreenFadeAndTwoLineMode) {
  const struct {
    int* flag;
    // The name is there for the failure message, as a pointer would not tell which flag went
    // wrong.
    const char* name;
    int after;  // the flag's value after FLAG_INIT, set to 7 before it
  } cases[] = {
      {&script_running, "script_running", 1},     {&text_printing, "text_printing", 0},
      {&message_waiting, "message_waiting", 0},   {&transition_running, "transition_running", 0},
      {&choice_waiting, "choice_waiting", 0},     {&menu_level, "menu_level", 0},
      {&backlog_open, "backlog_open", 0},         {&title_screen_open, "title_screen_open", 0},
      {&map_select_open, "map_select_open", 7},   {&save_screen_open, "save_screen_open", 0},
      {&load_screen_open, "load_screen_open", 0}, {&scene_view_open, "scene_view_open", 0},
      {&timer_waiting, "timer_waiting", 0},       {&skip_mode, "skip_mode", 0},
      {&effects_off, "effects_off", 0},           {&software_fade, "software_fade", 7},
      {&two_line_mode, "two_line_mode", 7},
  };
  for (const auto& c : cases) {
    // Each flag is tried by itself on a reset engine, so a failure points to that flag and not to
    // a mix of modes.
    reset_engine("#FLAG_INIT\r\n");
    *c.flag = 7;
    interpreter_step();
    EXPECT_EQ(*c.flag, c.after) << c.name;
    // The script must still be running whichever flag held the 7. In the script_running row this
    // means that the 7 itself was replaced by 1.
    EXPECT_EQ(script_running, 1) << c.name;
  }
}

TEST(Flags, LabelJumps) {
  // The first of two equal labels wins, also from below both.
  run_script(
      "\r\n*L:\r\n#FLAG_COUNT 1 1\r\n*L:\r\n#FLAG_COUNT 2 1\r\n"
      "{#FLAG_CHECK_EVEN 2 3\r\n/#LABEL_JUMP *L:\r\n}\r\n#FLAG_COPY 9 1\r\n");
  // Each pass adds 1 to both flags and jumps back until flag 2 is 3. A jump to the second label
  // would skip the first count and leave flag 1 at 1, so 3 in both proves that the first label was
  // taken each time.
  EXPECT_EQ(game_flags[1], 3);
  EXPECT_EQ(game_flags[2], 3);
  // Flag 9 is written behind the block, so it shows that the empty first branch left the loop.
  EXPECT_EQ(game_flags[9], 1);

  // The star belongs to the name: L: is not found although *L: stands in the script. The box shows
  // the name just as the command gave it.
  const struct {
    const char* script;
    const char* shown;
  } missing[] = {
      {"#LABEL_JUMP L:\r\n#FLAG_COPY 1 1\r\n*L:\r\n#FLAG_COPY 2 1\r\n", "L:"},
      {"#LABEL_JUMP *M:\r\n#FLAG_COPY 1 1\r\n*L:\r\n#FLAG_COPY 2 1\r\n", "*M:"},
  };
  for (const auto& m : missing) {
    // The count is compared with its value before the run, so boxes from earlier cases do not
    // matter.
    const int boxes = headless_message_box_count();
    run_script(m.script);
    EXPECT_EQ(headless_message_box_count(), boxes + 1) << m.script;
    EXPECT_EQ(headless_last_box_text(), cp932(std::string("ラベル[") + m.shown + "]が設定されていません"));
    EXPECT_EQ(game_flags[1], 1) << m.script;  // the script went on behind the command
    EXPECT_EQ(game_flags[2], 1) << m.script;
  }
}

}  // namespace
