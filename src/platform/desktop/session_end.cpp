// Desktop backend: the session's end. A termination signal is noted by its
// handler, which writes a byte to a pipe; a thread that waits on the pipe
// posts an event to SDL's queue, which wakes whichever wait the loop is in
// (on X as on Wayland), and the loop's next look at its queue finds the
// signal and posts msg_end_session.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/common/end_signals.h"
#include "platform/desktop/desktop.h"

namespace {

int signal_pipe[2] = {-1, -1};
Uint32 wake_event;
std::mutex pushing;
bool events_closed;

void watch_signals() {
  for (;;) {
    char byte;
    const ssize_t n = ::read(signal_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const std::lock_guard<std::mutex> hold(pushing);
    if (events_closed) return;
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
}

}  // namespace

void desktop_catch_end_signals() {
  if (signal_pipe[0] >= 0) return;
  wake_event = SDL_RegisterEvents(1);
  if (wake_event == static_cast<Uint32>(-1) || ::pipe2(signal_pipe, O_CLOEXEC) != 0) {
    catch_end_signals(-1);
    return;
  }
  std::thread(watch_signals).detach();
  catch_end_signals(signal_pipe[1]);
}

void desktop_close_end_signals() {
  const std::lock_guard<std::mutex> hold(pushing);
  events_closed = true;
}

void desktop_post_end_signal() {
  if (take_end_signal() != 0) desktop_post(msg_end_session, 0, 0);
}
