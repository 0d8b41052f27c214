// Writes that survive a crash: a save over an existing slot and the
// settings file, interrupted after every possible number of bytes by a
// crash or a full disk, leave the old file or the new one and nothing
// else; and the program killed while it writes a save.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kvo.h"
#include "persist/save_check.h"
#include "persist/savefile.h"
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
  std::string crash_step;  // the step a crash stopped, if one did
};

struct Sweep {
  std::string clean_file;      // the file the run without a fault leaves
  std::vector<FaultRun> runs;  // with the fault after n bytes, n = 0 ... count - 1
};

// What the copy of a sweep in `dir` left: the file, the failure boxes, the
// settings' newest slot and the step a crash stopped.
FaultRun fault_run_of(const std::string& dir, const std::string& name, int exit_code) {
  ReplayOutcome copy;
  copy.out_dir = dir;
  read_log(&copy);
  FaultRun run{exit_code, "", 0, -1, ""};
  read_file(dir + "/game/" + name, &run.file);
  for (const std::string& box : copy.events("message_box"))
    if (json_text(box, "text").find("できませんでした") != std::string::npos) ++run.failure_boxes;
  for (const std::string& crash : copy.events("crash")) run.crash_step = json_text(crash, "step");
  const std::string after = copy.output("after.json");
  if (!after.empty()) run.newest_slot = json_number(after, "newest_save_slot");
  return run;
}

