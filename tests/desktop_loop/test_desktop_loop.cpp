// The desktop message loop in this process, on a private X server: input
// that some call has already read off the connection, and events that other
// threads post, are taken at the next turn, whatever wait the turn makes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/desktop/desktop.h"
#include "support/xsession.h"

namespace {

intptr_t quiet_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool connection_readable(int timeout_ms) {
  pollfd p = {desktop_window.x_connection, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

// The messages now queued, up to the first of `id` (true if it came).
bool take_until(uint32_t id) {
  Message m;
  while (plat_peek_message()) {
    if (!plat_get_message(&m)) return false;
    if (m.id == id) return true;
  }
  return false;
}

void take_all() {
  Message m;
  while (plat_peek_message() && plat_get_message(&m)) {
  }
}

// Whether the thread is asleep in ppoll, as the system says.
bool in_ppoll(pid_t thread) {
  std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_ppoll;
}

}  // namespace

class DesktopLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    x = new XSession(false);
    if (!x->ok()) return;
    setenv("DISPLAY", x->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (!plat_register_class("loop", quiet_window_proc)) return;
    window = plat_create_window("loop", "loop", style_caption, 200, 150);
    if (window) plat_show_window(window, show_normal);
  }
  static void TearDownTestSuite() {
    if (window) plat_destroy_window(window);
    plat_close_backend();
    delete x;
  }

  void SetUp() override {
    ASSERT_TRUE(x->ok());
    ASSERT_NE(window, 0u);
    ASSERT_GE(desktop_window.x_connection, 0) << "not on X";
    input = std::make_unique<FakeInput>(*x);
    ASSERT_TRUE(input->ok());
  }

  // Clicks in the window and waits for the button's events to reach the
  // connection; what came before is taken first. The pointer goes to a
  // point of its own each time, so that its motion comes to be taken.
  void click_into_connection() {
    Rect r;
    plat_get_window_rect(window, &r);
    static int moves;
    input->move((r.left + r.right) / 2 + (++moves % 2) * 10, (r.top + r.bottom) / 2);
    for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && !take_until(msg_mouse_move);)
      plat_idle_sleep(1, plat_time_ms() + 20);
    take_all();  // whatever else came
    ASSERT_FALSE(connection_readable(0));
    input->click(1);
    ASSERT_TRUE(connection_readable(patience_ms));
  }

  static XSession* x;
  static WindowHandle window;
  std::unique_ptr<FakeInput> input;
};

XSession* DesktopLoop::x;
WindowHandle DesktopLoop::window;

TEST_F(DesktopLoop, InputAlreadyReadOffTheConnectionIsTakenAtTheNextTurn) {
  struct Reader {
    const char* name;
    std::function<void()> read;
    bool events_in_xlib;  // where the call leaves them: Xlib's queue, else SDL's
  };
  const Reader readers[] = {
      {"raising the window", [] { plat_set_focus(window); }, true},
      {"asking where the window is",
       [] {
         Rect r;
         plat_get_window_rect(window, &r);
       },
       false},
  };
  struct Wait {
    const char* name;
    std::function<void()> wait;
  };
  const Wait waits[] = {
      {"a wait until the next character", [] { plat_idle_sleep(1, plat_time_ms() + 40); }},
      {"a long wait", [] { plat_idle_sleep(1, plat_time_ms() + 5000); }},
      {"a wait for input alone", [] { plat_idle_sleep(0, 0); }},
      {"a busy turn's sleep", [] { plat_sleep(1); }},
  };
  for (const Reader& reader : readers) {
    for (const Wait& wait : waits) {
      SCOPED_TRACE(std::string(reader.name) + ", then " + wait.name);
      click_into_connection();
      reader.read();
      // The events have left the connection, which no longer signals them.
      ASSERT_FALSE(connection_readable(0));
      if (reader.events_in_xlib) ASSERT_EQ(desktop_x11_events_queued(), 1);
      else ASSERT_TRUE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
      wait.wait();
      ASSERT_EQ(plat_peek_message(), 1);
      EXPECT_TRUE(take_until(msg_left_down));
      EXPECT_TRUE(take_until(msg_left_up));
    }
  }
}

// The music's end is posted from the sound device's thread, while the loop
// sleeps.
TEST_F(DesktopLoop, AnEventPostedByAnotherThreadEndsTheWait) {
  take_all();
  plat_sleep(1);  // takes any earlier wake-up
  const pid_t loop_thread = static_cast<pid_t>(syscall(SYS_gettid));
  std::atomic<bool> saw_the_wait{false};
  std::thread poster([&] {
    for (long long end = monotonic_ms() + patience_ms; !saw_the_wait && monotonic_ms() < end;) {
      saw_the_wait = in_ppoll(loop_thread);
      if (!saw_the_wait) sleep_ms(1);
    }
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  const uint32_t deadline = plat_time_ms() + 20000;
  plat_idle_sleep(1, deadline);
  EXPECT_LT(static_cast<int32_t>(plat_time_ms() - deadline), 0) << "the wait ran to its end";
  poster.join();
  EXPECT_TRUE(saw_the_wait) << "the event was posted before the loop slept";
}
