// The demo game: its folder lints clean, and a player who starts it from the
// title and clicks through it reaches the end and the title again without a
// single error box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixture.h"
#include "support/pictures.h"
#include "support/save_fixture.h"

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

TEST(Demo, FolderLintsClean) {
  GameFolder scratch;
  const std::string out = scratch.path() + "/lint.txt";
  const int status = std::system((std::string(KVO_TOOL) + " lint " + VELMORA_DEMO_DIR + " > " + out).c_str());
  const std::string messages = scratch.read("lint.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Not even a warning: only the system-data file is noted as not checked.
  EXPECT_EQ(messages,
            std::string(VELMORA_DEMO_DIR) + "/SYS.kvo: note: the system-data file, not a script; not checked\n");
}

// What the player does, screen by screen, on the route that keeps the
// promise, visits the shopping street and the sea, and spends the last night
// at the shrine. A place is pointed at first, so that its shot shows it lit;
// `lit` is then the map picture (archive 13) the screen must show.
enum Kind { page, choice, place };
struct Step {
  Kind kind;
  const char* shot;  // a shot at each change of scene, else null
  int x = 400, y = 300;
  int lit = 0;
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
    // The page after the choice is saved into slot 3 (see walkthrough).
    {page, "promise.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "memory.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "back_in_class.png"},
    // the town at dusk, then map 1: the shopping street
    {page, "road.png"},
    {page, nullptr},
    {page, nullptr},
    {place, "map.png", 595, 150, 10},
    {page, "street.png"},
    {page, "bump.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    // map 1 again, the street gone from it: the sea
    {place, "map_again.png", 690, 360, 12},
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
    // the last night of the holidays, then map 4: the shrine
    {page, "last_night.png"},
    {page, nullptr},
    {page, nullptr},
    {page, nullptr},
    {place, "map_last.png", 235, 250, 19},
    {page, "shrine.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "way_home.png"},
    {page, nullptr},
    {page, nullptr},
    {page, "end.png"},
};

// The street's place on map 1, closed once the street was visited.
constexpr int street_x = 595, street_y = 150;

// With `detours`, the player also looks around on the way: a state file at
// every step, the pointer over the choices before picking one, and the
// system menu opened, hovered, asked to quit (no) and closed on the first
// page.
std::string walkthrough(std::vector<std::string>* shots, bool detours = false) {
  std::string events = "until title_screen_open 30000\nmove 90 318\nrun 20\nshot title.png\nclick 90 318\n";
  shots->push_back("title.png");
  int n = 0;
  for (const Step& s : route) {
    events += s.kind == page     ? "until message_waiting 30000\n"
              : s.kind == choice ? "until choice_waiting 30000\n"
                                 : "until map_select_open 30000\n";
    if (s.kind == place && s.lit == 12)
      events += "move " + std::to_string(street_x) + " " + std::to_string(street_y) +
                "\nrun 20\nshot street_closed.png\nstate map_again.json\n";
    if (s.kind == place) events += "move " + std::to_string(s.x) + " " + std::to_string(s.y) + "\nrun 20\n";
    if (s.shot) {
      events += std::string("shot ") + s.shot + "\n";
      shots->push_back(s.shot);
    }
    if (s.shot && std::string(s.shot) == "promise.png") events += "state saved.json\n" + save_into(3) + "run 20\n";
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
      if (s.kind == choice) events += "move " + std::to_string(s.x) + " " + std::to_string(s.y + 35) + "\nrun 25\n";
    }
    events += "click " + std::to_string(s.x) + " " + std::to_string(s.y) + "\n";
  }
  // After the last page the game returns to the title.
  events += "until title_screen_open 30000\nrun 20\nshot title_again.png\nstate end.json\n";
  // The load screen from the title, its back button to the title, and the
  // saved game loaded from the title.
  events +=
      "click 90 378\nrun 20\nstate load_screen.json\nclick 600 418\nrun 20\nmove 90 378\nrun 20\n"
      "shot title_load_lit.png\nstate title_back.json\nclick 90 378\nrun 20\nanswer yes\nclick " +
      std::to_string(slot_x(3)) + " " + std::to_string(slot_y(3)) +
      "\nrun 20\nstate loaded.json\n"
      "click 400 300\nuntil message_waiting\nstate after_load.json\n";
  return events;
}

// The pixels of a picture file as red, green, blue bytes.
std::vector<uint8_t> pixels_of(const std::string& path) {
  const RgbImage image = magick_read(path);
  EXPECT_EQ(image.width, 800) << path;
  EXPECT_EQ(image.height, 600) << path;
  return image.rgb;
}

TEST(Demo, PlaysFromTheTitleThroughBothMapsToTheEndAndBackToTheTitle) {
  GameFolder game;
  copy_demo(game);
  std::vector<std::string> shots;
  const ReplayOutcome run = run_replay(game, walkthrough(&shots));
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  // The one box is the question before the load.
  ASSERT_EQ(run.events("message_box").size(), 2u);
  EXPECT_EQ(json_text(run.events("message_box")[0], "caption"), "SAVE");
  EXPECT_EQ(json_text(run.events("message_box")[1], "caption"), "LOAD");

  // Its music and sounds are accepted by the devices.
  bool music = false, sound = false;
  for (const std::string& line : run.events("media"))
    music |= line.find("\"open play.mp3") != std::string::npos && line.find("\"ok\": true") != std::string::npos;
  for (const std::string& line : run.events("sound"))
    sound |= line.find("\"play\"") != std::string::npos && line.find("\"ok\": true") != std::string::npos;
  EXPECT_TRUE(music);
  EXPECT_TRUE(sound);

  const std::string end = run.output("end.json");
  EXPECT_EQ(json_text(end, "script_file_name"), "s2_00.kvo");
  EXPECT_EQ(json_number(end, "title_screen_open"), 1);
  // The route went through both places of map 1, the shrine of map 4 and
  // the last page (the backlog keeps the last 30 pages).
  const std::string again = run.output("map_again.json");
  EXPECT_NE(again.find("商店街は、夕飯の買い物"), std::string::npos);
  EXPECT_NE(end.find("海まで足をのばすと"), std::string::npos);
  EXPECT_NE(end.find("賽銭箱に小銭を入れて"), std::string::npos);
  EXPECT_NE(end.find("おわり"), std::string::npos);
  // On map 1 again the street took no region.
  EXPECT_EQ(json_number(again, "map_select_value"), 1);
  EXPECT_NE(again.find("\"hit_regions\": [[400, 90, 460, 150], [999, 999, 999, 999], [465, 155"), std::string::npos)
      << again.substr(again.find("\"hit_regions\""), 120);

  // The load screen from the title goes back to it, and the saved game
  // loaded from there goes on from the saved page.
  const std::string load_screen = run.output("load_screen.json"), title_back = run.output("title_back.json"),
                    saved = run.output("saved.json"), loaded = run.output("loaded.json"),
                    after_load = run.output("after_load.json");
  EXPECT_EQ(json_number(load_screen, "load_screen_open"), 1);
  EXPECT_EQ(json_number(load_screen, "resume_state"), 3);
  EXPECT_NE(load_screen.find("NEW☆ 01/01(00:"), std::string::npos);
  EXPECT_EQ(json_number(title_back, "title_screen_open"), 1);
  EXPECT_EQ(json_number(title_back, "hover_sound_state"), 2);
  EXPECT_EQ(json_number(loaded, "message_waiting"), 1);
  EXPECT_EQ(json_number(loaded, "title_screen_open"), 0);
  EXPECT_EQ(json_text(loaded, "script_file_name"), json_text(saved, "script_file_name"));
  EXPECT_EQ(json_number(loaded, "script_cursor"), json_number(saved, "script_cursor"));
  EXPECT_EQ(json_text(loaded, "restored_page_text"), json_text(saved, "page_text"));
  EXPECT_EQ(json_int_array(loaded, "game_flags"), json_int_array(saved, "game_flags"));
  EXPECT_NE(json_text(after_load, "page_text"), json_text(saved, "page_text"));

  std::string previous;
  for (const std::string& shot : shots) {
    const std::string picture = run.output(shot);
    EXPECT_GT(picture.size(), 1000u) << shot;
    EXPECT_NE(picture, previous) << shot << " shows the same as the shot before it";
    previous = picture;
  }

  // The title and the maps show their pictures exactly: the lit button, the
  // lit places, and on map 1 again the closed street unlit.
  GameFolder pictures;
  const std::string extract =
      std::string(KVO_TOOL) + " archive extract " + game.path() + "/13.kvo " + pictures.path() + " >/dev/null";
  ASSERT_EQ(std::system(extract.c_str()), 0);
  const struct {
    const char* shot;
    int key;
  } screens[] = {{"title.png", 29},    {"map.png", 10},         {"street_closed.png", 8},  {"map_again.png", 12},
                 {"map_last.png", 19}, {"title_again.png", 28}, {"title_load_lit.png", 30}};
  for (const auto& s : screens) {
    const std::vector<uint8_t> shown = pixels_of(run.out_dir + "/" + s.shot);
    ASSERT_FALSE(shown.empty()) << s.shot;
    EXPECT_TRUE(shown == pixels_of(pictures.path() + "/" + std::to_string(s.key) + ".png"))
        << s.shot << " does not show picture " << s.key << " of archive 13";
  }
}

// A controller alone, after the pointer is put near the start button: the
// D-pad moves the pointer, A clicks the button and turns the pages, and a
// choice is picked the same way.
TEST(Demo, AControllerPlaysFromTheTitleThroughTheFirstChoice) {
  GameFolder game;
  copy_demo(game);
  std::string events = "until title_screen_open 30000\nmove 90 310\npad down\nrun 20\npad a\n";
  size_t pages = 0;
  while (route[pages].kind == page) ++pages;
  for (size_t i = 0; i < pages; ++i) events += "until message_waiting 30000\npad a\n";
  events += "until choice_waiting 30000\nstate choices.json\n";
  for (int y = 318; y < route[pages].y; y += 8) events += "pad down\n";
  events += "run 20\npad a\nuntil message_waiting 30000\nstate after.json\n";
  const ReplayOutcome run = run_replay(game, events);
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(json_number(run.output("choices.json"), "choice_waiting"), 1);
  const std::vector<long long> mouse = json_int_array(run.output("after.json"), "mouse");
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0], 90);
  EXPECT_EQ(mouse[1], 470);
  // The choice was picked: its texts are dropped and a page of its branch waits.
  EXPECT_NE(run.output("after.json").find("\"choice_texts\": [\"\", \"\", \"\", \"\"]"), std::string::npos);
  EXPECT_EQ(json_number(run.output("after.json"), "message_waiting"), 1);
  EXPECT_TRUE(run.events("message_box").empty());
}

