// A game folder the player cannot write, as an installed game is: the
// game runs as an unprivileged user (root writes anywhere), its saves and
// settings go to the user's data folder and are read back from there, the
// music piece to the runtime folder, and the game folder stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kvo.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/player.h"
#include "support/save_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string in_quotes(const std::string& s) { return "'" + s + "'"; }

std::string bytes_of(const std::string& path) {
  std::string out;
  read_file(path, &out);
  return out;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    files[name] = entry.is_regular_file() ? bytes_of(entry.path().string()) : "<folder>";
  }
  return files;
}

// The one folder inside `folder`, or "".
std::string only_folder_in(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_directory()) found.push_back(entry.path().string());
  return found.size() == 1 ? found[0] : "";
}

class ReadOnlyGame : public ::testing::Test {
 protected:
  void SetUp() override {
    player = find_player();
    if (!player.reason.empty()) GTEST_SKIP() << player.reason;
    save_fixture_game(game);
    game.system_data("10=1 newest_save_slot=2");
    // A slot the game ships, at the start of its script.
    std::string shipped, error;
    ASSERT_TRUE(
        build_save("{\"time_stamp\": \"01/02(03:04)\", \"resume_state\": 1, \"script_file_name\": "
                   "\"s_00.kvo\", \"page_text\": \"The game's own page.\"}",
                   &shipped, &error))
        << error;
    game.file("SAVE05.kvo", shipped);
    // The folders the player's runs use, theirs alone.
    for (const char* folder : {"/data", "/run", "/out1", "/out2", "/out3"}) fs::create_directory(home.path() + folder);
    ::chmod((home.path() + "/run").c_str(), 0700);
    ASSERT_TRUE(player.take(home.path()));
    // The game folder: readable by all, written by none but root.
    for (const auto& entry : fs::recursive_directory_iterator(game.path()))
      ::chmod(entry.path().c_str(), entry.is_directory() ? 0555 : 0444);
    ::chmod(game.path().c_str(), player.as_other ? 0755 : 0555);
    ::chmod(home.path().c_str(), 0755);
    before = contents(game.path());
  }
  void TearDown() override { ::chmod(game.path().c_str(), 0755); }

  // Without `runtime` the runtime folder is unset: the music piece then goes
  // to a folder of /tmp made for the run.
  ReplayOutcome run(const std::string& out, const std::string& events, const std::string& arguments = "",
                    bool runtime = true) {
    ReplayOutcome r;
    r.out_dir = home.path() + "/" + out;
    const std::string events_path = r.out_dir + "/events.txt";
    EXPECT_TRUE(write_file(events_path, events));
    player.take(events_path);
    const std::string command =
        player.prefix() + "env " + (runtime ? "" : "-u XDG_RUNTIME_DIR ") + "HOME=" + in_quotes(home.path()) +
        " XDG_DATA_HOME=" + in_quotes(home.path() + "/data") +
        (runtime ? " XDG_RUNTIME_DIR=" + in_quotes(home.path() + "/run") : std::string()) +
        " " VELMORA_REPLAY " --game " + in_quotes(game.path()) + " --events " + in_quotes(events_path) + " --out " +
        in_quotes(r.out_dir) + " " + arguments + " 2>" + in_quotes(r.out_dir + "/stderr.txt");
    long long peak_kb;
    r.exit_code = run_measured(command, &peak_kb);
    r.error_output = r.output("stderr.txt");
    read_log(&r);
    return r;
  }

  Player player;
  GameFolder game, home;
  std::map<std::string, std::string> before;
};

