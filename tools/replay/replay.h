// velmora-replay: event scripts, state files and shots.
#pragma once

#include <string>
#include <vector>

#include "platform/common/files.h"

struct ReplayEvent {
  std::string verb;
  std::vector<std::string> args;
  int line;
};

// Parses an event script; on failure returns false with a reason.
bool parse_events(const std::string& text, std::vector<ReplayEvent>* out, std::string* error);

struct ReplayRun {
  std::vector<ReplayEvent> events;
  std::string out_dir;
  unsigned long long timeout_ms = 600000;
  // The events after `events` come from standard input, a line at a time as
  // the run reaches them (--events -).
  bool streamed = false;
};

// Installs the driver for the run; the program is then started with WinMain.
void start_driver(const ReplayRun& run);
// Where the outputs of the events still to come go.
void driver_set_out_dir(const std::string& dir);
// After the program ended by itself: finishes the events that still make
// sense (until exit, shot, surface, state). Returns the replay's exit code.
int finish_after_exit(int program_code);
// Exit code and reason of a driver stop (2 or 3), or -1 if none.
int driver_stop_code();
const std::string& driver_stop_reason();

// 1 while the named engine flag is nonzero; -1 for an unknown name.
int engine_condition(const std::string& name);
// The engine flags `until` tests, in the order of the engine's mode table.
std::vector<std::string> condition_names();
// Those of them that are not 0 now, as "message_waiting, auto_mode", or
// "none".
std::string conditions_on();
// The state tells of the player's preferences when the run was given a
// preferences file (--preferences), or the one it keeps is there.
extern bool state_tells_preferences;
bool write_state_json(const std::string& path);
struct Surface;
bool write_surface_png_checked(const std::string& path, const Surface* surface);
bool write_surface_by_name(const std::string& name, const std::string& path);

// A sweep of write faults: at the first replaced file, the rest of the run is
// played once for each limit from `first` to `last`, each in a forked copy of
// the process with the fault at that limit, in a copy of the game folder made
// at that moment (out_dir/N/game) and with its outputs and its whole log in
// out_dir/N; each one's exit status is logged as a "fault_run" line. The run
// itself then goes on without a fault. Each copy has its own copy of the
// player's folders too (`redirected`: the game folder cannot be written,
// and its files go to the user's folders). The platform's threads are
// joined before the forks; a process that still runs another then ends
// with 2.
void start_fault_sweep(WriteFault fault, long long first, long long last, const std::string& out_dir, bool redirected);
// A stall at a limit: the run stops at the write or step a crash at that
// limit stops (a flush or a rename counts as a write of 0 bytes), logs a
// "stall" line and waits there to be killed; after a minute it ends as the
// crash. Call after headless_configure, which sets up the crash.
void stall_where_a_crash_stops();
// The replay's exit status; a copy made by the sweep ends here at once,
// without the exit-time work (a sanitised build's leak check among it) that
// the run it was copied from does once for all of them.
int end_of_run(int status);
