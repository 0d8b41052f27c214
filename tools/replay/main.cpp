// velmora-replay: runs the game on the headless backend.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/preferences.h"
#include "core/state.h"
#include "platform/common/json.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/headless/headless.h"
#include "replay.h"
#include "shell/shell.h"

namespace {

const char usage[] =
    "usage: velmora-replay [--game DIR] [--events FILE] [--out DIR] [--desktop WxH@HZ]\n"
    "                      [--modes LIST] [--another-instance] [--timeout MS]\n"
    "                      [--now YYYY-MM-DDTHH:MM] [--crash-after-bytes N]\n"
    "                      [--disk-full-after-bytes N] [--stall-after-bytes N]\n"
    "                      [--quiet-keep-alive] [--idle-wait] [--no-script]\n"
    "                      [--user-data DIR] [--skip-unread] [--auto-delay MS]\n"
    "                      [--text-log FILE|-] [--start SCRIPT[:*LABEL:]]\n"
    "                      [--dev] [--preferences FILE] [--prompt-turns]\n";

// The help is in two parts because the list of flags, built at run time by until_flags, is printed
// between them.
const char help[] =
    "Runs the game in DIR on a headless backend (no window, no sound, a virtual clock),\n"
    "driven by an event script; writes log.jsonl and the files the events ask for.\n"
    "  --game DIR                the game's folder (default: the current folder)\n"
    "  --events FILE             the event script, one event a line; - reads standard\n"
    "                            input, each line once the run reaches it (default:\n"
    "                            run until --timeout)\n"
    "  --out DIR                 where log.jsonl, shots and states go (default: .)\n"
    "  --desktop WxH@HZ          the virtual desktop's mode (default 1920x1080@60)\n"
    "  --modes LIST              the display's modes, WxH@HZ[:BITS] comma-separated\n"
    "  --another-instance        as if another copy of the game were running\n"
    "  --timeout MS              virtual time after which the run stops (default 600000)\n"
    "  --now YYYY-MM-DDTHH:MM    the local time at virtual time 0 (default 2000-01-01T00:00)\n"
    "  --crash-after-bytes N     end with status 9 once the save writes reach N bytes;\n"
    "                            FIRST-LAST runs once per N in forked copies, into OUT/N\n"
    "  --disk-full-after-bytes N every save write past N bytes fails; FIRST-LAST as above\n"
    "  --stall-after-bytes N     stop where a crash at N would and wait to be killed\n"
    "  --quiet-keep-alive        leave out music status lines that repeat the one before\n"
    "  --idle-wait               skip the turns in which nothing can change, as the\n"
    "                            desktop's loop does\n"
    "  --prompt-turns            take without its 1 ms the turns the desktop takes\n"
    "                            without their sleep (a message already waiting, the\n"
    "                            script passing over layout, comments, label lines)\n"
    "  --no-script               run a folder without s_00.kvo (refused otherwise)\n"
    "  --user-data DIR           keep the player's own files (the pages read, the\n"
    "                            preferences in DIR/preferences.ini) in DIR; without\n"
    "                            it a run keeps none\n"
    "  --preferences FILE        read and write the player's preferences in FILE\n"
    "  --skip-unread             Ctrl held skips the pages not read too\n"
    "  --auto-delay MS           the auto mode's pause before a page turns (default 1500)\n"
    "  --text-log FILE|-         append each page and set of choices as UTF-8 lines\n"
    "  --start SCRIPT[:*LABEL:]  begin at script SCRIPT (.kvo may be left out), behind\n"
    "                            its label if given, flags 0, settings from SYS.kvo\n"
    "  --dev                     F5 reloads the script file (as with --start)\n"
    "  --version                 print the version and exit\n"
    "  --help                    print this text and exit\n"
    "Events:\n"
    "  run MS                    let MS milliseconds pass\n"
    "  until COND [MS]           run until an engine flag is set (until not FLAG, until\n"
    "                            exit), for at most MS; FLAG is one of:\n";

// The entries after until's.
const char help_events[] =
    "  move X Y, click X Y, rclick X Y\n"
    "                            the pointer moved, a left or a right click at X Y\n"
    "  key KEY, press KEY, release KEY\n"
    "                            KEY: a letter, a digit, space, esc, return, left, up,\n"
    "                            right, down, tab, print, f1, f5, pageup, pagedown,\n"
    "                            backspace, ctrl (held alone), after alt+ or ctrl+ if\n"
    "                            held\n"
    "  focus out, focus in       the window loses the keyboard's focus (or is\n"
    "                            minimised), and gets it back\n"
    "  mclick X Y                a middle-button click at X Y\n"
    "  pad BUTTON, pad-press BUTTON, pad-release BUTTON\n"
    "                            a controller's button: a, b, x, y, start, back, lb, rb,\n"
    "                            up, down, left, right\n"
    "  wheel up|down X Y         a move, then one notch of the wheel\n"
    "  answer yes|no|ok          the answer to the next message box\n"
    "  close                     the window's close button\n"
    "  signal term|int|hup       the process sends itself the signal, as a log-out or\n"
    "                            kill does: the game quits without asking\n"
    "  shot FILE [notices]       what the window shows, as PNG, without the notices\n"
    "                            over it (SKIP, a screenshot's name) unless asked for\n"
    "                            (S and Print write screenshots into OUT too)\n"
    "  surface NAME FILE         one of the engine's surfaces, as PNG\n"
    "  state FILE                the engine's state as JSON\n"
    "Exit status: the game's own code when it ends, 0 when the events ran out, 2 for a\n"
    "bad command line or an until not reached, 3 when --timeout ran out.\n";

// The flags until tests, as the engine's mode table names them, in the
// help's column.
std::string until_flags() {
  const std::string indent(28, ' ');
  std::string text, line;
  const std::vector<std::string> names = condition_names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string word = names[i] + (i + 1 < names.size() ? "," : "");
    // A line may be at most 80 columns wide, indent included. With 45 characters on the line, a
    // word of 6 still fits (28 + 45 + 1 + 6 = 80), and one of 7 starts a new line. A word is never
    // held back from an empty line, however long it is.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 80) {
      text += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + indent + line + "\n";
}

int fail(const std::string& message) {
  std::cerr << "velmora-replay: " << message << "\n" << usage;
  return 2;
}

// WxH@HZ or WxH@HZ:BITS
bool parse_mode(const std::string& s, bool allow_bits, DisplayMode* out) {
  unsigned w, h, hz, bits = 32;
  char tail;
  // The count tells the forms apart: "1920x1080@60" gives 3 and keeps the 32 bits set above,
  // "1920x1080@60:16" gives 4. Text after BITS is taken by tail, makes the count 5 and is refused.
  int n = std::sscanf(s.c_str(), "%ux%u@%u:%u%c", &w, &h, &hz, &bits, &tail);
  if (n == 4 && !allow_bits) return false;
  if (n != 3 && n != 4) return false;
  // "800x600@60:" also counts 3, since nothing follows the colon, and so needs this test.
  if (n == 3 && s.find(':') != std::string::npos) return false;
  if (w == 0 || h == 0) return false;
  *out = headless_mode(w, h, hz, bits);
  return true;
}

// An empty path needs no folder and counts as made. The form of create_directories with an error
// code reports failure without throwing, and a folder that already exists is no error.
bool make_dirs(const std::string& path) {
  if (path.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

// N, or FIRST-LAST where a range is allowed; no sign, FIRST <= LAST.
bool parse_limits(const std::string& s, bool range_allowed, long long* first, long long* last) {
  const auto number = [](const std::string& t, long long* out) {
    // Digits alone pass, so a sign or a space is refused, and at most 18 of them, which fit in a
    // long long and so cannot overflow the conversion below.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 18) return false;
    *out = std::strtoll(t.c_str(), nullptr, 10);
    return true;
  };
  const size_t dash = s.find('-');
  // A single N is stored in both limits; main takes equal limits to mean one run. A range must
  // rise, so "100-200" passes while "200-200" is refused and cannot be mistaken for a single
  // limit.
  if (dash == std::string::npos) return number(s, first) && number(s, last);
  return range_allowed && number(s.substr(0, dash), first) && number(s.substr(dash + 1), last) && *first < *last;
}

// Works from the current folder, so it has to be called before main enters the game's folder. If
// getcwd fails, the path comes back as it was.
std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

// Reads the options, loads the event script, settles the folders and then configures the backend,
// installs the driver and calls WinMain. The driver works through its hooks while WinMain runs;
// afterwards main either reports the driver's stop or plays the remaining events. Bad options
// return 2 before the game starts.
int main(int argc, char** argv) {
  std::string game = ".", events_path, out = ".";
  HeadlessConfig config = headless_default_config();
  bool modes_given = false;
  ReplayRun run;
  std::string user_data, text_log, preferences;
  long long first_limit = 0, last_limit = 0;
  WriteFault sweep_fault = write_fault_none;
  bool no_script = false, stall = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the option's value, so the loop doesn't read it as an option itself. The next
    // argument is taken whatever it looks like, and false means that none is left.
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--game") {
      if (!value(&game)) return fail("--game needs DIR");
    } else if (a == "--events") {
      if (!value(&events_path)) return fail("--events needs FILE");
    } else if (a == "--out") {
      if (!value(&out)) return fail("--out needs DIR");
    } else if (a == "--desktop") {
      if (!value(&v) || !parse_mode(v, false, &config.desktop)) return fail("--desktop needs WxH@HZ");
    } else if (a == "--modes") {
      if (!value(&v)) return fail("--modes needs LIST");
      // The list replaces the modes in config, so a second --modes doesn't add to the first. An
      // empty item, as in "800x600@60,,640x480@60", fails in parse_mode.
      config.modes.clear();
      std::stringstream list(v);
      std::string item;
      while (std::getline(list, item, ',')) {
        DisplayMode m;
        if (!parse_mode(item, true, &m)) return fail("bad mode in --modes: " + item);
        config.modes.push_back(m);
      }
      if (config.modes.empty()) return fail("--modes needs at least one mode");
      modes_given = true;
    } else if (a == "--another-instance") {
      config.another_instance = true;
    } else if (a == "--quiet-keep-alive") {
      config.quiet_keep_alive = true;
    } else if (a == "--now") {
      LocalTime& t = config.now;
      char tail;
      // Exactly 5 fields must be read: a sixth means text after the minutes, which tail has
      // caught. The fields go straight into config.now, which does no harm as a failure ends the
      // program.
      if (!value(&v) ||
          std::sscanf(v.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail) != 5 ||
          t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.hour < 0 ||
          t.minute < 0)
        return fail("--now needs YYYY-MM-DDTHH:MM");
      t.second = 0;
    } else if (a == "--crash-after-bytes" || a == "--disk-full-after-bytes" || a == "--stall-after-bytes") {
      const WriteFault fault = a == "--crash-after-bytes"       ? write_crash
                               : a == "--disk-full-after-bytes" ? write_disk_full
                                                                : write_stall;
      if (!value(&v) || !parse_limits(v, fault != write_stall, &first_limit, &last_limit)) return fail(a + " needs N");
      // One limit goes into the config and faults this run. A range leaves the config's fault
      // alone and is kept for start_fault_sweep: "--crash-after-bytes 100-200" sets sweep_fault to
      // write_crash with limits 100 and 200.
      if (first_limit == last_limit) {
        // A stall is configured as a crash at the same byte; the stall flag makes main call
        // stall_where_a_crash_stops later. Ranges are refused for it above, so it is a single run.
        config.write_fault = fault == write_stall ? write_crash : fault;
        config.write_fault_limit = first_limit;
        stall = fault == write_stall;
      } else {
        sweep_fault = fault;
      }
    } else if (a == "--user-data") {
      if (!value(&user_data)) return fail("--user-data needs DIR");
    } else if (a == "--skip-unread") {
      skip_unread_pages = 1;
    } else if (a == "--auto-delay") {
      char* end = nullptr;
      if (!value(&v)) return fail("--auto-delay needs MS");
      const long ms = std::strtol(v.c_str(), &end, 10);
      // strtol reads an empty string as 0 with end at the terminator, hence the test of v.empty().
      // The upper bound also keeps the value inside an int.
      if (*end != 0 || v.empty() || ms < 0 || ms > 600000) return fail("--auto-delay needs MS (0-600000)");
      auto_delay_ms = static_cast<int>(ms);
      preference_from_command_line[preference_row_of("auto_delay_ms")] = true;
    } else if (a == "--preferences") {
      if (!value(&preferences)) return fail("--preferences needs FILE");
      state_tells_preferences = true;
    } else if (a == "--text-log") {
      if (!value(&text_log)) return fail("--text-log needs FILE or -");
    } else if (a == "--start") {
      if (!value(&v) || !set_start_point(v.c_str())) return fail("--start needs SCRIPT or SCRIPT:*LABEL:");
    } else if (a == "--dev") {
      dev_mode = 1;
    } else if (a == "--idle-wait") {
      config.idle_wait = true;
    } else if (a == "--prompt-turns") {
      config.prompt_turns = true;
    } else if (a == "--timeout") {
      char* end = nullptr;
      if (!value(&v)) return fail("--timeout needs MS");
      run.timeout_ms = std::strtoull(v.c_str(), &end, 10);
      if (*end != 0 || v.empty()) return fail("--timeout needs MS");
    } else if (a == "--no-script") {
      no_script = true;
    } else if (a == "--version") {
      std::cout << "velmora-replay " VELMORA_VERSION "\n";
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::cout << usage << help << until_flags() << help_events;
      return 0;
    } else {
      return fail("unknown argument " + a);
    }
  }
  // Done after the loop so that --desktop counts wherever it stands on the command line. The
  // desktop's mode comes first and the three defaults follow; with "--desktop 800x600@60" that
  // mode is in the list twice.
  if (!modes_given) {
    const DisplayMode defaults[] = {headless_mode(1280, 720, 60, 32), headless_mode(800, 600, 60, 32),
                                    headless_mode(800, 600, 75, 32)};
    config.modes = {config.desktop};
    for (const DisplayMode& m : defaults) config.modes.push_back(m);
  }

  // Streamed events are read by the driver during the run, so a bad line in them shows up late; a
  // file is checked in full here, before the game starts.
  if (events_path == "-") {
    run.streamed = true;
  } else if (!events_path.empty()) {
    std::stringstream text;
    std::ifstream in(events_path);
    if (!in) return fail("cannot read " + events_path);
    text << in.rdbuf();
    std::string error;
    if (!parse_events(text.str(), &run.events, &error)) return fail(events_path + ": " + error);
  } else {
    // Without events the replay runs until the timeout.
    run.events.push_back(ReplayEvent{"until", {"exit"}, 0});
    // The limit lies one past the timeout, 600001 for 600000, so the timeout test in turn comes
    // first and the run ends with 3. Without it the until would give up at 60000 ms with 2. A game
    // that returns earlier meets the until in finish_after_exit and keeps its own code.
    run.events.back().args.push_back(std::to_string(run.timeout_ms + 1));
  }

  // Paths from the command line are made absolute while the starting folder is still current;
  // after the chdir below they would point into the game's folder. "-" for the text log is no path
  // and stays as it is.
  out = absolute(out);
  if (!user_data.empty()) user_data = absolute(user_data);
  if (!preferences.empty()) preferences = absolute(preferences);
  if (!text_log.empty() && text_log != "-") text_log = absolute(text_log);
  if (::chdir(game.c_str()) != 0) return fail("cannot enter " + game);
  // Without a script the game would run to the timeout on a blank screen.
  char script[script_file_name_size];
  // The current folder is the game's by now, hence ".". The message is written without the usage
  // text that fail adds.
  if (!no_script && !plat_game_file_path(".", start_script, script, sizeof script)) {
    std::cerr << "velmora-replay: no game in " << game << ": it has no " << start_script
              << " (--no-script runs it anyway)\n";
    return 2;
  }
  std::string where;
  // The command line's folders are assigned after this call, so they have the last word in
  // user_folder, preferences_file and screenshot_folder.
  const bool redirected = choose_user_folders(&where);
  if (redirected) std::cerr << "velmora-replay: " << where << "\n";
  if (!make_dirs(out)) return fail("cannot create " + out);
  run.out_dir = out;
  config.log_path = out + "/log.jsonl";
  if (!user_data.empty()) {
    if (!make_dirs(user_data)) return fail("cannot create " + user_data);
    user_folder = user_data;
    // An explicit --preferences wins over the file in the --user-data folder.
    if (preferences.empty()) preferences = user_data + "/preferences.ini";
  }
  preferences_file = preferences;
  screenshot_folder = out;
  if (!text_log.empty() && !open_text_log(text_log)) return fail("cannot open " + text_log);

  headless_configure(config);
  if (stall) stall_where_a_crash_stops();
  headless_catch_end_signals();
  // The driver copies run and sets its hooks, so run must be complete here, and the hooks are in
  // place before WinMain starts.
  start_driver(run);
  if (sweep_fault != write_fault_none) start_fault_sweep(sweep_fault, first_limit, last_limit, out, redirected);
  // WinMain returns both when the driver has stopped the run and when the game ends by itself;
  // driver_stop_code tells which.
  const int code = WinMain(show_normal);
  const int stop = driver_stop_code();
  if (stop >= 0) {
    headless_close_log();
    if (stop != 0) std::cerr << "velmora-replay: " << driver_stop_reason() << "\n";
    return end_of_run(stop);
  }
  headless_log("exit", "\"code\": " + std::to_string(code));
  // The log stays open until the remaining events have been played, and the exit entry is written
  // before them.
  const int result = finish_after_exit(code);
  headless_close_log();
  if (result == 2) std::cerr << "velmora-replay: " << driver_stop_reason() << "\n";
  return end_of_run(result);
}