TEST_F(ReadOnlyGame, SavesSettingsAndMusicGoToTheUsersFoldersAndAreReadBack) {
  // The first run reads the game folder's settings, saves into slot 5 and
  // quits, which writes the settings.
  const ReplayOutcome saved = run("out1", "until message_waiting\nstate first.json\n" + save_into(5) +
                                              "move 5 5\nrun 20\nstate saved.json\nanswer yes\nclose\nrun 100\n");
  ASSERT_EQ(saved.exit_code, 0) << saved.error_output;
  const std::string data = only_folder_in(home.path() + "/data/velmora");
  ASSERT_FALSE(data.empty()) << "no folder for the game in the user's data folder";
  EXPECT_EQ(fs::path(data).filename().string().rfind(fs::path(game.path()).filename().string() + "-", 0), 0u) << data;
  EXPECT_EQ(saved.error_output, "velmora-replay: the game folder " + fs::canonical(game.path()).string() +
                                    " cannot be written: saves and settings go to " + data + "\n");
  const std::string first = saved.output("first.json");
  EXPECT_EQ(json_number(first, "newest_save_slot"), 2) << "the game folder's settings, with no copy elsewhere";
  EXPECT_EQ(json_int_array(first, "game_flags").at(211), 1);
  EXPECT_TRUE(saved.events("message_box").size() >= 1);
  for (const std::string& box : saved.events("message_box"))
    EXPECT_EQ(box.find("できません"), std::string::npos) << "a write failed: " << box;
  EXPECT_TRUE(fs::is_regular_file(data + "/SAVE05.kvo"));
  EXPECT_TRUE(fs::is_regular_file(data + "/SYS.kvo"));

  // The music played from the runtime folder.
  const std::vector<std::string> media = saved.events("media");
  EXPECT_TRUE(std::any_of(media.begin(), media.end(), [](const std::string& line) {
    return json_text(line, "reply") == "playing";
  })) << "the piece never played";

  // A fresh run reads the settings written (the newest slot is 5 now), loads
  // the slot and stops with the piece left in the runtime folder.
  const ReplayOutcome loaded =
      run("out2", "until message_waiting\nstate begin.json\n" + load_from(5) + "move 5 5\nrun 20\nstate loaded.json\n");
  ASSERT_EQ(loaded.exit_code, 0) << loaded.error_output;
  EXPECT_EQ(json_number(loaded.output("begin.json"), "newest_save_slot"), 5);
  const std::string was = saved.output("saved.json"), is = loaded.output("loaded.json");
  EXPECT_EQ(json_number(is, "message_waiting"), 1);
  EXPECT_EQ(json_number(is, "script_cursor"), json_number(was, "script_cursor"));
  const std::string scratch = only_folder_in(home.path() + "/run");
  ASSERT_FALSE(scratch.empty()) << "no folder for the piece in the runtime folder";
  EXPECT_TRUE(bytes_of(scratch + "/play.mp3") == fixture_piece(3));

  // The player's copies are the ones read, however new the game folder's
  // own copies are (the game shipping its settings and a slot, touched
  // since): the settings and the save are the player's.
  const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (game.path() + "/SYS.kvo").c_str(), later, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, (game.path() + "/SAVE05.kvo").c_str(), later, 0), 0);
  const ReplayOutcome updated =
      run("out3", "until message_waiting\nstate begin.json\n" + load_from(5) + "move 5 5\nrun 20\nstate loaded.json\n");
  ASSERT_EQ(updated.exit_code, 0) << updated.error_output;
  EXPECT_EQ(json_number(updated.output("begin.json"), "newest_save_slot"), 5);
  EXPECT_EQ(json_number(updated.output("loaded.json"), "script_cursor"), json_number(was, "script_cursor"));

  EXPECT_TRUE(contents(game.path()) == before) << "the game folder was written";
}

// The quick slot lies beside the slots, and is loaded from there.
TEST_F(ReadOnlyGame, TheQuickSlotGoesToTheUsersDataFolderAndComesBackFromIt) {
  const ReplayOutcome saved = run("out1", "until message_waiting\nkey q\nrun 20\n");
  ASSERT_EQ(saved.exit_code, 0) << saved.error_output;
  const std::string data = only_folder_in(home.path() + "/data/velmora");
  ASSERT_FALSE(data.empty());
  EXPECT_TRUE(fs::is_regular_file(data + "/QSAVE.kvo"));
  const ReplayOutcome loaded = run("out2",
                                   "until message_waiting\nclick 400 300\nrun 20\nuntil message_waiting\n"
                                   "answer yes\nkey l\nmove 5 5\nrun 20\nstate s.json\n");
  ASSERT_EQ(loaded.exit_code, 0) << loaded.error_output;
  EXPECT_EQ(json_text(loaded.output("s.json"), "page_text"), "First, page.");
  EXPECT_TRUE(contents(game.path()) == before) << "the game folder was written";
}

// A crash sweep of a save: every copy of the run has its own copy of the
// player's data folder, holding the slot as that copy's crash left it (the
// old save up to the last byte and its flush, the new one after), and of
// the scratch folder with the piece that plays, and tells of no failed
// write; the player's own folder holds what the run itself
// saved, and the game folder stays as it was.
TEST_F(ReadOnlyGame, EveryRunOfASweepHasItsOwnCopyOfThePlayersFolder) {
  const std::string save = "until message_waiting\n" + save_into(5) + "move 5 5\nrun 20\n";
  ASSERT_EQ(run("out1", save, "--now 2026-08-03T14:05").exit_code, 0);
  const std::string data = only_folder_in(home.path() + "/data/velmora");
  ASSERT_FALSE(data.empty());
  const std::string old = bytes_of(data + "/SAVE05.kvo");
  ASSERT_FALSE(old.empty());
  // The same save a day later: as long, other bytes. The sweep runs from a
  // few bytes before its end to one after its flush.
  const size_t first = old.size() - 2, last = old.size() + 1;
  const ReplayOutcome swept = run(
      "out2", save, "--now 2026-08-04T14:05 --crash-after-bytes " + std::to_string(first) + "-" + std::to_string(last));
  ASSERT_EQ(swept.exit_code, 0) << swept.error_output;
  const std::string fresh = bytes_of(data + "/SAVE05.kvo");
  ASSERT_EQ(fresh.size(), old.size());
  ASSERT_NE(fresh, old);
  const std::vector<std::string> runs = swept.events("fault_run");
  ASSERT_EQ(runs.size(), last - first + 1);
  for (const std::string& line : runs) {
    const long long n = json_number(line, "limit");
    SCOPED_TRACE(n);
    const bool crashed = n <= static_cast<long long>(old.size());
    EXPECT_EQ(json_number(line, "exit"), crashed ? 9 : 0);
    const std::string copy = swept.out_dir + "/" + std::to_string(n);
    const std::string own = only_folder_in(copy + "/data/velmora");
    ASSERT_FALSE(own.empty()) << "no player's folder of the copy's own";
    EXPECT_TRUE(bytes_of(own + "/SAVE05.kvo") == (crashed ? old : fresh));
    // The piece that played when the copy was made, in its scratch folder.
    const std::string scratch = only_folder_in(copy + "/run");
    ASSERT_FALSE(scratch.empty()) << "no scratch folder of the copy's own";
    EXPECT_TRUE(bytes_of(scratch + "/play.mp3") == fixture_piece(3));
    ReplayOutcome run_of_copy;
    run_of_copy.out_dir = copy;
    read_log(&run_of_copy);
    for (const std::string& box : run_of_copy.events("message_box"))
      EXPECT_EQ(box.find("できません"), std::string::npos) << "a write failed: " << box;
    // The copies of the game folder, made unwritable as the game is, can be
    // cleaned up.
    ::chmod((copy + "/game").c_str(), 0755);
  }
  EXPECT_TRUE(contents(game.path()) == before) << "the game folder was written";
}

