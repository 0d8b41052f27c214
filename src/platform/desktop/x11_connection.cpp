// The window system's connection, apart from the platform interface: the
// X11 headers define names (KeyCode, None, ...) that clash with it.
#include "platform/desktop/x11_connection.h"

#include <SDL_syswm.h>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The display of the window whose connection was last asked for.
Display* window_display;
#endif

}  // namespace

int desktop_x11_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  window_display = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    window_display = info.info.x11.display;
    return ConnectionNumber(window_display);
  }
#else
  (void)window;
#endif
  return -1;
}

int desktop_x11_events_read() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  return !window_display || XEventsQueued(window_display, QueuedAfterReading) > 0 ? 1 : 0;
#else
  return 1;
#endif
}

int desktop_x11_fill_black(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  XWindowAttributes attributes;
  // Black is pixel 0 in a visual of colour channels (through the linear
  // ramp SDL gives a DirectColor one), as the game's own presents write it.
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
    return 0;
  XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
  return 1;
#else
  (void)window;
  return 0;
#endif
}
