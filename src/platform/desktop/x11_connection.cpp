// The window system's connection, apart from the platform interface: the
// X11 headers define names (KeyCode, None, ...) that clash with it.
#include "platform/desktop/x11_connection.h"

#include <SDL_syswm.h>

int desktop_x11_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}