// The folders of /tmp the runs of this game folder made.
std::vector<std::string> temporary_folders_of(const std::string& game) {
  const std::string prefix = "velmora-" + fs::path(game).filename().string() + "-";
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/tmp"))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  return found;
}

// The folder of /tmp that holds the music piece goes with the run, however
// it ends: its events run out (no shut-down), the game quits, or a
// termination signal ends it, which writes the settings as quitting does.
TEST_F(ReadOnlyGame, TheTemporaryFolderGoesOnEveryEnd) {
  const struct {
    const char* ending;
    bool settings_written;
  } cases[] = {{"", false}, {"answer yes\nclose\nuntil exit 1000\n", true}, {"signal term\nuntil exit 1000\n", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const std::string out = "out" + std::to_string(++n);
    const std::string data = home.path() + "/data";
    fs::remove_all(data);
    fs::create_directory(data);
    player.take(data);
    // The events stop at a waiting page while the piece plays.
    const ReplayOutcome r =
        run(out, std::string("until message_waiting\nrun 50\nstate playing.json\n") + c.ending, "", false);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_NE(json_number(r.output("playing.json"), "current_bgm"), 0) << "no piece plays";
    EXPECT_TRUE(temporary_folders_of(game.path()).empty()) << temporary_folders_of(game.path()).front();
    const std::string folder = only_folder_in(data + "/velmora");
    EXPECT_EQ(!folder.empty() && fs::exists(folder + "/SYS.kvo"), c.settings_written);
  }
  EXPECT_TRUE(contents(game.path()) == before) << "the game folder was written";
}

// Only the player's files are looked for in the player's folder: a script
// or an archive there is no part of the game. And a data folder others may
// write to is not used: the files go to a private folder instead, and are
// the player's alone to read.
TEST_F(ReadOnlyGame, TheGamesFilesComeFromTheGameFolderAndTheDataFolderIsThePlayersOwn) {
  const ReplayOutcome first = run("out1", "until message_waiting\nstate first.json\n" + save_into(5) + "run 20\n");
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  const std::string data = only_folder_in(home.path() + "/data/velmora");
  ASSERT_FALSE(data.empty());
  struct stat st;
  ASSERT_EQ(::stat((data + "/SAVE05.kvo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the save can be read by others";
  const std::string saved = bytes_of(data + "/SAVE05.kvo");

  GameFolder other;
  other.script("s_00.kvo", "よそのページ#A\n");
  ASSERT_TRUE(write_file(data + "/s_00.kvo", bytes_of(other.path() + "/s_00.kvo")));
  ASSERT_TRUE(write_file(data + "/14.kvo", "not an archive"));
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  const ReplayOutcome second = run("out2", "until message_waiting\nstate second.json\n" + save_into(5) + "run 20\n");
  ASSERT_EQ(second.exit_code, 0) << second.error_output;
  EXPECT_EQ(json_text(second.output("second.json"), "page_text"), json_text(first.output("first.json"), "page_text"));
  EXPECT_NE(second.error_output.find("the folder " + data + " is not the player's own"), std::string::npos)
      << second.error_output;
  for (const std::string& box : second.events("message_box"))
    EXPECT_EQ(box.find("できません"), std::string::npos) << "a write failed: " << box;
  EXPECT_EQ(bytes_of(data + "/SAVE05.kvo"), saved) << "the save went to a folder others may write to";
  EXPECT_TRUE(contents(game.path()) == before) << "the game folder was written";
}

}  // namespace