// The demo, copied fresh, played through events with these arguments.
ReplayOutcome play_demo(const std::string& events, const std::string& arguments) {
  GameFolder game;
  copy_demo(game);
  return run_replay(game, events, arguments);
}

// The log without the keep-alive's status queries, asked at every tick;
// *queries, if given, how many were left out.
std::vector<std::string> without_status_queries(const std::vector<std::string>& log, size_t* queries = nullptr) {
  std::vector<std::string> kept;
  size_t left_out = 0;
  for (const std::string& line : log) {
    if (line.find("\"command\": \"status mp3 mode\"") != std::string::npos) ++left_out;
    else kept.push_back(line);
  }
  if (queries) *queries = left_out;
  return kept;
}

// The idle wait skips only turns that change nothing: a play-through with
// it shows, says, plays and logs the same at the same moments, apart from
// the keep-alive's status queries that it leaves out.
TEST(Demo, PlaysTheSameWithTheIdleWait) {
  std::vector<std::string> outputs;
  const std::string events = walkthrough(&outputs, true);
  const ReplayOutcome turns = play_demo(events, ""), idle = play_demo(events, "--idle-wait");
  ASSERT_EQ(turns.exit_code, 0) << turns.error_output;
  ASSERT_EQ(idle.exit_code, 0) << idle.error_output;

  for (const std::string& file : outputs) EXPECT_EQ(turns.output(file), idle.output(file)) << file;
  size_t turn_queries, idle_queries;
  const std::vector<std::string> turn_log = without_status_queries(turns.log, &turn_queries);
  const std::vector<std::string> idle_log = without_status_queries(idle.log, &idle_queries);
  EXPECT_EQ(turn_log, idle_log);
  for (const char* kind : {"message_box", "sound", "media"}) EXPECT_FALSE(turns.events(kind).empty()) << kind;
  // It did wait: most ticks, and their queries, were left out.
  EXPECT_LT(idle_queries * 5, turn_queries) << idle_queries << " of " << turn_queries;
}

