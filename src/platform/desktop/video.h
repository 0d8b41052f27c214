// Starting SDL's video for the game's window.
#pragma once

// Starts the video subsystem on the session's display and sets the hints
// its driver wants. Returns 1 when a display was opened; 0 when there is
// none to open (nothing named by DISPLAY or WAYLAND_DISPLAY answers, so SDL
// would fall back to a driver without a screen, such as "offscreen" or
// "dummy"), with the video subsystem shut down again. A driver chosen
// through SDL_VIDEODRIVER is taken as it is. Starting twice does nothing.
int desktop_start_video();
