// The window system's connection, declared apart from the platform
// interface: the X11 headers define names (KeyCode, None, ...) that clash
// with it.
#pragma once

#include <SDL.h>

// The window system's connection of the window, or -1.
int desktop_x11_connection(SDL_Window* window);
