/*
 * Runs a private PulseAudio server and a recorder as child processes, and measures quiet and sound
 * in what was recorded. The constructor waits until the server answers and sets ok().
 * start_recording and stop_recording then go in pairs, as the samples are read only after the
 * recorder has been ended. The socket, the log and the raw recording share folder_, which the
 * destructor removes after ending both children.
 */
#include "support/pulse_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fixture.h"
#include "support/xsession.h"

namespace {

constexpr int quiet_level = 327;  // a hundredth of full scale

// Starts a program in `folder` as its home and runtime folder, with its
// standard output to out_path and its standard error to the server's log.
pid_t spawn_in(const std::string& folder, const std::vector<std::string>& args, const std::string& out_path) {
  const pid_t pid = fork();
  // The parent returns here with the child's id, or with -1 if fork failed; everything below runs
  // in the child.
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int log = open((folder + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(in, 0);
  dup2(out, 1);
  dup2(log, 2);
  // Drops descriptors inherited from the test process, so that a long-lived server does not hold
  // its pipes and files open.
  for (int fd = 3; fd < 256; ++fd) close(fd);
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only if execvp fails. _exit skips the exit handlers and buffered output copied from
  // the parent.
  _exit(127);
}

// Waits up to 500 times 10 ms, about 5 s, for the child to finish after the signal. The id is
// reset to -1 at the end, so a second call, such as the destructor's after stop_recording, does
// nothing.
void end(pid_t* pid, int signal) {
  if (*pid <= 0) return;
  kill(*pid, signal);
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
  // Asks every 50 ms for up to 10 s. If the server never answers, ok_ stays false and the caller
  // has to check it.
  for (long long end = monotonic_ms() + 10000; monotonic_ms() < end && !ok_; sleep_ms(50)) {
    int status = -1;
    shell_output("pactl -s '" + server() + "' info >/dev/null 2>&1", &status);
    ok_ = status == 0;
  }
}

PulseSink::~PulseSink() {
  // The recorder is a client of the server, so it is ended first.
  end(&recorder_, SIGTERM);
  end(&server_, SIGTERM);
  if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
}

std::string PulseSink::log() const { return shell_output("cat '" + folder_ + "/log'"); }

void PulseSink::start_recording() {
  // spawn_in opens its output for appending, so an earlier recording would otherwise stay in front
  // of the new one.
  std::remove((folder_ + "/recording.raw").c_str());
  recorder_ = spawn_in(folder_,
                       {"parec", "-s", server(), "-d", "capture.monitor", "--raw", "--format=s16le", "--rate=44100",
                        "--channels=2", "--latency-msec=20"},
                       folder_ + "/recording.raw");
}

std::vector<int16_t> PulseSink::stop_recording() {
  end(&recorder_, SIGTERM);
  std::vector<int16_t> left;
  FILE* f = std::fopen((folder_ + "/recording.raw").c_str(), "rb");
  if (!f) return left;
  // One frame is a left and a right sample. Only whole frames are read, so a partial one at the
  // end is dropped.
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
    // A run counts only once a sounding sample ends it, which leaves out the silence at the end.
    // With min_length 2, the samples 0, 900, 0, 0, 900, 0 give one stretch, start 2 and length 2.
    if (run >= min_length) found.push_back({i - run, run});
    run = 0;
  }
  return found;
}

size_t sounding_span(const std::vector<int16_t>& samples) {
  // If nothing sounds, first equals the size, the loop below does not run and the span is 0.
  const size_t first = first_sounding(samples);
  size_t last = samples.size();
  while (last > first && !sounding(samples[last - 1])) --last;
  return last - first;
}
