// Writes that survive a crash: a save over an existing slot and the
// settings file, interrupted after every possible number of bytes by a
// crash or a full disk, leave the old file or the new one and nothing
// else; and the real program killed at random moments while it saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kvo.h"
#include "support/fixture.h"
#include "support/save_fixture.h"

extern char** environ;

namespace {

const char saving_script[] = "#SYS_LOAD\r\nA page, with a comma.#A\r\nNext.#A\r\n";
const char settings_script[] = "#SYS_LOAD\r\n#FLAG_COPY 240 7\r\n#SYS_SAVE\r\nA page.#A\r\n";

struct FaultRun {
  int exit_code;
  std::string file;  // the file after the run
  size_t failure_boxes;
  long long newest_slot;
};

// Runs `count` replays, each in a fresh folder holding `name` as `old`,
// with the fault after n bytes for n = 0 ... count - 1, a few at a time.
std::vector<FaultRun> fault_runs(const std::string& script, const std::string& name, const std::string& old,
                                 const std::string& events, const std::string& fault, size_t count) {
  std::vector<FaultRun> runs(count);
  // Scripts are built here: the text conversion is not for several threads.
  std::string built, error;
  EXPECT_TRUE(build_script(script, "s_00.kvo", &built, &error)) << error;
  const size_t parallel = std::max(2u, std::thread::hardware_concurrency());
  for (size_t first = 0; first < count; first += parallel) {
    std::vector<std::future<void>> batch;
    for (size_t n = first; n < std::min(count, first + parallel); ++n) {
      batch.push_back(std::async(std::launch::async, [&, n] {
        GameFolder game;
        game.file("s_00.kvo", built);
        game.file(name, old);
        const ReplayOutcome r = run_replay(game, events, fault + " " + std::to_string(n) + " --now 2026-08-03T14:05");
        size_t boxes = 0;
        for (const std::string& box : r.events("message_box"))
          if (json_text(box, "text").find("できませんでした") != std::string::npos) ++boxes;
        runs[n] = {r.exit_code, game.read(name), boxes, json_number(r.output("after.json"), "newest_save_slot")};
        const std::string rm = "rm -rf '" + r.out_dir + "'";
        if (std::system(rm.c_str()) != 0) std::abort();
      }));
    }
    for (auto& f : batch) f.get();
  }
  return runs;
}

// The file a run without faults leaves in a fresh folder holding `old`.
std::string clean_run(const std::string& script, const std::string& name, const std::string& old,
                      const std::string& events) {
  GameFolder game;
  game.script("s_00.kvo", script);
  game.file(name, old);
  const ReplayOutcome r = run_replay(game, events, "--now 2026-08-03T14:05");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  return game.read(name);
}

std::string old_save() {
  const std::string json =
      "{\"time_stamp\": \"01/02(03:04)\", \"resume_state\": 1, \"script_file_name\": \"s_00.kvo\", "
      "\"page_text\": \"An older page.\"}";
  std::string bytes, error;
  EXPECT_TRUE(build_save(json, &bytes, &error)) << error;
  return bytes;
}

const std::string save_events = std::string("until message_waiting\n") + save_into(5) + "answer ok\nstate after.json\n";

TEST(SaveCrash, ACrashAtAnyByteOfASaveLeavesTheOldFileWhole) {
  const std::string old = old_save();
  const std::string fresh = clean_run(saving_script, "SAVE05.kvo", old, save_events);
  ASSERT_NE(fresh, old);
  const std::vector<FaultRun> runs =
      fault_runs(saving_script, "SAVE05.kvo", old, save_events, "--crash-after-bytes", fresh.size() + 2);
  for (size_t n = 0; n < runs.size(); ++n) {
    // Every byte and the flush come before the rename: up to the whole
    // length the crash keeps the old file; beyond it the save completes.
    if (n <= fresh.size()) {
      EXPECT_EQ(runs[n].exit_code, 9) << n;
      EXPECT_TRUE(runs[n].file == old) << n;
    } else {
      EXPECT_EQ(runs[n].exit_code, 0) << n;
      EXPECT_TRUE(runs[n].file == fresh) << n;
    }
  }
}

TEST(SaveCrash, AFullDiskAtAnyByteOfASaveKeepsTheOldFileAndSaysSo) {
  const std::string old = old_save();
  const std::string fresh = clean_run(saving_script, "SAVE05.kvo", old, save_events);
  const std::vector<FaultRun> runs =
      fault_runs(saving_script, "SAVE05.kvo", old, save_events, "--disk-full-after-bytes", fresh.size() + 1);
  for (size_t n = 0; n < runs.size(); ++n) {
    EXPECT_EQ(runs[n].exit_code, 0) << n;
    const bool kept = n < fresh.size();
    EXPECT_TRUE(runs[n].file == (kept ? old : fresh)) << n;
    EXPECT_EQ(runs[n].failure_boxes, kept ? 1u : 0u) << n;
    EXPECT_EQ(runs[n].newest_slot, kept ? 0 : 5) << n;
  }
}

TEST(SaveCrash, TheSettingsFileIsTheOldOrTheNewOneWhateverByteTheWriteStopsAt) {
  std::string old, error;
  ASSERT_TRUE(build_system_data({"text_speed_choice=2", "newest_save_slot=3"}, &old, &error)) << error;
  const std::string events = "until message_waiting\nstate after.json\n";
  const std::string fresh = clean_run(settings_script, "SYS.kvo", old, events);
  ASSERT_NE(fresh, old);
  for (const char* fault : {"--crash-after-bytes", "--disk-full-after-bytes"}) {
    const std::vector<FaultRun> runs = fault_runs(settings_script, "SYS.kvo", old, events, fault, fresh.size() + 2);
    for (size_t n = 0; n < runs.size(); ++n) {
      const bool kept = fault[2] == 'c' ? n <= fresh.size() : n < fresh.size();
      EXPECT_TRUE(runs[n].file == (kept ? old : fresh)) << fault << " " << n;
      EXPECT_EQ(runs[n].exit_code, fault[2] == 'c' && kept ? 9 : 0) << fault << " " << n;
      // Nobody is told of a failed settings write.
      EXPECT_EQ(runs[n].failure_boxes, 0u);
    }
  }
}

// The real program, saving page after page into one slot, is killed at
// random moments: the slot then holds one of those saves, whole.
TEST(SaveCrash, KillingTheProgramWhileItSavesLeavesAWholeSave) {
  std::string script = "#SYS_LOAD\r\n";
  for (int page = 1; page <= 60; ++page) script += "Page " + std::to_string(page) + ".#A\r\n";
  std::string events = "until message_waiting\n";
  for (int page = 1; page < 60; ++page) events += save_into(5) + "click 400 300\nuntil message_waiting\n";
  GameFolder game;
  game.script("s_00.kvo", script);
  game.file("events.txt", events);
  std::mt19937 random(12345);
  int whole = 0;
  for (int round = 0; round < 12; ++round) {
    const std::string game_arg = game.path(), events_arg = game.path() + "/events.txt", out = game.path() + "/out";
    const char* argv[] = {VELMORA_REPLAY,     "--game", game_arg.c_str(), "--events",
                          events_arg.c_str(), "--out",  out.c_str(),      nullptr};
    pid_t pid;
    ASSERT_EQ(::posix_spawn(&pid, VELMORA_REPLAY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 900)(random)));
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    if (!game.exists("SAVE05.kvo")) continue;
    bool complete;
    const std::string json = dump_save(game.read("SAVE05.kvo"), &complete);
    EXPECT_TRUE(complete) << round << json;
    EXPECT_NE(json.find("\"page_text\": \"Page "), std::string::npos) << json;
    whole += complete ? 1 : 0;
  }
  EXPECT_GE(whole, 6);
}

}  // namespace

