// The event script: parsing, and the driver that feeds it to the program.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/common/pad.h"
#include "platform/headless/headless.h"
#include "replay.h"
#include "text/notices.h"

namespace {

// Accepts a string only if strtoll consumes all of it, so "12ms" fails because end stops at the m.
// The empty string needs its own test, as end would then already point at the terminator. *out is
// left as it was on failure.
bool parse_number(const std::string& s, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != 0) return false;
  *out = v;
  return true;
}

bool key_code(const std::string& name, uintptr_t* out);

// KEY with its modifiers: "alt+" and "ctrl+" before the key's name.
bool modified_key(const std::string& name, uintptr_t* code, intptr_t* modifiers) {
  *modifiers = 0;
  std::string rest = name;
  // Prefixes are peeled off until none is left, so they may come in either order: "ctrl+alt+s"
  // sets both flags and leaves "s" for key_code. Plain "ctrl" lacks the plus sign and reaches
  // key_code as a key of its own.
  for (;;) {
    if (rest.rfind("alt+", 0) == 0) {
      *modifiers |= key_with_alt;
      rest.erase(0, 4);
    } else if (rest.rfind("ctrl+", 0) == 0) {
      *modifiers |= key_with_ctrl;
      rest.erase(0, 5);
    } else {
      return key_code(rest, code);
    }
  }
}

bool key_code(const std::string& name, uintptr_t* out) {
  static const struct {
    const char* name;
    uintptr_t code;
  } named[] = {{"space", key_space},
               {"esc", key_escape},
               {"left", key_left},
               {"up", key_up},
               {"right", key_right},
               {"down", key_down},
               {"return", key_return},
               {"tab", key_tab},
               {"print", key_print},
               {"ctrl", key_control},
               {"f5", key_f5},
               {"f1", key_f1},
               {"pageup", key_page_up},
               {"pagedown", key_page_down},
               {"backspace", key_backspace}};
  for (const auto& n : named) {
    if (name == n.name) {
      *out = n.code;
      return true;
    }
  }
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= '0' && c <= '9') {
      *out = static_cast<uintptr_t>(c);
      return true;
    }
    // Letters give the code of their capital, with bit 0x20 cleared: both "a" (0x61) and "A"
    // (0x41) give 0x41.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      *out = static_cast<uintptr_t>(c & ~0x20);
      return true;
    }
  }
  return false;
}

int signal_number(const std::string& name) {
  return name == "term" ? SIGTERM : name == "int" ? SIGINT : name == "hup" ? SIGHUP : 0;
}

bool is_surface_name(const std::string& s) {
  return s == "screen_surface" || s == "scene_surface" || s == "saved_surface" || s == "blend_surface" ||
         s == "staging_surface";
}

// Sets *used to the number of words the condition takes, so that check_event can tell whether a
// limit follows: 1 for "exit" or a flag, 2 for "not" with a flag. A negative engine_condition
// marks a name the engine doesn't know.
bool valid_condition(const std::vector<std::string>& args, size_t* used) {
  if (args.empty()) return false;
  if (args[0] == "exit") {
    *used = 1;
    return true;
  }
  if (args[0] == "not") {
    if (args.size() < 2 || engine_condition(args[1]) < 0) return false;
    *used = 2;
    return true;
  }
  if (engine_condition(args[0]) < 0) return false;
  *used = 1;
  return true;
}

