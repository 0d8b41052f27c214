// Fault sweeps: one run forked at its first replaced file, once per limit.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/common/encoding.h"
#include "platform/common/json.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "replay.h"

namespace {

namespace fs = std::filesystem;

WriteFault sweep_fault;
bool is_copy;
long long sweep_first, sweep_last;
std::string sweep_out;
bool sweep_redirected;

// Copies the folder `from` into `to`, leaving out the output folder where it
// lies inside it. Links are copied as links; files keep their modes and
// times, so that which of two copies of a file is the newer stays as it was.
bool copy_folder(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::path outputs = fs::weakly_canonical(sweep_out, error);
  fs::create_directories(to, error);
  if (error) return false;
  for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path target = to / fs::relative(it->path(), from, error);
    if (it->is_directory(error) && !it->is_symlink(error)) {
      if (fs::equivalent(it->path(), outputs, error)) {
        it.disable_recursion_pending();
        continue;
      }
      fs::create_directories(target, error);
    } else {
      fs::copy(it->path(), target, fs::copy_options::copy_symlinks, error);
      if (!error && !it->is_symlink(error)) fs::last_write_time(target, fs::last_write_time(it->path()), error);
    }
  }
  return !error;
}

// The folders the files of the game folder are redirected to: the data
// folder (saves and settings, the .kvo files) and the scratch folder (the
// music piece, any other name), as the file layer names them.
struct Redirected {
  fs::path data, scratch;
};
Redirected redirected_folders() {
  return {fs::path(user_write_path("SYS.kvo")).parent_path(), fs::path(user_write_path("play.mp3")).parent_path()};
}

// The player's folders of the copy, its own: what the run so far wrote there
// is copied in, and the copy's writes go there alone. For a game whose
// folder cannot be written, the copy of the game folder is made unwritable
// too (its write permissions taken away), and its files are redirected as
// they were: the data folder to dir/data/velmora/GAME (GAME named after the
// copy of the game folder), the scratch files to dir/run. The --user-data
// folder goes to dir/user.
bool enter_player_folders(const fs::path& dir, const Redirected& was, mode_t game_mode) {
  std::error_code error;
  if (!user_folder.empty()) {
    if (fs::is_directory(user_folder, error) && !copy_folder(user_folder, dir / "user")) return false;
    user_folder = (dir / "user").string();
  }
  if (!sweep_redirected) return true;
  if (::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1) != 0 ||
      ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1) != 0 ||
      (::mkdir((dir / "run").c_str(), 0700) != 0 && errno != EEXIST) || ::chmod(".", game_mode & ~mode_t{0222}) != 0)
    return false;
  std::string where;
  if (!choose_user_folders(&where)) {
    std::fprintf(stderr,
                 "velmora-replay: the copy of the game folder %s can be written: it cannot have a player's "
                 "folder of its own\n",
                 fs::current_path(error).c_str());
    return false;
  }
  const Redirected is = redirected_folders();
  for (const auto& [from, to] : {std::pair{was.data, is.data}, std::pair{was.scratch, is.scratch}})
    if (fs::is_directory(from, error) && !copy_folder(from, to)) return false;
  return true;
}

// The copy of the process for one limit: its own folders, and its outputs
// with the log of the run so far.
void enter_fault_run(long long limit, const std::string& log_so_far) {
  const fs::path dir = fs::path(sweep_out) / std::to_string(limit);
  std::error_code error;
  struct stat game;
  const Redirected was = redirected_folders();
  if (::stat(".", &game) != 0 || !copy_folder(fs::current_path(error), dir / "game")) ::_exit(2);
  std::ofstream(dir / "log.jsonl", std::ios::binary) << log_so_far;
  if (::chdir((dir / "game").c_str()) != 0) ::_exit(2);
  if (!enter_player_folders(dir, was, game.st_mode & 07777)) ::_exit(2);
  headless_log_to((dir / "log.jsonl").string());
  driver_set_out_dir(dir.string());
  write_fault = sweep_fault;
  write_fault_limit = limit;
  is_copy = true;
}

