// SDL's video on the session's display, with the hints of its driver.
#include "platform/desktop/video.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/desktop/desktop.h"

namespace {

// SDL's drivers that show nothing on any screen.
bool is_headless_driver(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

bool set(const char* variable) { return variable && *variable; }

// Whether SDL, asked for `asked` (a list of drivers; null: its own order),
// tries X before Wayland on this session.
bool x11_first(const char* asked) {
  if (asked) {
    const char* x = std::strstr(asked, "x11");
    const char* wayland = std::strstr(asked, "wayland");
    return x && (!wayland || x < wayland);
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (std::strcmp(name, "x11") == 0 && set(std::getenv("DISPLAY"))) return true;
    if (std::strcmp(name, "wayland") == 0 && set(std::getenv("WAYLAND_DISPLAY"))) return false;
  }
  return false;
}

// Whether the session has a message bus where the bus library looks
// before it would start a program to find one: the address in the
// environment (an empty one counts as none), or the socket `bus` in the
// user's runtime folder.
bool session_bus_known() {
  if (set(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!set(runtime)) return false;
  struct stat bus;
  return stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

}  // namespace

int desktop_start_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
  // Closing the window is a question to the player, not a quit; a
  // termination signal is a quit without the question, which the backend's
  // own handlers post (desktop_catch_end_signals), not SDL's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = asked && *asked;
  const char* drivers = chosen ? asked : nullptr;
  if (!chosen) {
    // Only the window systems the session names are tried: a Wayland client
    // library looking for a compositor that is not there says so on stderr.
    if (!set(std::getenv("WAYLAND_DISPLAY"))) {
      if (!set(std::getenv("DISPLAY"))) return 0;
      drivers = "x11";
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    }
  }
  // The game takes no text input, so the input method's table of compose
  // sequences is never used; Xlib's reading it is most of the X start-up,
  // and Xlib takes an empty file for an empty table. A table the player
  // names is read all the same. On Wayland, xkbcommon refuses such a file
  // with an error line at every keymap, and reads its table quickly.
  if (x11_first(drivers)) {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // SDL opens the session's message bus as it starts. Where the session
    // names none and has none in the usual place, the bus library would
    // start a program to look for one on the X display (and find none on
    // most such sessions): a fork and a search of the PATH before the first
    // frame. The game needs no bus that the session does not have.
    if (!session_bus_known()) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (is_headless_driver(driver) && !chosen) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  // On X11, present through plain shared-memory images: the accelerated
  // path costs a core's worth of CPU on software renderers. Other drivers
  // (Wayland) have no such path: without acceleration their windows would
  // never be drawn.
  if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  desktop_catch_end_signals();
  return 1;
}

int desktop_fitting_scale(int wanted, int* width, int* height) {
  SDL_Rect area{};
  *width = *height = 0;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return wanted;
  *width = area.w;
  *height = area.h;
  int n = wanted;
  while (n > 1 && (800 * n > area.w || 600 * n > area.h)) --n;
  return n;
}

int desktop_switches_modes() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "wayland") != 0;
}
