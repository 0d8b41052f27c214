// The save text: its fields in order, the scramble, the escape of ',' in
// texts, and what the reader does with damaged, foreign and cut files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/bounded.h"
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "persist/save_check.h"
#include "persist/savefile.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "script/script.h"
#include "support/engine_env.h"
#include "support/fixture.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// A game state with a distinct value in every saved field.
void set_known_state() {
  bounded_copy(save_time_stamp, sizeof save_time_stamp, "08/03(14:05)");
  resume_state = 2;
  // Each field gets 100 plus its index, so two fields written in swapped order give a different
  // text.
  for (int i = 0; i < saved_scene_field_count; ++i) scene_state.*saved_scene_fields[i].member = 100 + i;
  // This must come after the loop, which would leave 100 + i here. expected_text writes these
  // three as 0, at indexes 2, 4 and 8.
  scene_state.event_key = 0;
  scene_state.char1_archive = scene_state.char2_archive = 0;
  map_select_value = 3;
  bounded_copy(script_file_name, sizeof script_file_name, "s_01.kvo");
  script_cursor = 17;
  bounded_copy(page_text, sizeof page_text, "Page.");
  choice_count = 2;
  bounded_copy(choice_texts[0], choice_text_size, "Yes");
  bounded_copy(choice_texts[1], choice_text_size, "No");
  // The unused choices are emptied because all four are written whatever choice_count says, which
  // gives the "Yes,No,,," of expected_text.
  choice_texts[2][0] = choice_texts[3][0] = 0;
  scene_state.current_bgm = 4;
  // Flag 0 is -50, flag 7 is -29 and flag 200 is 550. Flags above 200 get values too, but the text
  // does not hold them.
  for (int i = 0; i < game_flag_count; ++i) game_flags[i] = i * 3 - 50;
}

// Spelled out by hand rather than through format_save_text, so a change in the field order or
// count shows up as a difference.
std::string expected_text() {
  std::string t = "08/03(14:05),2,";
  for (int i = 0; i < saved_scene_field_count; ++i)
    t += std::to_string(i == 2 ? 0 : i == 4 || i == 8 ? 0 : 100 + i) + ",";
  t += "3,s_01.kvo,17,Page.,2,Yes,No,,,4,";
  for (int i = 0; i <= 200; ++i) t += std::to_string(i * 3 - 50) + ",";
  return t + "file_end";
}

std::string formatted() {
  static char text[save_text_limit + 1];
  const size_t n = format_save_text(text, resume_state);
  // The string copies n bytes out of the static buffer, so a later call does not disturb an
  // earlier result.
  return std::string(text, n);
}

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_for_test();
    in_ = std::make_unique<InFolder>(game_.path());
  }
  void TearDown() override {
    // in_ was built from the path of game_, so it is dropped while game_ still exists. The reset
    // after it keeps the global state from reaching the next test.
    in_.reset();
    reset_engine_for_test();
  }
  GameFolder game_;
  std::unique_ptr<InFolder> in_;
};

TEST_F(SaveFile, FieldsAreWrittenInTheirOrderWithEmptyChoicesAndTheTrailer) {
  set_known_state();
  EXPECT_EQ(formatted(), expected_text());
}

TEST_F(SaveFile, TheScrambleIsItsOwnInverseAndWorksOnAnyPrefix) {
  set_known_state();
  std::string text = formatted();
  std::string scrambled = text;
  save_scramble(scrambled.data());
  // The scramble is given no length, so a zero byte produced inside the text would look like its
  // end. Equal lengths show that none arose.
  EXPECT_EQ(std::strlen(scrambled.c_str()), text.size()) << "a key byte met a text byte";
  EXPECT_NE(scrambled, text);
  // The first 40 bytes are unscrambled alone, which works only if a byte's change does not depend
  // on what follows it.
  std::string prefix = scrambled.substr(0, 40);
  save_scramble(prefix.data());
  EXPECT_EQ(prefix, text.substr(0, 40));
  save_scramble(scrambled.data());
  EXPECT_EQ(scrambled, text);
}

