// Fault sweeps: one run forked at its first replaced file, once per limit.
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

#include "platform/common/encoding.h"
#include "platform/common/json.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "replay.h"

namespace {

namespace fs = std::filesystem;

WriteFault sweep_fault;
bool is_copy;
long long sweep_first, sweep_last;
std::string sweep_out;

// Copies the game folder (the current directory) into `to`, leaving out the
// output folder where it lies inside it. Links are copied as links.
bool copy_game_folder(const fs::path& to) {
  std::error_code error;
  const fs::path from = fs::current_path(error), outputs = fs::weakly_canonical(sweep_out, error);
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
    }
  }
  return !error;
}

// The copy of the process for one limit: its own folder, and its outputs
// with the log of the run so far.
void enter_fault_run(long long limit, const std::string& log_so_far) {
  const fs::path dir = fs::path(sweep_out) / std::to_string(limit);
  if (!copy_game_folder(dir / "game")) ::_exit(2);
  std::ofstream(dir / "log.jsonl", std::ios::binary) << log_so_far;
  if (::chdir((dir / "game").c_str()) != 0) ::_exit(2);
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

void start_fault_sweep(WriteFault fault, long long first, long long last, const std::string& out_dir) {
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
