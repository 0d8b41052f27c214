// The title screen and the map screen in whole runs: the lit pictures and
// the hover sounds, the buttons' and places' hit rectangles, the places a
// game flag closes, the quit question, and the load button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/pictures.h"

namespace {

// Each picture of archive 13 is one flat colour made from its key.
RgbColour colour_of(int key) {
  // For keys 8 to 31 red runs from 56 to 217 without wrapping, so no two pictures share a colour.
  // Blue does wrap: key 29 gives 203, 110 and 377 - 256 = 121.
  return {static_cast<uint8_t>(key * 7), static_cast<uint8_t>(255 - key * 5), static_cast<uint8_t>(key * 13)};
}
// Packs the colour as 0xRRGGBB, the form shown_at() returns; key 29 is 0xCB6E79.
uint32_t rgb_of(int key) {
  const RgbColour c = colour_of(key);
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// The hover sounds differ in length, so that the log tells them apart.
const std::string& map_sound() {
  // Built once, so the bytes put into the archive and the size the tests expect come from the same
  // string.
  static const std::string s = make_wav(0.1, 990);
  return s;
}
const std::string& title_sound() {
  static const std::string s = make_wav(0.2, 740);
  return s;
}

// A game whose s_00 is `first`, with the title and map pictures, the hover
// sounds, and every script a title or map button starts, each one page
// naming itself.
void screens_game(const GameFolder& game, const std::string& first) {
  std::vector<ArchiveInput> pictures;
  for (int key = 8; key <= 31; ++key) {
    // Keys 8 to 22 are the map pictures and 28 to 31 the title's; nothing here uses the ones
    // between.
    if (key > 22 && key < 28) continue;
    const RgbColour c = colour_of(key);
    pictures.push_back({key, flat_bmp(800, 600, c.red, c.green, c.blue), "picture"});
  }
  write_archive(game, 13, pictures);
  write_archive(game, 1, {{5, map_sound(), "map"}, {6, title_sound(), "title"}});
  game.script("s_00.kvo", first);
  // Each page ends in #A and so stops at message_waiting, which lets a test wait until the started
  // script is up.
  for (const char* name : {"test_01", "s_02", "s_03", "s_04", "s_05", "s_07", "s_08", "s_09", "s_11", "s_12", "s_13",
                           "s_16", "s_17", "s_18", "s_19", "s_20"})
    game.script(std::string(name) + ".kvo", std::string("In ") + name + ".#A\r\n");
}

// The sounds played, by the byte size of each.
std::vector<long long> sounds_played(const ReplayOutcome& r) {
  // Only events with the action "play" count, and bytes is compared with the size of the WAV
  // string that went into the archive.
  std::vector<long long> out;
  for (const std::string& line : r.events("sound"))
    if (json_text(line, "action") == "play") out.push_back(json_number(line, "bytes"));
  return out;
}

// Reads one pixel of a saved shot as 0xRRGGBB. As the pictures are flat, one pixel is enough to
// tell which of them is shown.
uint32_t shown_at(const ReplayOutcome& r, const std::string& shot, int x, int y) {
  const RgbImage image = magick_read(r.out_dir + "/" + shot);
  // A shot of the wrong size gives a value above 0xFFFFFF, which no expected colour can equal, so
  // the comparison fails instead of reading out of range.
  if (image.width != 800 || image.height != 600) return 0xFFFFFFFFu;
  // Three bytes a pixel, row by row: (400, 100) starts at byte (100 * 800 + 400) * 3 = 241200.
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * 800 + x) * 3];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

const char title_script[] = "#TITLE_CHECK\r\n";

TEST(TitleReplay, EachButtonEnteredLightsItAndPlaysTheSoundOnce) {
  GameFolder game;
  screens_game(game, title_script);
  // Start, further within start, load, nothing, start again.
  const ReplayOutcome r = run_replay(game,
                                     "until title_screen_open\nmove 50 318\nrun 5\nshot start.png\nstate start.json\n"
                                     "move 150 330\nrun 5\nmove 100 378\nrun 5\nshot load.png\nstate load.json\n"
                                     "move 100 500\nrun 5\nshot none.png\nstate none.json\nmove 10 440\nrun 5\n"
                                     "shot quit.png\nstate quit.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const long long six = static_cast<long long>(title_sound().size());
  // Five moves give three sounds: moving on within start and moving out to nothing are both
  // silent.
  EXPECT_EQ(sounds_played(r), (std::vector<long long>{six, six, six}));
  // Picture 28 is the title with nothing lit; 29, 30 and 31 light start, load and quit.
  // hover_sound_state follows the same order as 1, 2 and 3, with 0 for none.
  EXPECT_EQ(shown_at(r, "start.png", 400, 100), rgb_of(29));
  EXPECT_EQ(shown_at(r, "load.png", 400, 100), rgb_of(30));
  EXPECT_EQ(shown_at(r, "none.png", 400, 100), rgb_of(28));
  EXPECT_EQ(shown_at(r, "quit.png", 400, 100), rgb_of(31));
  EXPECT_EQ(json_number(r.output("start.json"), "hover_sound_state"), 1);
  EXPECT_EQ(json_number(r.output("load.json"), "hover_sound_state"), 2);
  EXPECT_EQ(json_number(r.output("none.json"), "hover_sound_state"), 0);
  EXPECT_EQ(json_number(r.output("quit.json"), "hover_sound_state"), 3);
}

TEST(TitleReplay, StartHitsFromTheLeftEdgeToItsRightEnd) {
  struct Case {
    int x, y;
    bool starts;
  };
  // Start covers x 0 to 183 and y 297 to 339, both ends included, so (183, 339) is its last corner
  // and 184 is the first column outside.
  for (const Case c : {Case{0, 318, true}, Case{183, 339, true}, Case{184, 318, false}, Case{200, 320, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    GameFolder game;
    screens_game(game, title_script);
    const ReplayOutcome r = run_replay(game, "until title_screen_open\nclick " + std::to_string(c.x) + " " +
                                                 std::to_string(c.y) + "\nrun 1000\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string after = r.output("after.json");
    // A hit loads test_01 and reaches its page; a miss must leave the title open with the script
    // still s_00.
    EXPECT_EQ(json_text(after, "script_file_name"), c.starts ? "test_01.kvo" : "s_00.kvo");
    EXPECT_EQ(json_number(after, "title_screen_open"), c.starts ? 0 : 1);
    EXPECT_EQ(json_number(after, "message_waiting"), c.starts ? 1 : 0);
  }
}

TEST(TitleReplay, QuitAsksAndEndsTheProgramOnlyOnYes) {
  GameFolder game;
  screens_game(game, title_script);
  // Each answer is given before the click that raises the question, so that it is ready when the
  // box asks.
  const ReplayOutcome r = run_replay(game,
                                     "until title_screen_open\nanswer no\nclick 100 438\nrun 5\nmove 50 318\nrun 5\n"
                                     "shot after_no.png\nstate no.json\nanswer yes\nclick 100 438\nuntil exit 1000\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  const std::vector<std::string> boxes = r.events("message_box");
  // Asserted rather than expected, since the checks below index both boxes.
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes) expect_quit_question(box);
  EXPECT_EQ(json_text(boxes[0], "answer"), "no");
  EXPECT_EQ(json_text(boxes[1], "answer"), "yes");
  // After No the title goes on as it was: its buttons still light.
  const std::string no = r.output("no.json");
  EXPECT_EQ(json_number(no, "title_screen_open"), 1);
  EXPECT_EQ(json_text(no, "script_file_name"), "s_00.kvo");
  EXPECT_EQ(shown_at(r, "after_no.png", 400, 100), rgb_of(29));
  // One exit event in the whole run: the No did not cause another.
  EXPECT_EQ(r.events("exit").size(), 1u);
}

// The load button leaves the title for the load screen; the way back is
// the title's buttons again.
TEST(TitleReplay, LoadButtonLeavesTheTitleForTheLoadScreen) {
  GameFolder game;
  screens_game(game, title_script);
  const ReplayOutcome r = run_replay(game, "until title_screen_open\nclick 100 378\nrun 5\nstate load.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string load = r.output("load.json");
  // 3 is the value that brings the title back when the load screen is left; the next test starts
  // from it.
  EXPECT_EQ(json_number(load, "resume_state"), 3);
  EXPECT_EQ(json_number(load, "title_screen_open"), 0);
  EXPECT_EQ(json_text(load, "script_file_name"), "s_00.kvo");
}

TEST(TitleScreen, LeavingTheLoadScreenOpenedFromTheTitleShowsTheTitleButtons) {
  ensure_surfaces();
  clear_hit_regions();
  // With every main mode cleared first, the modes checked below can only come from cancel_input()
  // or from the lines set here by hand.
  for (int m = 0; m < main_mode_count; ++m) *mode_flags[m].flag = 0;
  // Sets up by hand the load screen as opened from the title, without running a game.
  resume_state = 3;
  menu_level = 1;
  load_screen_open = 1;
  cancel_input();
  EXPECT_EQ(title_screen_open, 1);
  EXPECT_EQ(load_screen_open, 0);
  EXPECT_EQ(menu_level, 0);
  // Left, top, right and bottom of start, load and quit, in that order.
  const int expected[3][4] = {{0, 297, 183, 339}, {0, 357, 246, 399}, {0, 417, 364, 459}};
  for (int b = 0; b < 3; ++b)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(hit_regions[b][k], expected[b][k]) << b;
  // 999 lies outside the 800 by 600 window and marks an unused region: only three buttons may be
  // left.
  EXPECT_EQ(hit_regions[3][0], 999);
  // These are globals shared by the tests of this process, so the state is put back for whichever
  // runs next.
  resume_state = 0;
  switch_mode(mode_script_running);
}

// Map 1 with the shopping street's flag set: the street neither lights
// nor takes a click; the park still does.
TEST(MapReplay, AFlagClosesItsPlaceOnMapOne) {
  GameFolder game;
  // Flag 12 is set before the map opens, so the place is already closed when the regions are laid
  // out.
  screens_game(game, "#FLAG_COPY 12 1\r\n#MAP_SELECT 1\r\n");
  const ReplayOutcome r = run_replay(game,
                                     "until map_select_open\nmove 595 150\nrun 5\nshot street.png\nclick 595 150\n"
                                     "run 5\nstate street.json\nmove 430 120\nrun 5\nshot park.png\nmove 435 125\n"
                                     "run 5\nclick 435 125\nuntil message_waiting\nstate park.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string street = r.output("street.json");
  EXPECT_EQ(json_number(street, "map_select_open"), 1);
  // On the map 4 goes with no place lit, as 0 does on the title.
  EXPECT_EQ(json_number(street, "hover_sound_state"), 4);
  // The closed street keeps its position in the list but holds 999s, so the places after it keep
  // their numbers.
  EXPECT_NE(street.find("\"hit_regions\": [[400, 90, 460, 150], [999, 999, 999, 999], [465, 155, 525, 215], "
                        "[660, 330, 720, 390], [999"),
            std::string::npos);
  // Picture 8 is map 1 with nothing lit, and 9 lights its first place, the park.
  EXPECT_EQ(shown_at(r, "street.png", 595, 150), rgb_of(8));
  EXPECT_EQ(shown_at(r, "park.png", 595, 150), rgb_of(9));
  // One sound for the whole run: the street gives none, and the second move stays inside the park.
  EXPECT_EQ(sounds_played(r), (std::vector<long long>{static_cast<long long>(map_sound().size())}));
  const std::string park = r.output("park.json");
  EXPECT_EQ(json_text(park, "script_file_name"), "s_03.kvo");
  EXPECT_EQ(json_number(park, "map_select_value"), 1);
}

// Maps 2 and 3 show the same pictures and places; each place starts the
// script of its map.
TEST(MapReplay, EachPlaceStartsTheScriptOfItsMap) {
  struct Case {
    int map, x, y;
    int lit;  // the picture shown over the place
    const char* script;
  };
  // The lit picture is the map's base picture plus the place's number: on map 1 the fourth place
  // shows 8 + 4 = 12, on map 4 the fifth shows 17 + 5 = 22.
  const Case cases[] = {{1, 690, 360, 12, "s_05.kvo"}, {2, 495, 185, 14, "s_07.kvo"}, {3, 495, 185, 14, "s_11.kvo"},
                        {3, 360, 295, 15, "s_12.kvo"}, {2, 690, 360, 16, "s_09.kvo"}, {4, 235, 250, 19, "s_17.kvo"},
                        {4, 690, 360, 22, "s_20.kvo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    GameFolder game;
    screens_game(game, "#MAP_SELECT " + std::to_string(c.map) + "\r\n");
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    const ReplayOutcome r =
        run_replay(game, "until map_select_open\nrun 5\nshot base.png\nmove " + at + "\nrun 5\nshot lit.png\nclick " +
                             at + "\nuntil message_waiting\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    // The base is 8 for map 1, 13 for maps 2 and 3, and 17 for map 4. A corner pixel will do,
    // because lighting a place swaps the whole picture.
    EXPECT_EQ(shown_at(r, "base.png", 10, 10), rgb_of(c.map == 1 ? 8 : c.map == 4 ? 17 : 13));
    EXPECT_EQ(shown_at(r, "lit.png", 10, 10), rgb_of(c.lit));
    EXPECT_EQ(json_text(r.output("after.json"), "script_file_name"), c.script);
  }
}

TEST(MapReplay, ANumberWithoutAMapGoesOnWithTheNextLine) {
  GameFolder game;
  screens_game(game, "#MAP_SELECT 5\r\nNext line.#A\r\n");
  const ReplayOutcome r = run_replay(game, "until message_waiting 2000\nstate after.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string after = r.output("after.json");
  // The number is stored even though no map opens for it.
  EXPECT_EQ(json_number(after, "map_select_value"), 5);
  EXPECT_EQ(json_number(after, "map_select_open"), 0);
  EXPECT_EQ(json_text(after, "script_file_name"), "s_00.kvo");
  EXPECT_EQ(json_text(after, "page_text"), "Next line.");
}

}  // namespace
