// The desktop backend's own state, shared by its files.
#pragma once

#include <SDL.h>

#include "platform/desktop/x11_connection.h"
#include "platform/platform.h"

constexpr WindowHandle desktop_handle = 1;
constexpr WindowHandle main_handle = 2;

// The one top-level window.
struct DesktopWindow {
  SDL_Window* sdl;   // null until created and after destruction
  Surface* surface;  // what the window shows; lives for the process
  Surface* cover;    // while a message box is up, shown instead of surface
  uint32_t style;
  uint32_t presented;  // surface generation shown last
  bool repaint;        // the window lost its contents: present regardless
  int scale;           // the window's client area is 800 x 600 times this
  // The window system fills the window with black wherever the game has not
  // drawn; while the window's surface is still at blank_generation (black,
  // never written), nothing needs presenting.
  bool server_fills_black;
  uint32_t blank_generation;
  int x_connection = -1;  // the X connection's descriptor while the window is on X, else -1
};
extern DesktopWindow desktop_window;

// Copies the window's surface to the screen if it changed since the last
// present (or the window asked for a repaint). Never waits for the display.
void desktop_present();
// The part of the window's surface changed since the last present (all of
// it if it changed without saying where), which it forgets.
Rect desktop_take_changes(Surface* s);

uint64_t desktop_monotonic_ns();
// Blocks until the monotonic clock reaches deadline_ns. What the window
// system sends meanwhile is fetched into the message queue as it comes.
void desktop_idle_until(uint64_t deadline_ns);
// When an idle wait begun at start_ns must end at the latest, on the
// monotonic clock: the timed deadline of plat_idle_sleep (a millisecond
// count), 16 ms while a stick is pushed (the pointer moves at each turn),
// and, while a controller is open, 16 ms after the events were last
// fetched (last_fetch_ns), since its buttons come only with a fetch.
// UINT64_MAX for none.
uint64_t desktop_idle_deadline(int timed, uint32_t deadline, uint64_t start_ns, uint64_t last_fetch_ns);
// Lets events that other threads post to SDL's queue (the music's end)
// wake the loop's wait at once. Called once SDL's video is started, on the
// loop's thread.
void desktop_start_wake();

// Termination signals: caught once SDL's events are started; each posts
// msg_end_session once the loop looks at its queue (desktop_post_end_signal),
// and the thread that wakes the loop for them stops pushing before SDL
// quits.
void desktop_catch_end_signals();
void desktop_post_end_signal();
void desktop_close_end_signals();

// The pointer in screen coordinates as the game last saw or put it.
extern int desktop_pointer_x, desktop_pointer_y;

// Moves the window system's events into the message queue.
void desktop_pump();
// Posts the messages an SDL event stands for.
void desktop_translate(const SDL_Event& e);

// Game controllers: opened as they come, their buttons posted as messages.
void desktop_open_controllers();
void desktop_controller_event(const SDL_Event& e);
// How many controllers are open now.
int desktop_controllers_open();
// While the left stick is pushed the loop wakes every few milliseconds, and
// each pump moves the pointer by what the stick asks for since the last.
bool desktop_stick_held();
void desktop_stick_step();

// Waits for SDL's next event and takes it (SDL_WaitEvent); 0 on an error.
int desktop_wait_event(SDL_Event* e);

// Puts a message at the end of the queue of the message loop.
void desktop_post(uint32_t id, uintptr_t wparam, intptr_t lparam);

// The client area's top-left corner in screen coordinates.
void desktop_client_origin(int* x, int* y);

// The picture pixel under a window pixel (clamped to the picture), and the
// window pixel in the middle of a picture pixel.
void desktop_window_to_picture(int x, int y, int* picture_x, int* picture_y);
void desktop_picture_to_window(int picture_x, int picture_y, int* x, int* y);

// A new 32x32 surface holding the program's icon; the caller frees it.
SDL_Surface* desktop_create_icon();