// Returns an empty string for a valid event, otherwise the message for it. The code that plays
// events indexes e.args and converts numbers without further tests, so a new verb needs its
// argument count and formats checked here as well as a branch in turn or post_input.
std::string check_event(const ReplayEvent& e) {
  const size_t n = e.args.size();
  long long v;
  if (e.verb == "run") return n == 1 && parse_number(e.args[0], &v) && v >= 0 ? "" : "run needs MS";
  if (e.verb == "until") {
    size_t used = 0;
    if (!valid_condition(e.args, &used)) return "unknown condition";
    if (n == used) return "";
    return n == used + 1 && parse_number(e.args[used], &v) && v >= 0 ? "" : "until COND [MS]";
  }
  if (e.verb == "move" || e.verb == "click" || e.verb == "rclick" || e.verb == "mclick") {
    long long y;
    return n == 2 && parse_number(e.args[0], &v) && parse_number(e.args[1], &y) ? "" : e.verb + " needs X Y";
  }
  if (e.verb == "press" || e.verb == "release" || e.verb == "key") {
    uintptr_t code;
    intptr_t modifiers;
    return n == 1 && modified_key(e.args[0], &code, &modifiers) ? "" : "unknown key";
  }
  if (e.verb == "wheel") {
    long long y;
    return n == 3 && (e.args[0] == "up" || e.args[0] == "down") && parse_number(e.args[1], &v) &&
                   parse_number(e.args[2], &y)
               ? ""
               : "wheel up|down X Y";
  }
  if (e.verb == "pad" || e.verb == "pad-press" || e.verb == "pad-release") {
    PadButton button;
    return n == 1 && pad_button_named(e.args[0].c_str(), &button) ? "" : "unknown pad button";
  }
  if (e.verb == "answer")
    return n == 1 && (e.args[0] == "yes" || e.args[0] == "no" || e.args[0] == "ok") ? "" : "answer yes|no|ok";
  if (e.verb == "close") return n == 0 ? "" : "close takes no argument";
  if (e.verb == "focus") return n == 1 && (e.args[0] == "out" || e.args[0] == "in") ? "" : "focus out|in";
  if (e.verb == "signal") return n == 1 && signal_number(e.args[0]) != 0 ? "" : "signal term|int|hup";
  if (e.verb == "shot") return n == 1 || (n == 2 && e.args[1] == "notices") ? "" : "shot FILE [notices]";
  if (e.verb == "state") return n == 1 ? "" : "state needs FILE";
  if (e.verb == "surface") return n == 2 && is_surface_name(e.args[0]) ? "" : "surface NAME FILE";
  return "unknown event " + e.verb;
}

// ------------------------------------------------------------- the driver

ReplayRun run;
size_t next_event;
bool event_started;
unsigned long long event_deadline;
// Stays -1 until stop is called, which is how main tells a run the driver stopped from a program
// that returned by itself.
int stop_code = -1;
std::string stop_reason;

std::string out_path(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  return run.out_dir + "/" + file;
}

void stop(int code, const std::string& reason) {
  stop_code = code;
  stop_reason = reason;
  headless_stop(code);
}

// exited is false while the program runs and true once it has returned, so "until exit" can be met
// only in finish_after_exit.
bool condition_holds(const std::vector<std::string>& args, bool exited) {
  if (args[0] == "exit") return exited;
  if (args[0] == "not") return engine_condition(args[1]) == 0;
  return engine_condition(args[0]) == 1;
}

long long arg_number(const ReplayEvent& e, size_t i) { return std::strtoll(e.args[i].c_str(), nullptr, 10); }

// Why an until stopped the run: its condition, and the engine flags that
// were set instead.
std::string not_reached(const ReplayEvent& e, bool ended = false) {
  const std::string condition = e.args[0] == "not" ? "not " + e.args[1] : e.args[0];
  return "line " + std::to_string(e.line) + ": until " + condition + " was not reached" +
         (ended ? " (the game ended)" : "") + "; on: " + conditions_on();
}

// Writes a shot, surface or state file; false if it could not be written.
bool write_output(const ReplayEvent& e) {
  if (e.verb == "shot") {
    // The notices over the window only when asked for.
    const Surface* window = headless_window_pixels();
    if (window && e.args.size() == 1) window = window_without_notices();
    static Surface* blank = surface_create();
    return write_surface_png_checked(out_path(e.args[0]), window ? window : blank);
  }
  if (e.verb == "surface") return write_surface_by_name(e.args[0], out_path(e.args[1]));
  return write_state_json(out_path(e.args[0]));
}

