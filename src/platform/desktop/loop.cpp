// Desktop backend: the message queue and the loop's waits.
//
// On X, input reaches the game from three places: SDL's event queue (where
// a fetch puts the window system's events, and other threads post theirs),
// the events Xlib has already read off the connection (any call that talks
// to the server may read some) and the connection itself. Every wait looks
// at the first two, which costs no system call, and then sleeps on the
// connection and on a wake-up that other threads' events ring. So no call,
// whatever it reads off the connection, can leave an event behind a sleep;
// and no caller has anything to remember. Elsewhere (Wayland) SDL's own wait
// does the same.
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "platform/desktop/desktop.h"

namespace {

std::deque<Message> queue;

// SDL takes some input from elsewhere than the window system (a game
// controller's buttons, one plugged in) only when it fetches: while the
// game is busy the loop fetches at least every pump_interval_ns, and while a
// controller is open every controller_pump_interval_ns, in its waits too.
constexpr uint64_t pump_interval_ns = 250000000;
constexpr uint64_t controller_pump_interval_ns = 16000000;
constexpr uint64_t turn_ns = 1000000;
uint64_t last_pump_ns;

// Rung by every event another thread posts to SDL's queue, read by the
// waits on X.
int wake_fd = -1;
SDL_threadID loop_thread;

// SDL calls this as an event is posted, just before it enters the queue,
// on the thread that posts it. The loop, woken, takes a turn: what the
// poster changed before posting (the music's state) is seen at that turn,
// and the event itself is fetched with the next.
int ring_on_post(void*, SDL_Event*) {
  if (SDL_ThreadID() != loop_thread) {
    const uint64_t one = 1;
    while (write(wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  return 0;
}

enum class Woken { deadline, input, thread };

// Whether events wait to be fetched without asking the connection.
bool events_waiting() { return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || desktop_x11_events_queued(); }

// The wait on X: until deadline_ns (UINT64_MAX: none), input that may be
// there, or another thread's event.
Woken wait_on_x(uint64_t deadline_ns) {
  for (;;) {
    if (events_waiting()) return Woken::input;
    const uint64_t now = desktop_monotonic_ns();
    if (now >= deadline_ns) return Woken::deadline;
    const uint64_t left = deadline_ns - now;
    const timespec wait = {static_cast<time_t>(left / 1000000000u), static_cast<long>(left % 1000000000u)};
    pollfd sources[2] = {{desktop_window.x_connection, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ppoll(sources, wake_fd >= 0 ? 2 : 1, deadline_ns == UINT64_MAX ? nullptr : &wait, nullptr);
    if (ready <= 0) continue;  // the deadline or a signal: looked at again above
    if (sources[1].revents) {
      uint64_t rung;
      while (read(wake_fd, &rung, sizeof rung) < 0 && errno == EINTR) {
      }
      return Woken::thread;
    }
    return Woken::input;
  }
}

void sleep_until(uint64_t deadline_ns) {
  const timespec at = {static_cast<time_t>(deadline_ns / 1000000000u), static_cast<long>(deadline_ns % 1000000000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// The fetch that is due at a turn of a busy game: what waits to be fetched,
// and the fetch from elsewhere when its time has come. A pushed stick moves
// the pointer at every fetch. Input still on the connection is the next
// wait's.
void pump_when_due() {
  if (desktop_window.x_connection < 0 || desktop_stick_held() || events_waiting()) return desktop_pump();
  const uint64_t since = desktop_monotonic_ns() - last_pump_ns;
  if (since >= pump_interval_ns || (since >= controller_pump_interval_ns && desktop_controllers_open() > 0))
    desktop_pump();
}

// plat_idle_sleep without an X connection: SDL's wait, which ends when
// input comes or another thread posts an event. It counts whole
// milliseconds, so it is left a millisecond early and the rest is slept.
void idle_without_x(uint64_t until) {
  for (;;) {
    desktop_pump();
    if (!queue.empty()) return;
    const uint64_t now = desktop_monotonic_ns();
    if (now >= until) return;
    const uint64_t left_ms = until == UINT64_MAX ? 0 : (until - now) / turn_ns;
    if (until != UINT64_MAX && left_ms < 2) {
      sleep_until(until);
      continue;
    }
    SDL_Event e;
    const int timeout =
        until == UINT64_MAX ? -1 : static_cast<int>(left_ms - 1 < 0x7FFFFFFF ? left_ms - 1 : 0x7FFFFFFF);
    if (SDL_WaitEventTimeout(&e, timeout)) {
      // Input, a window event or the end of the music: the loop takes its
      // next turn at once, and fetches the events after it then.
      desktop_translate(e);
      return;
    }
  }
}

}  // namespace

void desktop_start_wake() {
  if (wake_fd >= 0) return;
  loop_thread = SDL_ThreadID();
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd >= 0) SDL_AddEventWatch(ring_on_post, nullptr);
}

void desktop_pump() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  last_pump_ns = desktop_monotonic_ns();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) desktop_translate(e);
  desktop_stick_step();
}

uint64_t desktop_monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void desktop_idle_until(uint64_t deadline_ns) {
  if (desktop_window.x_connection < 0) return sleep_until(deadline_ns);
  // Another thread's event is answered by the turn that follows the sleep.
  for (;;) {
    const Woken woken = wait_on_x(deadline_ns);
    if (woken == Woken::deadline) return;
    if (woken == Woken::input) desktop_pump();
  }
}

int desktop_wait_event(SDL_Event* e) { return SDL_WaitEvent(e); }

void desktop_post(uint32_t id, uintptr_t wparam, intptr_t lparam) {
  queue.push_back(Message{id == msg_quit ? 0 : main_handle, id, wparam, lparam});
}

void plat_post_quit(int exit_code) { desktop_post(msg_quit, static_cast<uintptr_t>(exit_code), 0); }

int plat_peek_message() {
  desktop_post_end_signal();
  desktop_present();
  if (queue.empty()) pump_when_due();
  return queue.empty() ? 0 : 1;
}

int plat_message_waiting() {
  desktop_post_end_signal();
  // Events already read off the connection, or posted by other threads,
  // came before this look: they are translated now.
  if (queue.empty() && SDL_WasInit(SDL_INIT_VIDEO) && events_waiting()) desktop_pump();
  return queue.empty() ? 0 : 1;
}

int plat_prompt_turns() { return 1; }

void plat_turn_sleep() {
  desktop_present();
  const uint64_t until = desktop_monotonic_ns() + turn_ns;
  if (desktop_window.x_connection < 0 || !queue.empty()) return desktop_idle_until(until);
  // Input that comes meanwhile is the turn's at once. Another thread's
  // event is fetched by the look that follows the wake-up: the turn goes
  // on with it as with input.
  for (;;) {
    const Woken woken = wait_on_x(until);
    if (woken == Woken::deadline) return;
    if (woken == Woken::input) desktop_pump();
    if (!queue.empty()) return;
  }
}

void plat_idle_sleep(int timed, uint32_t deadline) {
  desktop_present();
  const uint64_t start = desktop_monotonic_ns();
  const uint64_t until = desktop_idle_deadline(timed, deadline, start, last_pump_ns);
  if (!queue.empty() || !desktop_window.sdl || until <= start + turn_ns) return plat_turn_sleep();
  // What comes ends the wait, and the turn that follows takes it at once:
  // the turns it stands for changed nothing, and the one in which the
  // message came would have taken it.
  if (desktop_window.x_connection < 0) return idle_without_x(until);
  for (;;) {
    const Woken woken = wait_on_x(until);
    if (woken == Woken::deadline) return;
    if (woken == Woken::input) desktop_pump();
    if (woken == Woken::thread || !queue.empty()) return;
  }
}

int plat_get_message(Message* out) {
  desktop_post_end_signal();
  while (queue.empty()) {
    desktop_present();
    SDL_Event e;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      desktop_post(msg_quit, 0, 0);
    } else if (SDL_WaitEventTimeout(&e, 10)) {
      desktop_translate(e);
      desktop_pump();
    }
    desktop_post_end_signal();
  }
  *out = queue.front();
  queue.pop_front();
  return out->id == msg_quit ? 0 : 1;
}