// Texts round-trip exactly; a text without ',' (or the bytes that no CP932
// text holds) is written as it stands.
TEST_F(SaveFile, TextsWithCommasComeBackExactly) {
  // Besides plain commas, these hold the escape byte 0x1B alone and before another character, and
  // two-byte characters, one of which ends in 0x5C, the backslash.
  const char* const texts[] = {
      "a,b", ",", ",,x,", "\x1B", "\x1B@", "\xFD\xFE\xFF", "\x82\xA0,\x82\xA2", "\x83\x5C\x81\x43"};
  for (const char* t : texts) {
    set_known_state();
    bounded_copy(page_text, sizeof page_text, t);
    bounded_copy(choice_texts[3], choice_text_size, t);
    resume_state = 1;
    const std::string text = formatted();
    // Emptied so that the choice compared below can only have come from the load.
    page_text[0] = choice_texts[3][0] = 0;
    load_save_text(text.c_str(), text.size());
    EXPECT_STREQ(restored_page_text, t);
    EXPECT_STREQ(choice_texts[3], t);
    // Flag 200 is the last number read, so it shows any shift. With "a,b" unescaped in both texts,
    // it would receive the value of flag 198, 544.
    EXPECT_EQ(game_flags[200], 550) << t;
  }
  set_known_state();
  bounded_copy(page_text, sizeof page_text, "\x82\xA0\x82\xA2 (plain)");
  EXPECT_NE(formatted().find(",\x82\xA0\x82\xA2 (plain),"), std::string::npos);
}

// A file cut after any byte: each field whose ',' was read is taken, the
// others keep their values.
TEST_F(SaveFile, ACutFileKeepsTheFieldsItNoLongerHolds) {
  set_known_state();
  const std::string full = formatted();
  for (size_t cut = 0; cut <= full.size(); cut += 7) {
    // No saved flag has the value -7, as i * 3 - 50 never gives it, so -7 marks a flag the load
    // left alone.
    for (int i = 0; i < game_flag_count; ++i) game_flags[i] = -7;
    scene_state.current_bgm = -7;
    script_cursor = 0;
    load_save_text(full.c_str(), cut);
    const std::string head = full.substr(0, cut);
    // No text in the known state holds a ',', so the commas in the head equal the number of
    // complete fields.
    size_t commas = 0;
    for (char c : head) commas += c == ',';
    // Flag k is field 32 + k: its ',' is the (32 + k)-th.
    for (int k = 0; k <= 200; ++k)
      ASSERT_EQ(game_flags[k], commas >= 32u + k ? k * 3 - 50 : -7) << "cut " << cut << " flag " << k;
    for (int k = 201; k < game_flag_count; ++k) ASSERT_EQ(game_flags[k], -7);
    ASSERT_EQ(scene_state.current_bgm, commas >= 31 ? 4 : -7) << cut;
    // The saved position 17 may lie beyond the script now in the buffer, so the cursor is held to
    // the buffer's text length.
    ASSERT_LE(script_cursor, std::strlen(reinterpret_cast<const char*>(script_buffer)));
  }
}

TEST_F(SaveFile, ForeignScriptNamesAndPositionsStayInsideTheGame) {
  game_.script("s_01.kvo", "Short.#A\r\n");
  ::mkdir((game_.path() + "/sub").c_str(), 0755);
  game_.script("sub/s.kvo", "Below.#A\r\n");
  // The script is 10 bytes long, so position 100000 becomes 10 and -5 becomes 0. A name in a
  // subfolder is accepted, while a parent step, an absolute path, a drive letter or a name of 68
  // characters leaves the buffer empty.
  const struct {
    std::string name;
    int position;
    const char* script;  // what the buffer holds then
    size_t cursor;
  } cases[] = {
      {"s_01.kvo", 3, "Short.#A\r\n", 3},
      {"s_01.kvo", 100000, "Short.#A\r\n", 10},
      {"s_01.kvo", -5, "Short.#A\r\n", 0},
      {"sub/s.kvo", 2, "Below.#A\r\n", 2},
      {"../s_01.kvo", 0, "", 0},
      {"/etc/passwd", 0, "", 0},
      {"C:s_01.kvo", 0, "", 0},
      {std::string(60, 'a') + "s_01.kvo", 0, "", 0},
  };
  for (const auto& c : cases) {
    std::string text = "08/03(14:05),1,";
    // These twenty zeros stand for the scene fields and map_select_value, which come between
    // resume_state and the script name.
    for (int i = 0; i < 20; ++i) text += "0,";
    text += c.name + "," + std::to_string(c.position) + ",Page.,0,,,,,0,";
    load_save_text(text.c_str(), text.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(script_buffer), c.script) << c.name;
    EXPECT_EQ(script_cursor, c.cursor) << c.name;
    EXPECT_LT(std::strlen(script_file_name), script_file_name_size);
  }
}

