// Starting SDL's video for the game's window.
#pragma once

// Starts the video subsystem on the session's display and sets the hints
// its driver wants. Returns 1 when a display was opened; 0 when there is
// none to open (nothing named by DISPLAY or WAYLAND_DISPLAY answers, so SDL
// would fall back to a driver without a screen, such as "offscreen" or
// "dummy"), with the video subsystem shut down again. A driver chosen
// through SDL_VIDEODRIVER is taken as it is. Starting twice does nothing.
int desktop_start_video();

// The largest scale, at most `wanted`, at which the window's client area of
// 800N x 600N fits the usable area of the desktop's first display (1 when
// none does; `wanted` when the area cannot be read); the area's size goes to
// *width and *height. Needs the video subsystem started.
int desktop_fitting_scale(int wanted, int* width, int* height);

// Whether the display's mode can be switched for the window: not on
// Wayland, where SDL only emulates the modes it lists by stretching the
// window's picture to the output.
int desktop_switches_modes();
