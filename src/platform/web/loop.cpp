// Browser backend: the message queue and the loop's waits.
//
// The game's thread is the page's: a wait unwinds it back to the browser
// (emscripten's asyncify) and resumes it from the browser's timer or from
// the first event SDL queues meanwhile, which an event watch turns into a
// wake-up. Nothing polls: a game waiting for the player runs no code.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/desktop/desktop.h"
#include "platform/web/web.h"

namespace {

std::deque<Message> queue;
constexpr uint64_t turn_ns = 1000000;

// Ends the wait under way, if any, once the browser has run the event's
// other handlers (SDL queues the event itself after this call).
int wake_on_event(void*, SDL_Event*) {
  EM_ASM({
    if (Module.velmoraWake) setTimeout(Module.velmoraWake, 0);
  });
  return 0;
}

}  // namespace

// An event that arrives while the game runs is found by the next fetch: the
// wake-up is dropped with the wait it was for. While the game waits for
// input alone, the page's body says so (data-waiting="input"), for a watcher
// that must not give input to a game still busy; Module.velmoraWaits counts
// the waits, for one that checks the game does not spin.
EM_ASYNC_JS(void, web_wait_js, (int ms), {
  Module.velmoraWaits = (Module.velmoraWaits || 0) + 1;
  if (ms < 0) document.body.dataset.waiting = 'input';
  await new Promise(function(resolve) {
    var timer = ms >= 0 ? setTimeout(done, ms) : 0;
    function done() {
      clearTimeout(timer);
      Module.velmoraWake = null;
      resolve();
    }
    Module.velmoraWake = done;
  });
  if (ms < 0) document.body.dataset.waiting = 'no';
});

void web_wait(int ms) {
  // Whatever is waiting to be fetched ends the wait before it starts.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && ms != 0) return;
  web_wait_js(ms);
}

void desktop_start_wake() { SDL_AddEventWatch(wake_on_event, nullptr); }

void desktop_pump() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) desktop_translate(e);
  desktop_stick_step();
}

uint64_t desktop_monotonic_ns() { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }

// Events that come meanwhile are fetched by the turn after the wait.
void desktop_idle_until(uint64_t deadline_ns) {
  for (;;) {
    const uint64_t now = desktop_monotonic_ns();
    if (now >= deadline_ns) return;
    const uint64_t left_ms = (deadline_ns - now + turn_ns - 1) / turn_ns;
    web_wait_js(static_cast<int>(std::min<uint64_t>(left_ms, 0x7FFFFFFF)));
  }
}

// SDL's own wait polls its queue in the browser: this one sleeps until the
// event watch wakes it.
int desktop_wait_event(SDL_Event* e) {
  for (;;) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return 1;
    web_wait(desktop_controllers_open() > 0 ? 16 : -1);
  }
}

void desktop_post(uint32_t id, uintptr_t wparam, intptr_t lparam) {
  queue.push_back(Message{id == msg_quit ? 0 : main_handle, id, wparam, lparam});
}

void plat_post_quit(int exit_code) { desktop_post(msg_quit, static_cast<uintptr_t>(exit_code), 0); }

int plat_peek_message() {
  desktop_present();
  if (queue.empty()) desktop_pump();
  return queue.empty() ? 0 : 1;
}

int plat_message_waiting() {
  if (queue.empty()) desktop_pump();
  return queue.empty() ? 0 : 1;
}

int plat_prompt_turns() { return 1; }

// A busy turn's millisecond; what comes meanwhile is fetched by the turn's
// look at the queue.
void plat_turn_sleep() {
  desktop_present();
  desktop_idle_until(desktop_monotonic_ns() + turn_ns);
}

// SDL fetches a controller's buttons only when events are pumped, so the
// deadline holds a fetch every 16 ms while one is open. What comes ends the
// wait, and the turn that follows takes it at once.
void plat_idle_sleep(int timed, uint32_t deadline) {
  desktop_present();
  const uint64_t start = desktop_monotonic_ns();
  const uint64_t until = desktop_idle_deadline(timed, deadline, start, start);
  if (!queue.empty() || !desktop_window.sdl || until <= start + turn_ns) {
    desktop_idle_until(start + turn_ns);
    return;
  }
  for (;;) {
    desktop_pump();
    if (!queue.empty()) return;
    const uint64_t now = desktop_monotonic_ns();
    if (now >= until) return;
    web_wait(until == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>((until - now) / turn_ns, 0x7FFFFFFF)));
  }
}

int plat_get_message(Message* out) {
  while (queue.empty()) {
    desktop_present();
    desktop_pump();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) desktop_post(msg_quit, 0, 0);
    if (queue.empty()) web_wait(desktop_controllers_open() > 0 ? 16 : -1);
  }
  *out = queue.front();
  queue.pop_front();
  return out->id == msg_quit ? 0 : 1;
}

// The page has no signals: it ends with its tab.
void desktop_catch_end_signals() {}
void desktop_post_end_signal() {}
void desktop_close_end_signals() {}
