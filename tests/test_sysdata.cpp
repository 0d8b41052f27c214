// The system-data file SYS.kvo: SYS_LOAD with and without it, SYS_SAVE and
// shut-down writing it, and kvo sys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "script/script.h"
#include "support/fixture.h"

namespace {

// These tests run whole games against SYS.kvo files built here, or left for the game or the kvo
// tool to write, and compare the state or the bytes that result. Expected contents are kept as
// plain text: fields() lays out the 51 entries, and scrambled() turns them into file bytes. The
// same transformation serves both ways, so unscrambled() is only a second name for it.
// scramble_text() gets a zero-terminated buffer, which is why a zero byte is added before the call
// and removed after it.
std::string scrambled(std::string text) {
  text.push_back(0);
  scramble_text(reinterpret_cast<uint8_t*>(text.data()));
  text.pop_back();
  return text;
}

std::string unscrambled(const std::string& bytes) { return scrambled(bytes); }

// 51 fields: the settings given, zeros up to 50 entries, the slot.
std::string fields(const std::string& settings, int slot) {
  std::string text = settings;
  // The count starts at the commas already present, so each given field must end in one:
  // "1,2,1,1," counts 4 and gets 46 zeros.
  for (auto i = std::count(settings.begin(), settings.end(), ','); i < 50; ++i) text += "0,";
  return text + std::to_string(slot) + ",";
}

// What stands at SYS.kvo.
enum SysFile { no_file, plain_file, a_directory, a_fifo };

// The text matters only for plain_file. The numbers are the state expected after the load, and
// flags lists only the entries worth checking.
struct LoadCase {
  const char* name;
  SysFile file;
  std::string text;  // plain; scrambled into SYS.kvo
  // Field 1 selects text_speed (1 gives 99, 2 gives 5, 3 gives 20, 4 gives 35). Field 2 sets
  // software_fade at 2 and effects_off at 3. Field 4 at 1 means a window.
  int text_speed, effects_off, software_fade, fullscreen_active, newest_save_slot;
  std::vector<std::pair<int, int>> flags;  // game_flags entries after the load
};

TEST(SysData, LoadAppliesTheFileOrTheDefaults) {
  const LoadCase cases[] = {
      {"no file: the defaults, and full screen", no_file, "", 20, 0, 0, 1, 0, {{201, 3}, {202, 1}, {203, 0}, {204, 0}}},
      {"a directory reads as no file", a_directory, "", 20, 0, 0, 1, 0, {{201, 3}, {202, 1}, {203, 0}, {204, 0}}},
      {"a FIFO reads as no file, without waiting for a writer",
       a_fifo,
       "",
       20,
       0,
       0,
       1,
       0,
       {{201, 3}, {202, 1}, {203, 0}, {204, 0}}},
      {"every setting", plain_file, fields("1,2,1,1,", 7), 99, 0, 1, 0, 7, {{201, 1}, {202, 2}, {203, 1}, {204, 1}}},
      {"spaces and line ends between the fields",
       plain_file,
       fields(" 4 ,\r\n3,\t0,  1,\r\n", 2),
       35,
       1,
       0,
       0,
       2,
       {{201, 4}, {202, 3}, {204, 1}}},
      {"values outside the choices change nothing",
       plain_file,
       fields("9,-1,0,1,", 0),
       20,
       0,
       0,
       0,
       0,
       {{201, 9}, {202, -1}}},
      {"a field of more than 9 characters is read from its first 9",
       plain_file,
       fields("2,1,0,1,1234567890123,", 0),
       5,
       0,
       0,
       0,
       0,
       {{205, 123456789}}},
      {"a file that ends early leaves the rest as it was", plain_file, "2,3,", 5, 1, 0, 1, 0, {{201, 2}, {202, 3}}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    // The long wait holds the script right after the load, so the state taken at 50 ms shows what
    // SYS_LOAD left.
    game.script("s_00.kvo", "#SYS_LOAD\r\n#WAIT 100000\r\n");
    const std::string path = game.path() + "/SYS.kvo";
    if (c.file == plain_file) game.file("SYS.kvo", scrambled(c.text));
    if (c.file == a_directory) {
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    if (c.file == a_fifo) {
      // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    const ReplayOutcome r = run_replay(game, "run 50\nstate s.json\n", "--desktop 1920x1080@60");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string s = r.output("s.json");
    EXPECT_EQ(json_number(s, "text_speed"), c.text_speed);
    EXPECT_EQ(json_number(s, "effects_off"), c.effects_off);
    EXPECT_EQ(json_number(s, "software_fade"), c.software_fade);
    EXPECT_EQ(json_number(s, "fullscreen_active"), c.fullscreen_active);
    EXPECT_EQ(json_number(s, "newest_save_slot"), c.newest_save_slot);
    const std::vector<long long> flags = json_int_array(s, "game_flags");
    // Field n lands in game_flags[200 + n], so the fifth field is entry 205. at() throws if the
    // array is too short.
    for (const auto& [entry, value] : c.flags) EXPECT_EQ(flags.at(entry), value) << "game_flags[" << entry << "]";
  }
}

TEST(SysData, SaveWritesTheSettingsAndShutDownRecordsTheDisplay) {
  GameFolder game;
  // FLAG_INIT clears the settings with the other flags.
  game.script("s_00.kvo", "#SYS_LOAD\r\n#FLAG_INIT\r\n#SYS_SAVE\r\n#WAIT 100000\r\n");
  game.file("SYS.kvo", scrambled(fields("2,2,1,1,", 5)));
  const ReplayOutcome saved = run_replay(game, "run 50\n");
  ASSERT_EQ(saved.exit_code, 0) << saved.error_output;
  // Slot 5 survives FLAG_INIT while the four settings turn to 0, so the slot is kept apart from
  // the flags.
  EXPECT_EQ(unscrambled(game.read("SYS.kvo")), fields("0,0,0,0,", 5));

  // Shut-down writes the file before it returns the display to a window.
  GameFolder full;
  full.script("s_00.kvo", "#WINDOW_FULL\r\n#WAIT 100000\r\n");
  const ReplayOutcome closed =
      run_replay(full, "run 50\nanswer yes\nclose\nuntil exit 1000\n", "--desktop 1920x1080@60");
  ASSERT_EQ(closed.exit_code, 0) << closed.error_output;
  EXPECT_EQ(unscrambled(full.read("SYS.kvo")), fields("0,0,0,0,", 0)) << "window_mode 0: full screen";
}

TEST(SysData, KvoWritesAndDumpsTheFile) {
  GameFolder game;
  const std::string kvo = std::string(KVO_TOOL) + " sys ";
  const std::string file = game.path() + "/SYS.kvo", listing = game.path() + "/listing.txt";
  ASSERT_EQ(std::system((kvo + "write -o " + file + " effect_choice=2 window_mode=1 12=-4 newest_save_slot=3").c_str()),
            0);
  // Unnamed settings take the values the game takes without a file.
  std::string want = "3,2,0,1,";
  // Entries count from 0, so 12=-4 is the thirteenth field; entries 4 to 49 follow the four named
  // ones.
  for (int e = 4; e < 50; ++e) want += e == 12 ? "-4," : "0,";
  EXPECT_EQ(unscrambled(game.read("SYS.kvo")), want + "3,");
  ASSERT_EQ(std::system((kvo + "dump " + file + " > " + listing).c_str()), 0);
  // The named settings are listed even at 0 (audio_off), whereas numbered entries at 0 are left
  // out.
  EXPECT_EQ(game.read("listing.txt"),
            "text_speed_choice=3\neffect_choice=2\naudio_off=0\nwindow_mode="
            "1\n12=-4\nnewest_save_slot=3\n");
  // An unknown name, the first index past 49, and a value that is no number.
  for (const char* bad : {"volume=3", "50=1", "window_mode=x"}) {
    const int status = std::system((kvo + "write -o " + game.path() + "/bad.kvo " + bad + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
    EXPECT_FALSE(game.exists("bad.kvo")) << bad;
  }
}

}  // namespace