// The turns the desktop takes without their sleep change when things
// happen, never what: a play-through with them shows the same pictures, ends
// in the same states and logs the same lines in the same order, only
// earlier (the keep-alive's status queries apart, asked at every tick).
TEST(Demo, PlaysTheSameInTheSameOrderWithPromptTurns) {
  std::vector<std::string> outputs;
  const std::string events = walkthrough(&outputs, true);
  const ReplayOutcome turns = play_demo(events, ""), prompt = play_demo(events, "--prompt-turns");
  ASSERT_EQ(turns.exit_code, 0) << turns.error_output;
  ASSERT_EQ(prompt.exit_code, 0) << prompt.error_output;
  // A state without its time.
  auto timeless = [](const std::string& text) {
    const size_t t = text.find("\"t\": ");
    return t == std::string::npos ? text : text.substr(0, t) + text.substr(text.find(',', t));
  };
  for (const std::string& file : outputs)
    EXPECT_EQ(timeless(turns.output(file)), timeless(prompt.output(file))) << file;
  auto lines = [&](const std::vector<std::string>& log) {
    std::vector<std::string> kept = without_status_queries(log);
    for (std::string& line : kept) line = timeless(line);
    return kept;
  };
  EXPECT_EQ(lines(turns.log), lines(prompt.log));
  EXPECT_GT(turns.log.size(), 100u);
  const long long end = json_number(turns.output("end.json"), "t");
  EXPECT_LT(json_number(prompt.output("end.json"), "t"), end);
}

}  // namespace
