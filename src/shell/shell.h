// The process: the single-instance guard, the window and its procedure, the
// message loop, the frame tick, start-up and shut-down, and the routing of
// mouse and key messages to the screens.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "script/script.h"

int WinMain(int show_command);
int register_main_class();
int create_main_window(int show_command);
// The title a game names itself by in game.ini (title=, CP932, at most
// size - 1 bytes, no control byte) into title. False, with title empty, when
// the game folder has no such file or it names none that can be used.
bool read_game_title(char* title, size_t size);
intptr_t window_proc(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);
void frame_tick();
// What the frame ticks that follow can change while no message arrives, as
// decided after a tick: `quiescent` 0, anything (the loop turns on); 1,
// nothing before `deadline` (the plat_time_ms() value at which a tick must
// run again) when `timed`, or nothing at all until a message comes.
struct IdleWait {
  int quiescent;
  int timed;
  uint32_t deadline;
};
// calm_ticks: the frame ticks run since the last message, the one just run
// included.
IdleWait frame_idle(int calm_ticks);
// Whether the next frame tick would only move the interpreter on over a
// layout byte, a comment or a label line: a step that draws nothing, reads
// neither the clock nor the input, and that no message handler of the
// script's mode reads or undoes (see the message loop).
bool tick_only_passes_over();
// The start-up sequence: begin_start_up runs inside the window's creation,
// with everything but the system pictures, which the window's first frame
// does not show: it only starts decoding them; finish_start_up has them
// once the window is on screen, before the first frame tick. start_up runs both, for whoever starts the
// engine without a window.
// Where the game begins: "s_00.kvo" from its start unless a test launcher
// names another script, and a label in it, to play one scene.
extern char start_script[script_file_name_size];
extern char start_label[label_size];
// Sets them from "SCRIPT[:*LABEL:]" (SCRIPT with or without ".kvo"). A game
// begun elsewhere takes its settings from SYS.kvo, as s_00's SYS_LOAD would,
// its flags all 0. Returns 0 for a form it cannot take.
int set_start_point(const char* start);
// --dev: F5 reloads the scene, as in a game begun elsewhere.
extern int dev_mode;
// 1 when F5 reloads the scene: with --dev or --start.
int reload_enabled();
// F5's reload: while a page or choices wait with nothing over them, the
// loaded script file is read again from disk and played from the last
// label it passed (found again by its name), or from its start; the flags
// stay, skipping and the auto mode end, the choices go. Returns 1 if it
// reloaded, 0 if nothing waited.
int reload_script();

void start_up();
void begin_start_up();
void finish_start_up();
void shut_down();
// Everything a run changes as it plays back to how start-up leaves it: the
// modes, flags, scene record, text settings and stores, the screens' state
// and what the frame steps remember between ticks. The loaded script, the
// archives and the pictures stay. Start-up ends with it; tests and fuzzers
// that play many scripts in one process call it between them.
void reset_engine_state();

// ---------------------------------------------------------- the mode table

// What a right click or Esc does in a mode. Where several modes are set,
// the highest rule wins.
enum CancelRule { cancel_none, cancel_opens_menu, cancel_closes_menu, cancel_ignored };

// One row per main mode (per level of menu_level) and per overlay, in the
// order the frame tick runs their steps: the row is active while its flag
// is `level` (or above, with `and_above`). A frame tick runs the step of
// every active row in turn, each seeing the modes the steps before it left;
// a click goes to the active rows' click handlers in turn until one that
// `ends` the click has run; the wheel goes to the first active row with a
// wheel handler; a right click follows the highest rule of the active rows.
// `tick` returns 1 when the step changed the screen or the scene, 0 when it
// left every pixel of both as it was (a step that draws over what it drew
// before, changing nothing, returns 0). `hovers`: the step draws what the
// pointer, the modes and the screen call for, so once a tick has changed
// nothing with no message since the tick before it, the ticks after it
// change nothing either, and the loop may sleep over it until a message.
struct ModeRow {
  int* flag;
  int level;
  bool and_above;
  int (*tick)();
  void (*click)();
  bool ends;
  void (*wheel)(int up);
  CancelRule cancel;
  bool hovers;
};
extern const ModeRow mode_rows[];
extern const int mode_row_count;
inline bool mode_row_active(const ModeRow& row) {
  return row.and_above ? *row.flag >= row.level : *row.flag == row.level;
}

void route_click();
// The right-click operation: while choices wait (and the menu button did
// not start it) the scenario back jump; then the system menu opens over a
// waiting page or waiting choices, or closes with whichever screen is open
// over it; in the other modes nothing.
void cancel_input();
void move_cursor_by_keys();
void handle_mouse_message(uint32_t id, intptr_t lparam);
// modifiers: the key_with_ flags held. Alt+Return switches between full
// screen and the window, Ctrl+C copies the text on screen.
void handle_key_message(uint32_t id, uintptr_t key, intptr_t modifiers = 0);
// The release of a key of rollback or the quick slot (rollback_keys.cpp),
// acted on; false for any other key.
bool rollback_key(uintptr_t key, intptr_t modifiers);
// One turn of the mouse wheel: up opens the backlog over a waiting page or
// waiting choices; in the backlog up pages back, down forward and out.
void handle_wheel_message(uintptr_t wparam, intptr_t lparam);