void post_input(const ReplayEvent& e) {
  if (e.verb == "move" || e.verb == "click" || e.verb == "rclick" || e.verb == "mclick") {
    headless_move_pointer(static_cast<int>(arg_number(e, 0)), static_cast<int>(arg_number(e, 1)));
    const intptr_t at = pack_position(static_cast<int>(arg_number(e, 0)), static_cast<int>(arg_number(e, 1)));
    if (e.verb == "click") {
      headless_post(msg_left_down, 0, at);
      headless_post(msg_left_up, 0, at);
    } else if (e.verb == "rclick") {
      headless_post(msg_right_down, 0, at);
      headless_post(msg_right_up, 0, at);
    } else if (e.verb == "mclick") {
      headless_post(msg_middle_down, 0, at);
      headless_post(msg_middle_up, 0, at);
    }
    return;
  }
  if (e.verb.rfind("pad", 0) == 0) {
    PadButton button;
    pad_button_named(e.args[0].c_str(), &button);
    int x, y;
    headless_client_pointer(&x, &y);
    // "pad" passes both tests and posts a press and a release; "pad-press" fails the second test
    // and "pad-release" the first, so each posts one half.
    if (e.verb != "pad-release") post_pad_button(button, true, x, y, headless_post);
    if (e.verb != "pad-press") post_pad_button(button, false, x, y, headless_post);
    return;
  }
  if (e.verb == "wheel") {
    const int x = static_cast<int>(arg_number(e, 1)), y = static_cast<int>(arg_number(e, 2));
    headless_move_pointer(x, y);
    headless_post(msg_mouse_wheel, pack_wheel(e.args[0] == "up" ? wheel_notch : -wheel_notch), pack_position(x, y));
    return;
  }
  uintptr_t code = 0;
  intptr_t modifiers = 0;
  modified_key(e.args[0], &code, &modifiers);
  // Ctrl alone is held while it is down, as the desktop reports it.
  if (code == key_control) modifiers |= key_with_ctrl;
  if (e.verb == "press" || e.verb == "key") headless_post(msg_key_down, code, modifiers);
  // "key ctrl" thus sends its down message with key_with_ctrl and its up message without it, since
  // the key is no longer held once it is up.
  if (code == key_control) modifiers &= ~key_with_ctrl;
  if (e.verb == "release" || e.verb == "key") headless_post(msg_key_up, code, modifiers);
}

// The next event of standard input, read when the run has played all those
// before it; false at its end or, with *error set, at a bad line.
int streamed_lines;
bool read_streamed_event(std::string* error) {
  std::string line;
  while (run.streamed && std::getline(std::cin, line)) {
    const std::string number = "line " + std::to_string(++streamed_lines);
    const size_t before = run.events.size();
    if (!parse_events(line, &run.events, error)) {
      *error = number + error->substr(error->find(':'));
      return false;
    }
    if (run.events.size() > before) {
      run.events.back().line = streamed_lines;
      return true;
    }
  }
  return false;
}

// Plays the script while the program runs. Each call continues at next_event and goes on until an
// event has to wait, messages are pending or the run stops. The timeout is tested first, so it
// also ends a run whose message queue never empties.
void turn() {
  const unsigned long long now = headless_now();
  if (now >= run.timeout_ms) {
    stop(3, "timeout after " + std::to_string(run.timeout_ms) + " ms");
    return;
  }
  // An input event leaves messages waiting and ends the loop, so the program handles them before
  // the next event starts. An event that posts nothing, such as answer, lets the next one begin in
  // the same turn.
  while (headless_pending_messages() == 0) {
    std::string error;
    // Standard input is read once the stored events are used up. Its plain end stops the run with
    // 0, a bad line with 2.
    if (next_event >= run.events.size() && !read_streamed_event(&error)) {
      stop(error.empty() ? 0 : 2, "-: " + error);
      return;
    }
    const ReplayEvent& e = run.events[next_event];
    // A waiting event is met again on each turn, so its deadline is fixed once. A "run 500" begun
    // at 1200 ends at 1700; if it is the first event it ends at 500, even when the first turn
    // comes at 30.
    if (!event_started) {
      event_started = true;
      // The event script starts at time 0; later events count from when
      // they begin.
      const unsigned long long base = next_event == 0 ? 0 : now;
      if (e.verb == "run") event_deadline = base + static_cast<unsigned long long>(arg_number(e, 0));
      if (e.verb == "until") {
        const size_t used = e.args[0] == "not" ? 2 : 1;
        event_deadline = base + (e.args.size() > used ? static_cast<unsigned long long>(arg_number(e, used)) : 60000);
      }
    }
    if (e.verb == "run") {
      if (now < event_deadline) return;
    } else if (e.verb == "until") {
      // The condition is tested before the deadline, so one that becomes true in the very turn the
      // limit runs out still counts.
      if (!condition_holds(e.args, false)) {
        if (now >= event_deadline) stop(2, not_reached(e));
        return;
      }
    } else if (e.verb == "answer") {
      headless_queue_answer(e.args[0] == "yes" ? answer_yes : e.args[0] == "no" ? answer_no : answer_ok);
    } else if (e.verb == "close") {
      headless_post(msg_close, 0, 0);
    } else if (e.verb == "focus") {
      headless_post(e.args[0] == "in" ? msg_focus_gained : msg_focus_lost, 0, 0);
    } else if (e.verb == "signal") {
      // Delivered here, before the next event: the handler runs on this thread.
      ::raise(signal_number(e.args[0]));
    } else if (e.verb == "shot" || e.verb == "surface" || e.verb == "state") {
      if (!write_output(e)) {
        stop(2, "line " + std::to_string(e.line) + ": cannot write " + e.args[e.verb == "surface" ? 1 : 0]);
        return;
      }
    } else {
      post_input(e);
    }
    // Reached only by events that are done; run and until return above while they wait, which
    // leaves next_event and event_started as they are.
    ++next_event;
    event_started = false;
  }
}

