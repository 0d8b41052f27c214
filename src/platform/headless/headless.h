// The headless backend: a virtual desktop, window and clock, driven turn by
// turn by whoever runs it (velmora-replay's event script, tests, fuzzers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/files.h"
#include "platform/platform.h"

struct HeadlessConfig {
  DisplayMode desktop;             // the desktop's mode
  std::vector<DisplayMode> modes;  // the modes the display offers
  bool another_instance = false;   // the guard finds another copy
  // The log leaves out a status query of the music device that repeats the
  // media line before it (command, reply and result).
  bool quiet_keep_alive = false;
  // The message loop's idle wait skips the turns in which nothing can
  // change (the virtual clock jumps to the next moment something can)
  // instead of taking every turn of 1 ms.
  bool idle_wait = false;
  // The turns that the desktop takes without their sleep go without it
  // here too, taking no virtual time (see the message loop in winmain.cpp).
  bool prompt_turns = false;
  std::string log_path;  // log.jsonl; empty: no log
  // The local time at virtual time 0; it advances with the virtual clock.
  LocalTime now = {2000, 1, 1, 0, 0, 0};
  // A crash, a full disk or a stall after so many bytes of .kvo writes.
  WriteFault write_fault = write_fault_none;
  long long write_fault_limit = 0;
};

// Sets up the virtual desktop. Call before the program starts.
void headless_configure(const HeadlessConfig& config);
HeadlessConfig headless_default_config();
DisplayMode headless_mode(uint32_t width, uint32_t height, uint32_t hz, uint32_t bits);

// Called at every turn of the message loop while no message waits; the
// driver may post messages, stop the run or let time pass.
extern void (*headless_turn_hook)();
// With the idle wait: the virtual time before which the driver posts
// nothing and stops nothing, as long as the engine stays as it is now (now
// itself when it would act at the next turn). Unset: the wait never skips.
extern uint64_t (*headless_wake_hook)();

uint64_t headless_now();  // virtual milliseconds since the start
void headless_post(uint32_t id, uintptr_t wparam, intptr_t lparam);
// Where the pointer is, in client pixels.
void headless_client_pointer(int* x, int* y);
int headless_pending_messages();
// Moves the pointer to a client position of the main window and posts the
// mouse move.
void headless_move_pointer(int client_x, int client_y);
void headless_queue_answer(int answer);
// The music device tells when the piece it started ends (playing false:
// none plays), for the idle wait to end there.
void headless_note_piece(bool playing, uint64_t end);
// Catches the termination signals (SIGTERM, SIGINT, SIGHUP): the first is
// logged as a "signal" line at the loop's next look at its queue, which
// then holds msg_end_session; a second ends the process at once.
void headless_catch_end_signals();
// Ends the message loop at the next turn without the shutdown sequence.
void headless_stop(int exit_code);
bool headless_stopped();

// The main window's surface (what the window shows), or null before it exists.
Surface* headless_window_pixels();
struct HeadlessWindowInfo {
  bool exists;
  Rect rect;
  uint32_t style;
};
HeadlessWindowInfo headless_window_info();

// One log line: {"t": now, "event": event, ...fields}. fields is a list of
// JSON members without braces ("\"a\": 1, \"b\": 2") or empty.
void headless_log(const char* event, const std::string& fields);
// Whether a log is written (builders of log lines may skip their work).
bool headless_logging();
bool headless_quiet_keep_alive();
// Writes out and closes the log.
void headless_close_log();
// Writes out what the log holds so far.
void headless_flush_log();
// Closes the log and goes on appending to the file at path.
void headless_log_to(const std::string& path);

// The mixer's volumes as last set (100 each until then), and the scaling.
void headless_volumes(int* music, int* sound);
int headless_smooth_scaling();

// What the program last put on the clipboard (CP932).
const std::string& headless_clipboard();

// Message boxes shown so far, and the last one's text (CP932), for tests.
int headless_message_box_count();
const std::string& headless_last_box_text();
