// The window system's connection, declared apart from the platform
// interface: the X11 headers define names (KeyCode, None, ...) that clash
// with it.
#pragma once

#include <SDL.h>

// The window system's connection of the window, or -1.
int desktop_x11_connection(SDL_Window* window);
// Whether Xlib's queue holds events it has already read off the connection
// last asked for (any call that talks to the server may read some). Makes
// no system call. 0 where there is no such connection.
int desktop_x11_events_queued();
// Makes the X server fill the window whose connection was last asked for
// with black wherever nothing was drawn (SDL's windows have no background:
// until drawn they show whatever lay beneath). Returns 1 when it did, 0
// elsewhere (Wayland, a visual with a palette).
int desktop_x11_fill_black();

// The window's pixels as the game keeps them for the X server: in memory
// shared with it (its MIT-SHM extension), which it reads a present's part
// from; or, where it cannot share, in the game's own memory, whose part a
// present sends it. A present writes them and sends the part that changed.
struct X11Pixels {
  void* pixels;
  int pitch;
  int width, height;
  uint32_t format;  // SDL's pixel format
};
// The pixels of the size given for the window whose connection was last
// asked for, kept while that size stays; their contents are lost when the
// size changes. They are shared unless the server is on another machine,
// has no shared memory or cannot attach the game's, or VELMORA_X11_SHM=0 is
// in the environment. Returns 0 where there are none: not X, or pixels of
// other than 32 bits.
int desktop_x11_share_pixels(int width, int height, X11Pixels* out);
// Sends a rectangle of the pixels to the window. With `wait` it
// returns once the server has taken it; without, it only sends it on.
void desktop_x11_send_pixels(int x, int y, int width, int height, int wait);
// Gives the pixels up (before the window goes).
void desktop_x11_drop_pixels();