namespace {

// A link, a FIFO or a folder in the place of a file the game writes is
// never written through: the write makes a new regular file, or fails.
TEST(SaveCrash, LinksAndFifosInThePlaceOfTheSettingsAndSlotFilesAreReplacedNotFollowed) {
  GameFolder game, outside;
  game.script("s_00.kvo", "#SYS_SAVE\r\nA page.#A\r\n");
  outside.file("settings", "outside settings");
  outside.file("slot", "outside slot");
  ASSERT_EQ(::symlink((outside.path() + "/settings").c_str(), (game.path() + "/SYS.kvo").c_str()), 0);
  ASSERT_EQ(::symlink((outside.path() + "/slot").c_str(), (game.path() + "/SAVE05.kvo").c_str()), 0);
  ASSERT_EQ(::mkfifo((game.path() + "/SAVE06.kvo").c_str(), 0644), 0);
  const ReplayOutcome r =
      run_replay(game, std::string("until message_waiting\n") + save_into(5) + save_into(6) + "state after.json\n",
                 "--timeout 20000");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(outside.read("settings"), "outside settings");
  EXPECT_EQ(outside.read("slot"), "outside slot");
  for (const char* name : {"SYS.kvo", "SAVE05.kvo", "SAVE06.kvo"}) {
    struct stat st;
    ASSERT_EQ(::lstat((game.path() + "/" + name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
  }
  bool complete = false;
  dump_save(game.read("SAVE06.kvo"), &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(json_number(r.output("after.json"), "newest_save_slot"), 6);
}

}  // namespace
