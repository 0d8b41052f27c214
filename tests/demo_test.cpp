// The demo game: its scripts lint clean, and a player who clicks through
// it reaches the end without a single error box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// A copy of the generated demo, so that runs write their files elsewhere.
void copy_demo(const GameFolder& game) {
  for (const auto& entry : fs::directory_iterator(VELMORA_DEMO_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kvo" && name.rfind("SAVE", 0) != 0 && name != "SYS.kvo")
      fs::copy_file(entry.path(), game.path() + "/" + name);
  }
  // The system-data file as the demo ships it (the generated folder's own
  // may hold a player's settings).
  game.system_data("window_mode=1");
}

TEST(Demo, ScriptsLintClean) {
  std::string files;
  for (const auto& entry : fs::directory_iterator(VELMORA_DEMO_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("s", 0) == 0 || name.rfind("test_", 0) == 0) files += " " + entry.path().string();
  }
  ASSERT_NE(files.find("s_00.kvo"), std::string::npos);
  ASSERT_NE(files.find("test_01.kvo"), std::string::npos);
  ASSERT_NE(files.find("s2_00.kvo"), std::string::npos);
  GameFolder scratch;
  const std::string out = scratch.path() + "/lint.txt";
  const int status = std::system((std::string(KVO_TOOL) + " lint" + files + " > " + out).c_str());
  const std::string messages = scratch.read("lint.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(messages, "");  // not even a warning
}

// What the player does, page by page, on the route that keeps the promise
// and visits the shopping street and the sea.
enum Kind { page, choice, place };
struct Step {
  Kind kind;
  const char* shot;  // a shot at each change of scene, else null
  int x = 400, y = 300;
};

const Step route[] = {
    {page, "classroom.png"},
    {page, nullptr},
    {page, "mina.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "shake.png"},
    {page, nullptr},
    {page, "sora.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, "two_lines.png"},
    {page, nullptr},
    {choice, "choice.png", 100, 470},
    {page, "promise.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "memory.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "back_in_class.png"},
    // the town at dusk, then the map
    {page, "road.png"},
    {page, nullptr},
    {page, nullptr},
    {place, "map.png", 595, 150},
    {page, "street.png"},
    {page, "bump.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {place, "map_again.png", 690, 360},
    {page, "sea.png"},
    {page, nullptr},
    // the rooftop at night
    {page, "rooftop.png"},
    {page, "three.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, "stars.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {page, "end.png"},
};

// With `detours`, the player also looks around on the way: a state file at
// every step, the pointer over the choices before picking one, and the
// system menu opened, hovered, asked to quit (no) and closed on the first
// page.
std::string walkthrough(bool title_screen, bool map_screen, std::vector<std::string>* shots, bool detours = false) {
  std::string events;
  if (title_screen) events += "until title_screen_open 30000\nshot title.png\nclick 90 318\n";
  int n = 0;
  for (const Step& s : route) {
    if (s.kind == place && !map_screen) continue;
    events += s.kind == page     ? "until message_waiting 30000\n"
              : s.kind == choice ? "until choice_waiting 30000\n"
                                 : "until map_select_open 30000\n";
    if (s.shot) {
      events += std::string("shot ") + s.shot + "\n";
      shots->push_back(s.shot);
    }
    if (detours) {
      const std::string state = "step_" + std::to_string(++n) + ".json";
      events += "state " + state + "\n";
      shots->push_back(state);
      if (n == 1) {
        events +=
            "rclick 400 300\nrun 300\nmove 500 160\nrun 40\nmove 520 210\nrun 7\nshot menu.png\n"
            "answer no\nclick 600 350\nrun 20\nrclick 520 210\nrun 100\n";
        shots->push_back("menu.png");
      }
      if (s.kind != page) events += "move " + std::to_string(s.x) + " " + std::to_string(s.y + 35) + "\nrun 25\n";
    }
    events += "click " + std::to_string(s.x) + " " + std::to_string(s.y) + "\n";
  }
  // After the last page the game returns to the title, or, where there is
  // no title screen, starts over at the first page.
  events += title_screen ? "until title_screen_open 30000\n" : "until message_waiting 30000\n";
  events += "state end.json\n";
  return events;
}

TEST(Demo, PlaysFromTheFirstPageToTheEnd) {
  GameFolder game;
  copy_demo(game);
  // Which screens the engine has decides the route's clicks.
  const ReplayOutcome probe = run_replay(game, "run 3000\nstate probe.json\n");
  ASSERT_EQ(probe.exit_code, 0) << probe.error_output;
  const std::string first = probe.output("probe.json");
  const bool title_screen = json_number(first, "title_screen_open") == 1;
  const bool map_screen = first.find("\"map_select_value\"") != std::string::npos;

  std::vector<std::string> shots;
  const ReplayOutcome run = run_replay(game, walkthrough(title_screen, map_screen, &shots));
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_TRUE(run.events("message_box").empty()) << run.events("message_box")[0];

  // Its music and sounds are accepted by the devices.
  bool music = false, sound = false;
  for (const std::string& line : run.events("media"))
    music |= line.find("\"open play.mp3") != std::string::npos && line.find("\"ok\": true") != std::string::npos;
  for (const std::string& line : run.events("sound"))
    sound |= line.find("\"play\"") != std::string::npos && line.find("\"ok\": true") != std::string::npos;
  EXPECT_TRUE(music);
  EXPECT_TRUE(sound);

  const std::string end = run.output("end.json");
  EXPECT_EQ(json_text(end, "script_file_name"), title_screen ? "s2_00.kvo" : "test_01.kvo");
  // The route went through both places and the last page was shown.
  EXPECT_NE(end.find("商店街は、夕飯の買い物"), std::string::npos);
  EXPECT_NE(end.find("海まで足をのばすと"), std::string::npos);
  EXPECT_NE(end.find("おわり"), std::string::npos);

  std::string previous;
  for (const std::string& shot : shots) {
    const std::string picture = run.output(shot);
    EXPECT_GT(picture.size(), 1000u) << shot;
    EXPECT_NE(picture, previous) << shot << " shows the same as the shot before it";
    previous = picture;
  }
}

// The idle wait skips only turns that change nothing: a play-through with
// it shows, says, plays and logs the same at the same moments, apart from
// the keep-alive's status queries that it leaves out.
TEST(Demo, PlaysTheSameWithTheIdleWait) {
  const ReplayOutcome probe = [] {
    GameFolder game;
    copy_demo(game);
    return run_replay(game, "run 3000\nstate probe.json\n");
  }();
  ASSERT_EQ(probe.exit_code, 0) << probe.error_output;
  const std::string first = probe.output("probe.json");
  std::vector<std::string> outputs;
  const std::string events = walkthrough(json_number(first, "title_screen_open") == 1,
                                         first.find("\"map_select_value\"") != std::string::npos, &outputs, true);
  auto play = [&](const std::string& arguments) {
    GameFolder game;
    copy_demo(game);
    return run_replay(game, events, arguments);
  };
  const ReplayOutcome turns = play(""), idle = play("--idle-wait");
  ASSERT_EQ(turns.exit_code, 0) << turns.error_output;
  ASSERT_EQ(idle.exit_code, 0) << idle.error_output;

  for (const std::string& file : outputs) EXPECT_EQ(turns.output(file), idle.output(file)) << file;
  auto without_status_queries = [](const std::vector<std::string>& log, size_t* queries) {
    std::vector<std::string> kept;
    *queries = 0;
    for (const std::string& line : log) {
      if (line.find("\"command\": \"status mp3 mode\"") != std::string::npos) ++*queries;
      else kept.push_back(line);
    }
    return kept;
  };
  size_t turn_queries, idle_queries;
  const std::vector<std::string> turn_log = without_status_queries(turns.log, &turn_queries);
  const std::vector<std::string> idle_log = without_status_queries(idle.log, &idle_queries);
  EXPECT_EQ(turn_log, idle_log);
  for (const char* kind : {"message_box", "sound", "media"}) EXPECT_FALSE(turns.events(kind).empty()) << kind;
  // It did wait: most ticks, and their queries, were left out.
  EXPECT_LT(idle_queries * 5, turn_queries) << idle_queries << " of " << turn_queries;
}

}  // namespace