// One replay in a folder holding `name` as `old`, forked at its first
// replaced file into `count` runs with the fault after n bytes for n = 0 ...
// count - 1; the run itself goes on without a fault.
Sweep fault_sweep(const std::string& script, const std::string& name, const std::string& old, const std::string& events,
                  const std::string& fault, size_t count) {
  GameFolder game;
  game.script("s_00.kvo", script);
  game.file(name, old);
  const ReplayOutcome r =
      run_replay(game, events, fault + " 0-" + std::to_string(count - 1) + " --now 2026-08-03T14:05");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  Sweep sweep{game.read(name), {}};
  for (const std::string& line : r.events("fault_run")) {
    const long long n = json_number(line, "limit");
    EXPECT_EQ(n, static_cast<long long>(sweep.runs.size())) << line;
    sweep.runs.push_back(
        fault_run_of(r.out_dir + "/" + std::to_string(n), name, static_cast<int>(json_number(line, "exit"))));
  }
  EXPECT_EQ(sweep.runs.size(), count);
  std::error_code error;
  std::filesystem::remove_all(r.out_dir, error);
  return sweep;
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

// Whether the bytes of a slot file hold a whole save, as the load screen
// asks before it offers one.
bool offered(const std::string& file) {
  std::string plain = file;
  save_scramble(plain.data());
  return plain.size() == std::strlen(plain.c_str()) && save_text_whole(plain.c_str(), plain.size());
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

// The step a crash after n bytes of a file of `size` bytes stops: every
// byte is written, then flushed to the disk, before the rename.
std::string step_stopped(size_t n, size_t size) { return n < size ? "write" : n == size ? "flush" : ""; }

TEST(SaveCrash, ACrashAtAnyByteOfASaveLeavesTheOldFileWhole) {
  const std::string old = old_save();
  const std::string fresh = clean_run(saving_script, "SAVE05.kvo", old, save_events);
  ASSERT_NE(fresh, old);
  // Both the file a crash keeps and the one a save leaves are offered.
  EXPECT_TRUE(offered(old));
  EXPECT_TRUE(offered(fresh));
  const Sweep sweep =
      fault_sweep(saving_script, "SAVE05.kvo", old, save_events, "--crash-after-bytes", fresh.size() + 2);
  EXPECT_TRUE(sweep.clean_file == fresh);
  for (size_t n = 0; n < sweep.runs.size(); ++n) {
    // Up to the whole length and its flush the crash keeps the old file;
    // beyond it the save completes.
    const FaultRun& run = sweep.runs[n];
    EXPECT_EQ(run.crash_step, step_stopped(n, fresh.size())) << n;
    EXPECT_EQ(run.exit_code, n <= fresh.size() ? 9 : 0) << n;
    EXPECT_TRUE(run.file == (n <= fresh.size() ? old : fresh)) << n;
  }
}

TEST(SaveCrash, AFullDiskAtAnyByteOfASaveKeepsTheOldFileAndSaysSo) {
  const std::string old = old_save();
  const std::string fresh = clean_run(saving_script, "SAVE05.kvo", old, save_events);
  const Sweep sweep =
      fault_sweep(saving_script, "SAVE05.kvo", old, save_events, "--disk-full-after-bytes", fresh.size() + 1);
  for (size_t n = 0; n < sweep.runs.size(); ++n) {
    const FaultRun& run = sweep.runs[n];
    EXPECT_EQ(run.exit_code, 0) << n;
    const bool kept = n < fresh.size();
    EXPECT_TRUE(run.file == (kept ? old : fresh)) << n;
    EXPECT_EQ(run.failure_boxes, kept ? 1u : 0u) << n;
    EXPECT_EQ(run.newest_slot, kept ? 0 : 5) << n;
  }
}

TEST(SaveCrash, TheSettingsFileIsTheOldOrTheNewOneWhateverByteTheWriteStopsAt) {
  std::string old, error;
  ASSERT_TRUE(build_system_data({"text_speed_choice=2", "newest_save_slot=3"}, &old, &error)) << error;
  const std::string events = "until message_waiting\nstate after.json\n";
  const std::string fresh = clean_run(settings_script, "SYS.kvo", old, events);
  ASSERT_NE(fresh, old);
  for (const char* fault : {"--crash-after-bytes", "--disk-full-after-bytes"}) {
    const bool crash = fault[2] == 'c';
    const Sweep sweep = fault_sweep(settings_script, "SYS.kvo", old, events, fault, fresh.size() + 2);
    for (size_t n = 0; n < sweep.runs.size(); ++n) {
      const FaultRun& run = sweep.runs[n];
      const bool kept = crash ? n <= fresh.size() : n < fresh.size();
      EXPECT_TRUE(run.file == (kept ? old : fresh)) << fault << " " << n;
      EXPECT_EQ(run.exit_code, crash && kept ? 9 : 0) << fault << " " << n;
      EXPECT_EQ(run.crash_step, crash ? step_stopped(n, fresh.size()) : "") << fault << " " << n;
      // Nobody is told of a failed settings write.
      EXPECT_EQ(run.failure_boxes, 0u);
    }
  }
}

// The calls a save makes, as the kernel sees them: the new file is made
// under a temporary name, flushed to the disk and closed, renamed over the
// old one, and the folder is flushed with its new entry.
TEST(SaveCrash, ASaveIsFlushedBeforeItIsRenamedAndTheFolderAfter) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  GameFolder game;
  game.script("s_00.kvo", saving_script);
  game.file("SAVE05.kvo", old_save());
  game.file("events.txt", save_events);
  const std::string trace = game.path() + "/trace.txt";
  long long peak_kb;
  // The leak check of a sanitised build cannot run under a tracer.
  ASSERT_EQ(run_measured("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,fsync,close,rename,linkat -o '" +
                             trace + "' " VELMORA_REPLAY " --game '" + game.path() + "' --events '" + game.path() +
                             "/events.txt' --out '" + game.path() + "/out'",
                         &peak_kb),
            0);
  std::string text;
  ASSERT_TRUE(read_file(trace, &text));
  // The calls from the temporary file's creation on, its descriptor and the
  // folder's named as such. The temporary file is one of no name, given
  // one just before the rename, where the file system can make one, else a
  // new file of a name of its own.
  std::vector<std::string> calls;
  std::string file_fd = "none", folder_fd = "none";
  bool unnamed = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && calls.size() < 7;) {
    const size_t equals = line.rfind("= ");
    const std::string result = equals == std::string::npos ? "" : line.substr(equals + 2);
    const bool opens = line.find("openat(AT_FDCWD, ") != std::string::npos;
    if (calls.empty() && opens &&
        (line.find("O_TMPFILE") != std::string::npos || line.find("\"SAVE05.kvo.") != std::string::npos)) {
      unnamed = line.find("O_TMPFILE") != std::string::npos;
      file_fd = result;
      calls.push_back("open file");
    } else if (calls.empty()) {
      continue;
    } else if (opens && line.find("\".\"") != std::string::npos) {
      folder_fd = result;
      calls.push_back("open folder");
    } else if (line.find("linkat(AT_FDCWD, \"/proc/self/fd/" + file_fd + "\", AT_FDCWD, \"SAVE05.kvo.") !=
               std::string::npos) {
      calls.push_back("name file");
    } else if (line.find("rename(\"SAVE05.kvo.") != std::string::npos &&
               line.find(".tmp\", \"SAVE05.kvo\") = 0") != std::string::npos) {
      calls.push_back("rename");
    } else {
      // A descriptor closed is free for the next file to take.
      for (const char* call : {"fsync", "close"}) {
        for (auto [fd, what] : {std::pair{&file_fd, " file"}, std::pair{&folder_fd, " folder"}}) {
          if (line.find(std::string(call) + "(" + *fd + ")") == std::string::npos) continue;
          calls.push_back(call + std::string(what));
          if (call == std::string("close")) *fd = "closed";
          break;
        }
      }
    }
  }
  std::vector<std::string> expected = {"open file", "fsync file",  "close file",
                                       "rename",    "open folder", "fsync folder"};
  if (unnamed) expected.insert(expected.begin() + 2, "name file");
  const size_t save = text.find("O_TMPFILE");
  EXPECT_EQ(calls, expected) << text.substr(save == std::string::npos ? 0 : save, 800);
}

