// The end signals' handler: a note and a byte written, nothing more.
#include "platform/common/end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

// Passes the first end signal from the handler to the main loop through two flags and a wake-up
// byte. Taking the signal sets signal_taken but never clears noted_signal, so a further signal
// still ends the process after the first was taken.
volatile sig_atomic_t noted_signal;
volatile sig_atomic_t signal_taken;
int wake = -1;

void on_end_signal(int number) {
  if (noted_signal != 0) {
    // The second: the process ends as the signal ends it.
    ::signal(number, SIG_DFL);
    ::raise(number);
    // The signal is blocked while its own handler runs, so the raised one takes effect on this
    // return.
    return;
  }
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  noted_signal = number;
  if (wake >= 0) {
    const char byte = 1;
    while (::write(wake, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  errno = saved;
}

}  // namespace

void catch_end_signals(int wake_fd) {
  wake = wake_fd;
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

int take_end_signal() {
  if (noted_signal == 0 || signal_taken) return 0;
  signal_taken = 1;
  return noted_signal;
}

int end_signal_waiting() { return noted_signal != 0 && !signal_taken ? 1 : 0; }

const char* end_signal_name(int number) {
  switch (number) {
    case SIGTERM:
      return "TERM";
    case SIGINT:
      return "INT";
    case SIGHUP:
      return "HUP";
    default:
      return "";
  }
}