// When the turn hook next acts, the engine's modes staying as they are: a
// run ends, an until is met or runs out, the replay times out. An event
// not yet begun begins at the next turn.
uint64_t next_wake() {
  const unsigned long long now = headless_now();
  if (stop_code >= 0 || next_event >= run.events.size() || !event_started) return now;
  const ReplayEvent& e = run.events[next_event];
  unsigned long long wake = run.timeout_ms;
  if (e.verb == "run" || e.verb == "until") {
    if (e.verb == "until" && condition_holds(e.args, false)) return now;
    // The earlier of deadline and timeout counts: a run ending at 1700 under a timeout of 600000
    // wakes at 1700.
    if (event_deadline < wake) wake = event_deadline;
  } else {
    return now;
  }
  return wake > now ? wake : now;
}

}  // namespace

bool parse_events(const std::string& text, std::vector<ReplayEvent>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    // Everything from the first # is dropped, also inside a word, and words are split at white
    // space, so a file name in an event can hold neither.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    ReplayEvent e;
    e.line = number;
    // A blank line gives no event but has been counted, which keeps e.line equal to the line in
    // the text.
    if (!(words >> e.verb)) continue;
    std::string arg;
    while (words >> arg) e.args.push_back(arg);
    const std::string problem = check_event(e);
    if (!problem.empty()) {
      *error = "line " + std::to_string(number) + ": " + problem;
      return false;
    }
    out->push_back(e);
  }
  return true;
}

void start_driver(const ReplayRun& r) {
  run = r;
  next_event = 0;
  event_started = false;
  headless_turn_hook = turn;
  headless_wake_hook = next_wake;
}

void driver_set_out_dir(const std::string& dir) { run.out_dir = dir; }

int driver_stop_code() { return stop_code; }
const std::string& driver_stop_reason() { return stop_reason; }

// Plays what is left once the program has returned. An until is tested once, without waiting, and
// input and run events are passed over. The program's code is returned if every until holds and
// every file is written, so "until exit" followed by "shot end.png" keeps it.
int finish_after_exit(int program_code) {
  std::string error;
  for (; next_event < run.events.size() || read_streamed_event(&error); ++next_event) {
    const ReplayEvent& e = run.events[next_event];
    if (e.verb == "until" && !condition_holds(e.args, true)) {
      stop_reason = not_reached(e, true);
      return 2;
    }
    if ((e.verb == "shot" || e.verb == "surface" || e.verb == "state") && !write_output(e)) {
      stop_reason = "line " + std::to_string(e.line) + ": cannot write " + e.args[e.verb == "surface" ? 1 : 0];
      return 2;
    }
  }
  if (!error.empty()) {
    stop_reason = "-: " + error;
    return 2;
  }
  return program_code;
}
