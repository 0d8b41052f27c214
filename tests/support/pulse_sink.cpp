/*
 * Runs a private PulseAudio server with a null sink, records what is played into it and measures
 * the silences. The constructor starts the server and waits until it answers; start_recording()
 * then runs parec on the sink's monitor, and stop_recording() ends it and returns the left
 * channel. The server, the recorder and their files share one temporary folder, which goes with
 * the object. The free functions work on the returned samples and ignore silence before the first
 * sound.
 */
#include "support/pulse_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fixture.h"
#include "support/xsession.h"

extern char** environ;

namespace {

constexpr int quiet_level = 327;  // a hundredth of full scale

// Starts a program in `folder` as its home and runtime folder, with its
// standard output to out_path and its standard error to the server's log;
// -1 if it cannot be started. Spawned, not forked: a forked copy of the test
// would build the program's environment and paths with the allocator, whose
// lock another thread of the test may have held at the fork, and would then
// wait on it for good.
pid_t spawn_in(const std::string& folder, const std::vector<std::string>& args, const std::string& out_path) {
  const std::string log = folder + "/log";
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // The old values are left out before the new ones are added, since with a name present twice
    // it is up to the program which one it sees. The session bus address is dropped without a
    // replacement.
    if (name != "HOME" && name != "XDG_RUNTIME_DIR" && name != "XDG_CONFIG_HOME" && name != "DBUS_SESSION_BUS_ADDRESS")
      environment.push_back(entry);
  }
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) environment.push_back(name + ("=" + folder));
  std::vector<char*> argv, envp;
  // argv and envp point into the strings of args and environment, so neither vector may change
  // between here and the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // This comes after the three opens, so the child keeps only descriptors 0 to 2 and cannot hold
  // the test's pipes or sockets open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void end(pid_t* pid, int signal) {
  if (*pid <= 0) return;
  kill(*pid, signal);
  // Allows the process 500 x 10 ms, about 5 seconds, to finish on the given signal, and reaps it
  // as soon as it has.
  for (int i = 0; i < 500 && waitpid(*pid, nullptr, WNOHANG) != *pid; ++i) sleep_ms(10);
  kill(*pid, SIGKILL);
  waitpid(*pid, nullptr, WNOHANG);
  *pid = -1;
}

bool sounding(int16_t s) { return s > quiet_level || s < -quiet_level; }

size_t first_sounding(const std::vector<int16_t>& samples) {
  size_t first = 0;
  while (first < samples.size() && !sounding(samples[first])) ++first;
  return first;
}

}  // namespace

PulseSink::PulseSink() {
  char name[] = "/tmp/velmora-pulse-XXXXXX";
  if (!mkdtemp(name)) return;
  folder_ = name;
  server_ = spawn_in(
      folder_,
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
       "--log-target=stderr", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native", "-L",
       "module-null-sink sink_name=capture rate=44100 channels=2"},
      "/dev/null");
  // The socket appears some time after the spawn, so the server is asked until it answers; after
  // 10 seconds ok_ simply stays false.
  for (long long end = monotonic_ms() + 10000; monotonic_ms() < end && !ok_; sleep_ms(50)) {
    int status = -1;
    shell_output("pactl -s '" + server() + "' info >/dev/null 2>&1", &status);
    ok_ = status == 0;
  }
}

PulseSink::~PulseSink() {
  // The recorder goes before the server it is connected to, and both before the folder they write
  // in. One already stopped has pid -1 and is skipped.
  end(&recorder_, SIGTERM);
  end(&server_, SIGTERM);
  if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
}

std::string PulseSink::log() const { return shell_output("cat '" + folder_ + "/log'"); }

void PulseSink::start_recording() {
  // The recorder's output is opened for appending, so an old recording left here would come before
  // the new samples.
  std::remove((folder_ + "/recording.raw").c_str());
  recorder_ = spawn_in(folder_,
                       {"parec", "-s", server(), "-d", "capture.monitor", "--raw", "--format=s16le", "--rate=44100",
                        "--channels=2", "--latency-msec=20"},
                       folder_ + "/recording.raw");
}

std::vector<int16_t> PulseSink::stop_recording() {
  // The recorder must have exited before the file is read, or its last samples could be missing.
  end(&recorder_, SIGTERM);
  std::vector<int16_t> left;
  FILE* f = std::fopen((folder_ + "/recording.raw").c_str(), "rb");
  if (!f) return left;
  int16_t frame[2];
  while (std::fread(frame, sizeof frame, 1, f) == 1) left.push_back(frame[0]);
  std::fclose(f);
  return left;
}

std::vector<QuietStretch> quiet_stretches_inside(const std::vector<int16_t>& samples, size_t min_length) {
  std::vector<QuietStretch> found;
  size_t run = 0;
  for (size_t i = first_sounding(samples); i < samples.size(); ++i) {
    if (!sounding(samples[i])) {
      ++run;
      continue;
    }
    // A run is recorded only when sound follows it, so silence at the end never counts. With
    // min_length 3, the samples 0, 500, 0, 0, 0, 500, 0 give one stretch, start 2 and length 3.
    if (run >= min_length) found.push_back({i - run, run});
    run = 0;
  }
  return found;
}

size_t sounding_span(const std::vector<int16_t>& samples) {
  const size_t first = first_sounding(samples);
  // Quiet samples are trimmed from the end, but those between sounds stay in the count. Silence
  // throughout leaves first at the size, and the span is 0.
  size_t last = samples.size();
  while (last > first && !sounding(samples[last - 1])) --last;
  return last - first;
}