// The replay in `game` with the events of its events.txt and a stall after
// `limit` bytes: waits for the stall, however long the writes before it
// take, and kills the program there. Its log; *stalled false when the run
// ended without stalling.
ReplayOutcome killed_at_stall(const GameFolder& game, const std::string& limit, bool* stalled) {
  ReplayOutcome run;
  run.out_dir = game.path() + "/out";
  const std::string game_arg = game.path(), events_arg = game.path() + "/events.txt";
  std::remove((run.out_dir + "/log.jsonl").c_str());
  const char* argv[] = {VELMORA_REPLAY,     "--game", game_arg.c_str(),    "--events",
                        events_arg.c_str(), "--out",  run.out_dir.c_str(), "--stall-after-bytes",
                        limit.c_str(),      "--now",  "2026-08-03T14:05",  nullptr};
  pid_t pid;
  *stalled = false;
  if (::posix_spawn(&pid, VELMORA_REPLAY, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return run;
  bool ended = false;
  while (!*stalled && !ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    read_log(&run);
    *stalled = !run.events("stall").empty();
    ended = !*stalled && ::waitpid(pid, nullptr, WNOHANG) == pid;
  }
  if (*stalled) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return run;
}

// A stall at byte n stops where a crash at n stops: in the write of a save
// while bytes are left, at its flush to the disk once every byte is
// written; the slot then holds the old save, as after the crash.
TEST(SaveCrash, AStallStopsAtTheStepACrashAtTheSameByteStops) {
  const std::string old = old_save();
  const std::string fresh = clean_run(saving_script, "SAVE05.kvo", old, save_events);
  for (const size_t n : {size_t{0}, fresh.size() / 2, fresh.size()}) {
    SCOPED_TRACE(n);
    GameFolder crashed, stalled;
    for (const GameFolder* game : {&crashed, &stalled}) {
      game->script("s_00.kvo", saving_script);
      game->file("SAVE05.kvo", old);
      game->file("events.txt", save_events);
    }
    const ReplayOutcome crash =
        run_replay(crashed, save_events, "--crash-after-bytes " + std::to_string(n) + " --now 2026-08-03T14:05");
    ASSERT_EQ(crash.exit_code, 9) << crash.error_output;
    ASSERT_EQ(crash.events("crash").size(), 1u);
    bool stopped = false;
    const ReplayOutcome stall = killed_at_stall(stalled, std::to_string(n), &stopped);
    ASSERT_TRUE(stopped) << "the run ended without stalling";
    ASSERT_EQ(stall.events("stall").size(), 1u);
    EXPECT_EQ(json_text(stall.events("stall")[0], "step"), json_text(crash.events("crash")[0], "step"));
    EXPECT_EQ(json_text(stall.events("stall")[0], "step"), step_stopped(n, fresh.size()));
    EXPECT_EQ(json_text(stall.events("stall")[0], "name"), json_text(crash.events("crash")[0], "name"));
    EXPECT_TRUE(stalled.read("SAVE05.kvo") == old);
    EXPECT_TRUE(crashed.read("SAVE05.kvo") == old);
  }
}

// The program, saving page after page into one slot, is killed while a
// write is under way: it stalls inside the write of a save, after a number
// of bytes different each round, and is killed there. The slot then holds
// the last save that was whole, whole.
TEST(SaveCrash, KillingTheProgramWhileItSavesLeavesTheLastWholeSave) {
  std::string script = "#SYS_LOAD\r\n";
  for (int page = 1; page <= 40; ++page) script += "Page " + std::to_string(page) + ".#A\r\n";
  std::string events = "until message_waiting\n";
  for (int page = 1; page < 40; ++page) events += save_into(5) + "click 400 300\nuntil message_waiting\n";
  GameFolder game;
  game.script("s_00.kvo", script);
  game.file("events.txt", events);
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    if (game.exists("SAVE05.kvo")) {
      ASSERT_EQ(::unlink((game.path() + "/SAVE05.kvo").c_str()), 0);
    }
    // Each save is some 500 bytes: the stall comes in one of the first
    // dozen saves, at any byte.
    const std::string limit = std::to_string(std::uniform_int_distribution<int>(0, 6000)(random));
    bool stalled = false;
    const ReplayOutcome run = killed_at_stall(game, limit, &stalled);
    ASSERT_TRUE(stalled) << "the run ended without stalling, at limit " << limit;
    // The saves that were whole before the stall, as the log counts them.
    int whole = 0;
    for (const std::string& write : run.events("file_write")) whole += json_text(write, "name") == "SAVE05.kvo";
    if (whole == 0) {
      EXPECT_FALSE(game.exists("SAVE05.kvo"));
      continue;
    }
    bool complete = false;
    const std::string json = dump_save(game.read("SAVE05.kvo"), &complete);
    EXPECT_TRUE(complete) << json;
    EXPECT_TRUE(offered(game.read("SAVE05.kvo")));
    EXPECT_NE(json.find("\"page_text\": \"Page " + std::to_string(whole) + ".\""), std::string::npos) << json;
  }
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
