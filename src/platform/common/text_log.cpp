// The text log: written so that no reader can stop the game. A reader that
// goes away closes the log, one that falls behind loses lines, and a
// failing write loses its line; stderr says each once.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/encoding.h"
#include "platform/common/player_files.h"
#include "platform/platform.h"

namespace {

int log_fd = -1;
std::string log_name;
long lines_lost;
bool failure_told;

void tell(const char* what) { std::fprintf(stderr, "velmora: the text log %s %s\n", log_name.c_str(), what); }

void tell_lines_lost() {
  if (lines_lost > 0)
    std::fprintf(stderr, "velmora: %ld lines of the text log %s were lost: its reader did not keep up\n", lines_lost,
                 log_name.c_str());
}

void lose_line() {
  if (lines_lost++ == 0) tell("is not read as fast as it is written: lines are lost");
}

}  // namespace

bool open_text_log(const std::string& path) {
  // A reader that goes away ends the log, not the game (EPIPE below).
  std::signal(SIGPIPE, SIG_IGN);
  if (path == "-") {
    log_name = "on the standard output";
    log_fd = STDOUT_FILENO;
  } else {
    log_name = path;
    // Never waits for a reader: a FIFO that has none is refused.
    log_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (log_fd < 0) return false;
  }
  std::atexit(tell_lines_lost);
  return true;
}

void plat_text_log(const char* text, const char* separator) {
  if (log_fd < 0) return;
  std::string line;
  for (const char c : cp932_to_utf8(text, std::strlen(text))) {
    if (c == '\n') line += separator;
    else line += c;
  }
  line += '\n';
  if (log_fd == STDOUT_FILENO) std::fflush(stdout);
  // A line (well under the pipe's atomic size) goes whole or not at all.
  pollfd ready = {log_fd, POLLOUT, 0};
  if (::poll(&ready, 1, 0) == 0) {
    lose_line();
    return;
  }
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(log_fd, line.data() + done, line.size() - done);
    const int error = n < 0 ? errno : EIO;
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (error == EINTR) {
      continue;
    } else if (error == EAGAIN) {
      lose_line();
      return;
    } else if (error == EPIPE) {
      tell("has lost its reader: the game goes on without it");
      if (log_fd != STDOUT_FILENO) ::close(log_fd);
      log_fd = -1;
      return;
    } else {
      if (!failure_told)
        tell(("cannot be written (" + std::string(std::strerror(error)) + "): lines are lost").c_str());
      failure_told = true;
      return;
    }
  }
}
