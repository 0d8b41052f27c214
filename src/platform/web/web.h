// The browser backend's own operations, shared by its files.
//
// The browser backend is the desktop backend's SDL2 code (its event
// translation, message boxes and controllers) on SDL2 built for the
// browser, with a loop of its own: every wait of the game hands the page
// back to the browser until the deadline or until an event comes, so that
// the game's blocking loops (transitions, waits, message boxes) run as they
// are written while the page stays alive, and a waiting game costs the
// browser nothing.
#pragma once

#include <cstdint>

// Hands the page to the browser for ms milliseconds, or (ms < 0) until an
// event reaches SDL's queue; an event ends the wait early either way.
void web_wait(int ms);

// Starts SDL's video on the page's canvas. Returns 1 on success.
int web_start_video();

// The folder of the player's files, kept in the browser's storage: every
// finished replacement of a file there is written to that storage.
void web_keep_player_files(const char* folder);
