// The window system's connection, declared apart from the platform
// interface: the X11 headers define names (KeyCode, None, ...) that clash
// with it.
#pragma once

#include <SDL.h>

// The window system's connection of the window, or -1.
int desktop_x11_connection(SDL_Window* window);
// Whether events wait in the client's queue of the connection last asked
// for, read with a reply (a round trip reads whatever came before its
// reply, and the connection then has nothing left to signal), or whatever
// the connection has. 1 where it cannot tell.
int desktop_x11_events_read();
// Makes the X server fill the window with black wherever nothing was drawn
// (SDL's windows have no background: until drawn they show whatever lay
// beneath). Returns 1 when it did, 0 elsewhere (Wayland, a visual with a
// palette).
int desktop_x11_fill_black(SDL_Window* window);
