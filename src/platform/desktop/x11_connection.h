// The window system's connection, declared apart from the platform
// interface: the X11 headers define names (KeyCode, None, ...) that clash
// with it.
#pragma once

#include <SDL.h>

// The window system's connection of the window, or -1.
int desktop_x11_connection(SDL_Window* window);
// Makes the X server fill the window with black wherever nothing was drawn
// (SDL's windows have no background: until drawn they show whatever lay
// beneath). Returns 1 when it did, 0 elsewhere (Wayland, a visual with a
// palette).
int desktop_x11_fill_black(SDL_Window* window);