// The threads of the process that still run in its memory, as the system
// lists them; 0 where it cannot tell. A thread just joined may stay listed a
// moment longer while the system finishes it, but with no memory of its own
// any more (its memory sizes read as zero): it is not counted.
size_t thread_count() {
  std::error_code error;
  size_t count = 0;
  for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    long long pages = 0;
    if (std::ifstream(it->path() / "statm") >> pages && pages > 0) ++count;
  }
  return error ? 0 : count;
}

// Waits for one copy to end; its exit status, by the number of the limit.
void wait_for_copy(std::map<pid_t, long long>* running, std::map<long long, int>* codes) {
  int status = 0;
  pid_t child;
  while ((child = ::wait(&status)) < 0 && errno == EINTR) {
  }
  if (child < 0) {
    // None left to wait for: whatever still counted as running is lost.
    for (const auto& [pid, limit] : *running) (*codes)[limit] = -1;
    running->clear();
    return;
  }
  const auto it = running->find(child);
  if (it == running->end()) return;
  (*codes)[it->second] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  running->erase(it);
}

void sweep(const char*) {
  file_replace_hook = nullptr;
  // A copy has only the thread that forked it: a lock another thread held at
  // that moment (the allocator's, the font library's) stays held in it for
  // good, and the half-done work of that thread is the copy's. So the copies
  // are made with the process down to its one thread: the platform's work in
  // the background (the font read ahead, pictures decoded alongside) is
  // waited for first; its results are taken later as they would have been.
  // A process that still runs other threads is refused, since its copies
  // would hang or go wrong only now and then.
  plat_finish_preparing_text();
  plat_finish_decoding_pictures();
  if (const size_t threads = thread_count(); threads > 1) {
    headless_flush_log();
    std::fprintf(stderr, "velmora-replay: %zu threads run where the sweep forks; it needs the process alone\n",
                 threads);
    std::fflush(nullptr);
    ::_exit(2);
  }
  headless_flush_log();
  std::stringstream log_so_far;
  log_so_far << std::ifstream(fs::path(sweep_out) / "log.jsonl", std::ios::binary).rdbuf();
  // A few copies at a time: each is short, and most of its cost is the fork.
  const size_t at_once = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::map<pid_t, long long> running;
  std::map<long long, int> codes;
  for (long long limit = sweep_first; limit <= sweep_last; ++limit) {
    while (running.size() >= at_once) wait_for_copy(&running, &codes);
    const pid_t child = ::fork();
    if (child == 0) {
      enter_fault_run(limit, log_so_far.str());
      return;
    }
    if (child < 0) codes[limit] = -1;
    else running[child] = limit;
  }
  while (!running.empty()) wait_for_copy(&running, &codes);
  for (const auto& [limit, code] : codes)
    headless_log("fault_run", "\"limit\": " + std::to_string(limit) + ", \"exit\": " + std::to_string(code));
  headless_flush_log();
}

}  // namespace

void start_fault_sweep(WriteFault fault, long long first, long long last, const std::string& out_dir, bool redirected) {
  sweep_redirected = redirected;
  sweep_fault = fault;
  sweep_first = first;
  sweep_last = last;
  sweep_out = out_dir;
  file_replace_hook = sweep;
}

int end_of_run(int status) {
  if (is_copy) {
    std::fflush(nullptr);
    ::_exit(status);
  }
  return status;
}

void stall_where_a_crash_stops() {
  write_fault = write_crash;
  write_crash_hook = [](const char* step, const char* name) {
    headless_log("stall", "\"step\": " + json_string(step) + ", \"name\": " + json_string(cp932_to_utf8(name)));
    headless_flush_log();
    // Killed while it waits, as a test means to; else it ends as the crash.
    for (int tenth = 0; tenth < 600; ++tenth) ::usleep(100000);
  };
}