TEST_F(SaveFile, ALongTextIsCutAtItsBufferAndTheNextFieldsAreStillRead) {
  std::string text = "x,1,";
  for (int i = 0; i < 20; ++i) text += "0,";
  text += "s_01.kvo,0," + std::string(400, 'p') + ",3," + std::string(300, 'c') + ",b,,,0,";
  load_save_text(text.c_str(), text.size());
  // The loader cuts an overlong text and skips to its ','. save_text_whole is stricter: the slot
  // label test expects a page of 257 bytes to be refused.
  EXPECT_EQ(std::string(restored_page_text), std::string(256, 'p'));
  EXPECT_EQ(choice_count, 3);
  EXPECT_EQ(std::string(choice_texts[0]), std::string(254, 'c'));
  EXPECT_STREQ(choice_texts[1], "b");
}

// A file is offered as a save only when it holds a whole one; anything
// else is labelled as damaged and loads nothing.
TEST_F(SaveFile, SlotLabelsAreTheTimeStampOfAWholeSaveOrSayItIsDamaged) {
  // Scrambles the plain text as a real save would be and stores it as the file of slot 3.
  const auto file = [&](const std::string& plain) {
    std::string bytes = plain;
    save_scramble(bytes.data());
    game_.file("SAVE03.kvo", bytes);
  };
  char label[slot_label_size];
  // No file exists yet, and that has a label of its own, apart from the one for damage. An empty
  // file counts as damaged.
  read_slot_label(3, label);
  EXPECT_EQ(std::string(label), cp932("データ無し"));
  set_known_state();
  const std::string whole = formatted();
  // The same save with one part changed, each of a field of its own kind.
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string text = whole;
    const size_t at = text.find(from);
    // Without this check, a pattern missing from the save would go unexplained when replace throws
    // on npos.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Several cases sit on a limit: a page of 256 bytes passes and 257 fails, -2147483648 passes and
  // one less fails. The escape literal is split because the b after \x6C would otherwise be read
  // as another hex digit.
  const struct {
    std::string text;
    bool offered;
  } cases[] = {
      {whole, true},
      {changed("Page.", std::string(256, 'p')), true},
      {changed(",-50,", ",-2147483648,"), true},
      {changed("Page.",
               "a\x1B\x6C"
               "b"),
       true},  // an escaped ','
      {"", false},
      {"12/24(09:30),1,0,", false},
      {std::string(600, 'z'), false},
      {whole.substr(0, whole.size() - 1), false},
      {whole + ",", false},
      {changed("08/03(14:05),2,", "08/03(14:05),3,"), false},
      {changed("08/03(14:05)", "08/03(14:05)x"), false},
      {changed(",-50,", ",-2147483649,"), false},
      {changed(",-50,", ",-5x0,"), false},
      {changed(",-50,", ",,"), false},
      {changed("Page.", std::string(257, 'p')), false},
      {changed("s_01.kvo", std::string(50, 's')), false},
      {changed("Yes", std::string(255, 'y')), false},
      {changed("file_end", "file_en"), false},
      {changed(",550,file_end", ",file_end"), false},  // a flag short
  };
  for (const auto& c : cases) {
    file(c.text);
    read_slot_label(3, label);
    EXPECT_STREQ(label, c.offered ? "08/03(14:05)" : cp932("データ破損").c_str()) << c.text.substr(0, 40);
    EXPECT_EQ(save_text_whole(c.text.c_str(), c.text.size()), c.offered) << c.text.substr(0, 40);
    reset_engine_for_test();
    // Set after the reset, as a marker. A refused load must leave -1, while a whole save brings
    // flag 7 back as 7 * 3 - 50 = -29.
    game_flags[7] = -1;
    EXPECT_EQ(load_game(3), c.offered ? 1 : 0) << c.text.substr(0, 40);
    EXPECT_EQ(game_flags[7], c.offered ? -29 : -1);
  }
  file("short");
  newest_save_slot = 3;
  build_slot_labels();
  // Slot 3 is at index 2. The star marks the newest slot even when its file is damaged, and its
  // prefix takes eight bytes in CP932, like the eight spaces of the other rows.
  EXPECT_EQ(std::string(slot_labels[2]), cp932("☆NEW☆ ") + cp932("データ破損"));
  EXPECT_EQ(std::string(slot_labels[0]), "        " + cp932("データ無し"));
}

TEST_F(SaveFile, TheTimeStampIsMonthDayHourMinute) {
  HeadlessConfig config = headless_default_config();
  // Month 8, day 3 and minute 5 have one digit, so the zero padding is tested as well.
  config.now = {2026, 8, 3, 14, 5, 0};
  headless_configure(config);
  make_time_stamp();
  EXPECT_STREQ(save_time_stamp, "08/03(14:05)");
  // The configuration outlives this test, so the default is put back for those that follow.
  headless_configure(headless_default_config());
}

}  // namespace
