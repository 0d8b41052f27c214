// The engine driven through velmora-replay.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixture.h"

namespace {

// Runs the engine on small game folders and judges it from outside: a test hands velmora-replay a
// list of events, then reads the exit status, the error output, the logged events and the files
// the run left. Events are taken in order, so a `state` or `shot` line is a snapshot of that
// moment. Scripts set numbered flags to mark how far they got. first_flags cuts the state's flag
// array to its first n, to compare them with a short list.
std::vector<long long> first_flags(const std::string& state, size_t n) {
  std::vector<long long> all = json_int_array(state, "game_flags");
  if (all.size() > n) all.resize(n);
  return all;
}

// A folder without the first script is refused, in one line and before
// anything is written, unless the run is told to go on without it.
TEST(Replay, AFolderWithoutTheFirstScriptIsRefused) {
  GameFolder game;
  const ReplayOutcome r = run_replay(game, "run 200\nstate s.json\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.error_output.find("no s_00.kvo"), std::string::npos) << r.error_output;
  EXPECT_EQ(std::count(r.error_output.begin(), r.error_output.end(), '\n'), 1) << r.error_output;
  EXPECT_TRUE(r.log.empty()) << "no log is written";
  EXPECT_TRUE(r.output("s.json").empty());
}

// The same empty folder as above, let through by --no-script. The script counts as running but its
// cursor stays at 0, while t reaches the full 200: the clock goes on with nothing to read, and no
// box complains.
TEST(Replay, MissingFirstScriptStartsQuietlyAndStandsStill) {
  GameFolder game;
  const ReplayOutcome r = run_replay(game, "run 200\nstate s.json\n", "--no-script");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_TRUE(r.events("message_box").empty());
  const std::string state = r.output("s.json");
  EXPECT_EQ(json_number(state, "t"), 200);
  EXPECT_EQ(json_number(state, "script_running"), 1);
  EXPECT_EQ(json_number(state, "script_cursor"), 0);
  EXPECT_EQ(json_text(state, "script_file_name"), "s_00.kvo");
}

TEST(Replay, WaitHoldsTheFrameTickForItsDuration) {
  GameFolder game;
  game.script("s_00.kvo", "#WAIT 500\r\n#FLAG_COPY 1 1\r\n#WAIT -1\r\n#FLAG_COPY 2 1\r\n#WAIT 0\r\n#FLAG_COPY 3 1\r\n");
  const ReplayOutcome r = run_replay(game,
                                     "until timer_waiting\nstate begin.json\n"
                                     "until not timer_waiting\nstate end.json\n"
                                     "until timer_waiting\nstate minus_begin.json\n"
                                     "until not timer_waiting\nstate minus_end.json\n"
                                     "run 50\nstate last.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const long long begin = json_number(r.output("begin.json"), "t");
  const long long end = json_number(r.output("end.json"), "t");
  EXPECT_GE(end - begin, 500);
  // A wait seen to begin at t 10 has to be over between 510 and 512: not early, and late by no
  // more than 2.
  EXPECT_LE(end - begin, 502);
  EXPECT_EQ(json_number(r.output("end.json"), "game_flags"), 0) << "nothing ran during the wait";
  // WAIT -1 ends on the next tick.
  EXPECT_LE(json_number(r.output("minus_end.json"), "t") - json_number(r.output("minus_begin.json"), "t"), 2);
  // Flag 0 is not touched by the script; 1 to 3 show that the waits of 500, -1 and 0 were all left
  // behind, the last one within the closing run of 50.
  EXPECT_EQ(first_flags(r.output("last.json"), 4), (std::vector<long long>{0, 1, 1, 1}));
}

// The run plays the part of a second copy. Its box has no owner, as no main window was made, and
// the exit is logged with code 0.
TEST(Replay, SecondCopyShowsItsBoxAndEndsWithCodeZero) {
  GameFolder game;
  game.script("s_00.kvo", "#FLAG_COPY 1 1\r\n");
  const ReplayOutcome r = run_replay(game, "run 100\n", "--another-instance");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.events("message_box").size(), 1u);
  const std::string box = r.events("message_box")[0];
  EXPECT_EQ(json_text(box, "text"), "他のみろてぃあ☆作品が実行中です。");
  EXPECT_EQ(json_text(box, "caption"), "二重起動");
  EXPECT_EQ(json_text(box, "buttons"), "ok");
  EXPECT_NE(box.find("\"owner\": false"), std::string::npos);
  EXPECT_TRUE(r.events("window").empty()) << "no window is created";
  ASSERT_EQ(r.events("exit").size(), 1u);
  EXPECT_EQ(json_number(r.events("exit")[0], "code"), 0);
}

TEST(Replay, CloseAsksFirstAndYesEndsTheProgram) {
  GameFolder game;
  game.script("s_00.kvo", "#WAIT 100000\r\n");
  // Each `answer` stands before the `close` that raises the box, so the reply is ready when the
  // question comes. The first round says no and takes a state, the second says yes and waits for
  // the exit.
  const ReplayOutcome r =
      run_replay(game, "run 20\nanswer no\nclose\nrun 20\nstate alive.json\nanswer yes\nclose\nuntil exit 100\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  const auto boxes = r.events("message_box");
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes) {
    EXPECT_EQ(json_text(box, "text"), "終了してもよろしいですか？");
    EXPECT_EQ(json_text(box, "caption"), "終了確認");
    EXPECT_EQ(json_text(box, "buttons"), "yes_no");
    EXPECT_EQ(json_text(box, "icon"), "question");
    EXPECT_NE(box.find("\"owner\": true"), std::string::npos);
  }
  EXPECT_EQ(json_text(boxes[0], "answer"), "no");
  EXPECT_EQ(json_number(r.output("alive.json"), "timer_waiting"), 1) << "No leaves the game running";
  EXPECT_EQ(json_text(boxes[1], "answer"), "yes");
  ASSERT_EQ(r.events("exit").size(), 1u);
  EXPECT_NE(r.events("window").back().find("destroy"), std::string::npos);
}

TEST(Replay, UnknownCommandBoxThenTheScriptGoesOn) {
  GameFolder game;
  game.script("s_00.kvo", "#FLAG_COPY 1 1\r\n#NO_SUCH_COMMAND\r\n#FLAG_COPY 2 1\r\n");
  const ReplayOutcome r = run_replay(game, "run 100\nstate s.json\n");
  ASSERT_EQ(r.exit_code, 0);
  const auto boxes = r.events("message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(json_text(boxes[0], "text"), "[NO_SUCH_COMMAND]は無効なコマンドです。");
  EXPECT_EQ(json_text(boxes[0], "caption"), "エラー");
  EXPECT_NE(boxes[0].find("\"owner\": true"), std::string::npos) << "owned by the main window";
  // No `answer` line was given, so the log calls the answer `default` and names the button taken,
  // ok.
  EXPECT_EQ(json_text(boxes[0], "answer"), "default");
  EXPECT_EQ(json_text(boxes[0], "given"), "ok");
  EXPECT_EQ(first_flags(r.output("s.json"), 3), (std::vector<long long>{0, 1, 1}));
}

// Flag 1 is 3, so the check against 4 fails and the second block runs: flag 2 stays 0, flag 3
// becomes 1, and flag 4 shows that the script got out of the braces. Stored as Shift-JIS, マ and ボ
// end in the bytes of } and {, so a block search that looks at single bytes would find braces
// inside the Japanese text.
TEST(Replay, BranchBlocksWithTwoByteCharacters) {
  GameFolder game;
  game.script(
      "s_00.kvo",
      "#FLAG_COPY 1 3\r\n"
      "{\r\n#FLAG_CHECK_BIG 1 4\r\n## 一つ目 マ ボ\r\n#FLAG_COPY 2 1\r\n/\r\n## 二つ目 マ ボ\r\n#FLAG_COPY 3 1\r\n}\r\n"
      "*終点:\r\n#FLAG_COPY 4 1\r\n");
  const ReplayOutcome r = run_replay(game, "run 200\nstate s.json\n");
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.events("message_box").empty());
  EXPECT_EQ(first_flags(r.output("s.json"), 5), (std::vector<long long>{0, 3, 0, 1, 1}));
}

TEST(Replay, SameInputGivesIdenticalOutputs) {
  GameFolder game;
  game.script("s_00.kvo", "#FLAG_COPY 1 1\r\n#BAD\r\n#WAIT 30\r\n#FLAG_COPY 2 2\r\n");
  const std::string events = "move 10 10\nrun 10\nclick 400 300\nkey space\nrun 100\nstate s.json\nshot w.png\n";
  const ReplayOutcome a = run_replay(game, events);
  const ReplayOutcome b = run_replay(game, events);
  ASSERT_EQ(a.exit_code, 0);
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.output("s.json"), b.output("s.json"));
  // Two missing pictures would compare equal, so one has to be there first.
  EXPECT_FALSE(a.output("w.png").empty());
  EXPECT_EQ(a.output("w.png"), b.output("w.png"));
}

// Status 0 is a run that used up its events, 2 an `until` not reached, an unknown event or a
// refused argument, and 3 the time limit. The script is one long wait and shows no page, so
// `message_waiting` can't come true in the second case.
TEST(Replay, ExitStatusesOfTheRunner) {
  GameFolder game;
  game.script("s_00.kvo", "#WAIT 100000\r\n");
  struct Case {
    const char* events;
    const char* arguments;
    int status;
  } cases[] = {
      {"run 10\n", "", 0},
      {"until message_waiting 50\n", "", 2},
      {"jump 3\n", "", 2},
      {"run 1000\n", "--timeout 100", 3},
      {"run 1\n", "--desktop 800x600", 2},
  };
  for (const Case& c : cases) {
    const ReplayOutcome r = run_replay(game, c.events, c.arguments);
    EXPECT_EQ(r.exit_code, c.status) << c.events << " " << c.arguments << " " << r.error_output;
  }
}

// An until not reached names its condition and the engine flags that were
// set instead, as the run stops and after the game has ended.
TEST(Replay, AnUntilNotReachedNamesTheFlagsThatWereOn) {
  GameFolder game;
  game.script("s_00.kvo", "ページ#A\r\n#FILE_JUMP s_00;\r\n");
  const struct {
    const char* events;
    const char* reason;
  } cases[] = {
      {"until message_waiting 5000\nkey a\nuntil choice_waiting 100\n",
       "line 3: until choice_waiting was not reached; on: message_waiting, auto_mode"},
      {"until message_waiting 5000\nuntil not message_waiting 100\n",
       "line 2: until not message_waiting was not reached; on: message_waiting"},
      {"until message_waiting 5000\nanswer yes\nclose\nuntil exit 5000\nuntil title_screen_open\n",
       "line 5: until title_screen_open was not reached (the game ended); on: message_waiting"},
  };
  for (const auto& c : cases) {
    // The long delay keeps auto mode, which `key a` turns on in the first case, from turning the
    // page within the 100 that follow; message_waiting has to stay on to be listed.
    const ReplayOutcome r = run_replay(game, c.events, "--auto-delay 600000");
    EXPECT_EQ(r.exit_code, 2) << c.events;
    EXPECT_EQ(r.error_output, std::string("velmora-replay: ") + c.reason + "\n") << c.events;
  }
}

}  // namespace
