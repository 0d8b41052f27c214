// Headless backend: windows, messages, boxes, pointer, clock, display, guard.
#include "platform/headless/headless.h"

#include <cstdio>
#include <ctime>
#include <deque>

#include "platform/common/encoding.h"
#include "platform/common/end_signals.h"
#include "platform/common/files.h"
#include "platform/common/json.h"
#include "platform/common/player_files.h"
#include "platform/common/window_frame.h"

// Simulates a one-window desktop in process-wide variables: a message queue, a pointer, a display
// mode and a millisecond counter that moves only when a sleep, a wait or an idle turn of the loop
// adds to it. The message loop drains the queue; when it is empty the turn hook may post or stop,
// and only then does time pass. Creation, painting and destruction call the window procedure
// directly, while input, quitting and a session's end go through the queue. headless_configure has
// to come first, because the current mode and the pointer get their values there.
void (*headless_turn_hook)();
uint64_t (*headless_wake_hook)();

namespace {

// Both differ from 0, which means no window. Most window operations accept main_handle alone; the
// desktop's handle serves to ask for the screen's rectangle.
constexpr WindowHandle desktop_handle = 1;
constexpr WindowHandle main_handle = 2;

HeadlessConfig config = headless_default_config();
// Kept in 64 bits, while callers see the low 32 through plat_time_ms; deadlines they hand back
// must therefore be compared by 32-bit subtraction.
uint64_t now_ms;
std::deque<Message> queue;
std::deque<int> answers;
bool stopping;
int stop_code;
FILE* log_file;

WindowProc class_proc;
struct VirtualWindow {
  bool exists;
  bool visible;
  Rect rect;
  uint32_t style;
  Surface* surface;
  bool covers_desktop;
  Rect windowed_rect;  // where the window was before it covered the desktop
} window;
int window_scale = 1;
std::string clipboard;
int pointer_x, pointer_y;
DisplayMode current_mode;
// When the music piece that plays ends, as the music device told.
bool piece_noted;
// Means something only while piece_noted is true.
uint64_t piece_noted_end;

std::string rect_fields(const Rect& r) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d", r.left, r.top,
                r.right - r.left, r.bottom - r.top);
  return buffer;
}

const char* style_name(uint32_t style) { return (style & style_popup) ? "popup" : "window"; }

void log_window(const char* action, const std::string& extra) {
  headless_log("window", std::string("\"action\": ") + json_string(action) + (extra.empty() ? "" : ", " + extra));
}

// The client area's top-left corner in screen coordinates.
void client_origin(int* x, int* y) {
  int frame = 0, top = 0;
  // A popup has no frame, so its client area starts at the rectangle's own corner. Other styles
  // add the border on both axes and, with a caption, its height on y alone.
  if (!(window.style & style_popup)) {
    frame = (window.style & style_sizing_frame) ? frame_sizing_border : frame_fixed_border;
    top = (window.style & style_caption) ? frame_caption_height : 0;
  }
  *x = window.rect.left + frame;
  *y = window.rect.top + frame + top;
}

// The outer width or height of a window whose client area is `scale` times
// that of an outer size given for the 800x600 client area.
int scaled_outer(int outer, int frame) { return frame + (outer - frame) * window_scale; }

void frame_size(uint32_t style, int* width, int* height) {
  // An empty client rectangle grown to its outer one is all frame, so what comes out is the part
  // of an outer size that must not be scaled.
  Rect r = {0, 0, 0, 0};
  plat_adjust_window_rect(&r, style, 0);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

void note_file_write(const char* name, size_t bytes) {
  headless_log("file_write", "\"name\": " + json_string(cp932_to_utf8(name, std::char_traits<char>::length(name))) +
                                 ", \"bytes\": " + std::to_string(bytes));
}

}  // namespace

DisplayMode headless_mode(uint32_t width, uint32_t height, uint32_t hz, uint32_t bits) {
  DisplayMode m{};
  m.record_size = 156;
  m.fields = display_bits | display_width | display_height | display_frequency;
  m.bits_per_pixel = bits;
  m.width = width;
  m.height = height;
  m.frequency = hz;
  return m;
}

HeadlessConfig headless_default_config() {
  HeadlessConfig c;
  c.desktop = headless_mode(1920, 1080, 60, 32);
  // The order matters: a request without a frequency takes the first match, so 800x600 at 32 bits
  // gives 60 Hz here, not 75.
  c.modes = {c.desktop, headless_mode(1280, 720, 60, 32), headless_mode(800, 600, 60, 32),
             headless_mode(800, 600, 75, 32)};
  return c;
}

void headless_configure(const HeadlessConfig& c) {
  config = c;
  // Mode, pointer, log and write fault are set afresh; the clock, the queue, the queued answers
  // and the window keep their state. With the default desktop the pointer starts at (960, 540).
  current_mode = c.desktop;
  pointer_x = static_cast<int>(c.desktop.width) / 2;
  pointer_y = static_cast<int>(c.desktop.height) / 2;
  if (log_file) std::fclose(log_file);
  // Opening with "w" empties an earlier log of that path. If it cannot be opened the pointer is
  // null and the run goes on without a log.
  log_file = c.log_path.empty() ? nullptr : std::fopen(c.log_path.c_str(), "w");
  file_write_observer = note_file_write;
  write_fault = c.write_fault;
  write_fault_limit = c.write_fault_limit;
  // A crash or a stall says which step it stopped, and keeps the log
  // written so far.
  write_crash_hook = [](const char* step, const char* name) {
    headless_log(write_fault == write_stall ? "stall" : "crash",
                 "\"step\": " + json_string(step) + ", \"name\": " + json_string(cp932_to_utf8(name)));
    if (log_file) std::fflush(log_file);
  };
}

uint64_t headless_now() { return now_ms; }

void headless_post(uint32_t id, uintptr_t wparam, intptr_t lparam) {
  queue.push_back(Message{main_handle, id, wparam, lparam});
}

int headless_pending_messages() { return static_cast<int>(queue.size()); }

void headless_move_pointer(int client_x, int client_y) {
  int ox, oy;
  client_origin(&ox, &oy);
  // The pointer is stored in screen coordinates, so it keeps its place on the screen when the
  // window moves. Unlike plat_set_cursor_pos, this neither clamps the position nor checks that it
  // lies in the client area.
  pointer_x = ox + client_x;
  pointer_y = oy + client_y;
  headless_post(msg_mouse_move, 0, pack_position(client_x, client_y));
}

void headless_client_pointer(int* x, int* y) {
  int ox, oy;
  client_origin(&ox, &oy);
  *x = pointer_x - ox;
  *y = pointer_y - oy;
}

void headless_queue_answer(int answer) { answers.push_back(answer); }

void headless_note_piece(bool playing, uint64_t end) {
  piece_noted = playing;
  piece_noted_end = end;
}

void headless_stop(int exit_code) {
  // The flag outranks the queue: plat_get_message then reports a quit with this code and leaves
  // waiting messages untaken. Nothing here clears it again.
  stopping = true;
  stop_code = exit_code;
}

bool headless_stopped() { return stopping; }

Surface* headless_window_pixels() { return window.surface; }

HeadlessWindowInfo headless_window_info() { return {window.exists, window.rect, window.style}; }

void headless_log(const char* event, const std::string& fields) {
  if (!log_file) return;
  // The fields go in as they are, so callers must have escaped their strings with json_string. The
  // comma is written only when there are fields, which keeps the line valid JSON.
  std::fprintf(log_file, "{\"t\": %llu, \"event\": %s%s%s}\n", static_cast<unsigned long long>(now_ms),
               json_string(event).c_str(), fields.empty() ? "" : ", ", fields.c_str());
}

bool headless_logging() { return log_file != nullptr; }

void headless_log_to(const std::string& path) {
  if (log_file) std::fclose(log_file);
  log_file = std::fopen(path.c_str(), "a");
}

void headless_flush_log() {
  if (log_file) std::fflush(log_file);
}

void headless_close_log() {
  if (log_file) std::fclose(log_file);
  // Null makes later log lines do nothing and keeps a second close from touching the closed file.
  log_file = nullptr;
}

// ------------------------------------------------------------- windows

// Nothing to let go of: the virtual machine is the process's own memory.
void plat_close_backend() {}

int plat_register_class(const char*, WindowProc proc) {
  class_proc = proc;
  return 1;
}

WindowHandle plat_create_window(const char*, const char*, uint32_t style, int outer_width, int outer_height) {
  // One window at a time, and only after a class is registered; once destroyed, it can be created
  // again.
  if (!class_proc || window.exists) return 0;
  window.exists = true;
  window.visible = false;
  window.style = style;
  int fw, fh;
  frame_size(style, &fw, &fh);
  // Only the client part grows: at scale 2, a frame 6 wide and an outer width of 806 give 6 + 800
  // * 2 = 1606.
  window.rect = {0, 0, scaled_outer(outer_width, fw), scaled_outer(outer_height, fh)};
  window.covers_desktop = false;
  // Made once and kept through destruction, so pointers from plat_window_surface stay valid and a
  // second window starts with the first one's picture.
  if (!window.surface) window.surface = surface_create();
  log_window("create", rect_fields(window.rect));
  // Called after the window's state is filled in, because the procedure may already ask for its
  // rectangle or surface.
  class_proc(main_handle, msg_create, 0, 0);
  return main_handle;
}

void plat_show_window(WindowHandle handle, int show_command) {
  if (handle != main_handle || !window.exists) return;
  window.visible = true;
  log_window("show", "\"command\": " + std::to_string(show_command));
}

void plat_update_window(WindowHandle handle) {
  if (handle == main_handle && window.exists) class_proc(main_handle, msg_paint, 0, 0);
}

void plat_destroy_window(WindowHandle handle) {
  if (handle != main_handle || !window.exists) return;
  log_window("destroy", "");
  // The window still exists during this call, so the procedure can query it; the flags fall only
  // afterwards.
  class_proc(main_handle, msg_destroy, 0, 0);
  window.exists = false;
  window.visible = false;
}

// Queued behind the messages already waiting, which are still delivered before the loop sees the
// quit; headless_stop does not wait for them.
void plat_post_quit(int exit_code) { queue.push_back(Message{0, msg_quit, static_cast<uintptr_t>(exit_code), 0}); }

intptr_t plat_default_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

namespace {

// A termination signal noted since the last look: logged, and the session's
// end posted.
void post_end_signal() {
  const int number = take_end_signal();
  if (number == 0) return;
  headless_log("signal", "\"name\": " + json_string(end_signal_name(number)));
  queue.push_back(Message{main_handle, msg_end_session, 0, 0});
}

}  // namespace

void headless_catch_end_signals() { catch_end_signals(-1); }

int plat_peek_message() {
  // The hook runs before the queue is looked at again, so what it posts counts in this same peek.
  // A stop also answers 1, which lets the loop go on to plat_get_message and receive the quit.
  if (queue.empty() && !stopping && headless_turn_hook) headless_turn_hook();
  post_end_signal();
  return stopping || !queue.empty() ? 1 : 0;
}

int plat_message_waiting() { return queue.empty() ? 0 : 1; }

int plat_prompt_turns() { return config.prompt_turns ? 1 : 0; }

void plat_turn_sleep() { ++now_ms; }

void plat_idle_sleep(int timed, uint32_t deadline) {
  // At least 1 ms passes whatever the bounds below say, so the loop cannot stand still in time.
  uint64_t target = now_ms + 1;
  if (config.idle_wait && !stopping && queue.empty() && headless_wake_hook) {
    // The turns in between pass as they would have: changing nothing.
    uint64_t wake = headless_wake_hook();
    if (timed) {
      // The subtraction holds across the 32-bit wrap: with the clock's low half at 4294967290 and
      // a deadline of 5, left is 11. A deadline 3 ms past gives 4294967293, above half the range,
      // and sets no bound.
      const uint32_t left = deadline - static_cast<uint32_t>(now_ms);
      if (left <= 0x80000000u && now_ms + left < wake) wake = now_ms + left;
    }
    // An end already past is ignored; otherwise it would hold wake behind the clock and no later
    // turn could be skipped.
    if (piece_noted && piece_noted_end > now_ms && piece_noted_end < wake) wake = piece_noted_end;
    // UINT64_MAX means that no coming moment is known, so a single turn passes instead of a jump
    // to the end of the clock.
    if (wake != UINT64_MAX && wake > target) target = wake;
  }
  now_ms = target;
}

int plat_get_message(Message* out) {
  while (queue.empty() && !stopping) {
    if (headless_turn_hook) headless_turn_hook();
    post_end_signal();
    // Time moves only if the hook and the signal check brought nothing, so a message posted by the
    // hook is taken at the millisecond it was posted.
    if (queue.empty() && !stopping) ++now_ms;
  }
  if (stopping) {
    *out = Message{0, msg_quit, static_cast<uintptr_t>(stop_code), 0};
    return 0;
  }
  *out = queue.front();
  queue.pop_front();
  return out->id == msg_quit ? 0 : 1;
}

Surface* plat_window_surface(WindowHandle handle) { return handle == main_handle ? window.surface : nullptr; }

void plat_set_small_icon(WindowHandle) {}

void plat_get_window_rect(WindowHandle handle, Rect* out) {
  if (handle == desktop_handle) {
    *out = {0, 0, static_cast<int>(current_mode.width), static_cast<int>(current_mode.height)};
  } else if (handle == main_handle) {
    *out = window.rect;
  } else {
    *out = {0, 0, 0, 0};
  }
}

WindowHandle plat_desktop_window() { return desktop_handle; }

void plat_set_window_pos(WindowHandle handle, WindowHandle, int x, int y, int width, int height, uint32_t flags) {
  if (handle != main_handle || !window.exists) return;
  if (!(flags & pos_no_size)) {
    int fw, fh;
    frame_size(window.style, &fw, &fh);
    // The new size is scaled like a created window's and keeps the top-left corner. Resizing comes
    // before moving, so the move below carries the new size along when both are asked for.
    window.rect.right = window.rect.left + scaled_outer(width, fw);
    window.rect.bottom = window.rect.top + scaled_outer(height, fh);
  }
  if (!(flags & pos_no_move)) {
    const int w = window.rect.right - window.rect.left, h = window.rect.bottom - window.rect.top;
    window.rect = {x, y, x + w, y + h};
  }
  if (flags & pos_show_window) window.visible = true;
  log_window("move", rect_fields(window.rect));
}

uint32_t plat_set_window_style(WindowHandle handle, uint32_t style) {
  if (handle != main_handle) return 0;
  const uint32_t old = window.style;
  // The outer rectangle stays as it was, but the client origin is worked out from the style and so
  // shifts at once.
  window.style = style;
  log_window("style", "\"style\": " + json_string(style_name(style)));
  return old;
}

void plat_enum_windows(int (*visit)(WindowHandle, void*), void* context) {
  if (window.exists) visit(main_handle, context);
}

int plat_is_window_visible(WindowHandle handle) { return handle == main_handle && window.visible ? 1 : 0; }
void plat_set_focus(WindowHandle) {}
void plat_enable_input_method(int) {}

void plat_set_window_scale(int scale) { window_scale = scale < 1 ? 1 : scale > 4 ? 4 : scale; }

int plat_set_full_screen_window(WindowHandle handle, int on) {
  if (handle != main_handle || !window.exists) return 0;
  // A repeated request succeeds without a log line. Going on would store the full-screen rectangle
  // in windowed_rect and lose the place to return to.
  if ((on != 0) == window.covers_desktop) return 1;
  window.covers_desktop = on != 0;
  if (on) {
    window.windowed_rect = window.rect;
    window.rect = {0, 0, static_cast<int>(current_mode.width), static_cast<int>(current_mode.height)};
  } else {
    window.rect = window.windowed_rect;
  }
  log_window(on ? "full_screen" : "windowed", rect_fields(window.rect));
  return 1;
}

void plat_set_clipboard_text(const char* text) { clipboard = text; }

int plat_save_screenshot(const Surface* picture, char* name, size_t size) {
  // The name comes from the virtual clock, "t1500" at 1500 ms, so the same run asks for the same
  // names.
  return write_screenshot(picture->pixels, "t" + std::to_string(now_ms), name, size);
}
const std::string& headless_clipboard() { return clipboard; }

// ---------------------------------------------------------- message boxes

namespace {
int box_count;
std::string last_box_text;
}  // namespace

int headless_message_box_count() { return box_count; }
const std::string& headless_last_box_text() { return last_box_text; }

int plat_message_box(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  ++box_count;
  last_box_text = text;
  const bool yes_no = (flags & box_yes_no) != 0;
  int answer;
  bool queued = !answers.empty();
  // The answer is used up even when the box does not offer it: a queued yes at an OK box is
  // removed, ok is returned, and the log says "default" with "ok" as given.
  if (queued) {
    answer = answers.front();
    answers.pop_front();
    // An answer that the box does not offer counts as its default.
    if (yes_no ? answer == answer_ok : answer != answer_ok) queued = false;
  }
  if (!queued) answer = yes_no ? answer_no : answer_ok;
  const char* given = answer == answer_yes ? "yes" : answer == answer_no ? "no" : "ok";
  std::string fields =
      "\"text\": " + json_string(cp932_to_utf8(text, std::char_traits<char>::length(text))) +
      ", \"caption\": " + json_string(cp932_to_utf8(caption, std::char_traits<char>::length(caption))) +
      ", \"buttons\": " + json_string(yes_no ? "yes_no" : "ok") +
      ", \"icon\": " + json_string((flags & box_icon_question) ? "question" : "none") +
      ", \"owner\": " + (owner == main_handle ? "true" : "false") +
      ", \"answer\": " + json_string(queued ? given : "default");
  if (!queued) fields += ", \"given\": " + json_string(given);
  headless_log("message_box", fields);
  return answer;
}

// ------------------------------------------------------- pointer and clock

void plat_get_cursor_pos(int* x, int* y) {
  *x = pointer_x;
  *y = pointer_y;
}

void plat_set_cursor_pos(int x, int y) {
  const int w = static_cast<int>(current_mode.width), h = static_cast<int>(current_mode.height);
  // Clamped to the last pixel: on a screen 1920 wide, x = 2000 becomes 1919. The pointer moves
  // even without a window; only the message needs one.
  pointer_x = x < 0 ? 0 : x >= w ? w - 1 : x;
  pointer_y = y < 0 ? 0 : y >= h ? h - 1 : y;
  if (!window.exists) return;
  int ox, oy;
  client_origin(&ox, &oy);
  const int cx = pointer_x - ox, cy = pointer_y - oy;
  // A move is posted only when the pointer lands in the 800x600 client area, so a position on the
  // frame or outside sends nothing.
  if (cx >= 0 && cy >= 0 && cx < screen_width && cy < screen_height)
    headless_post(msg_mouse_move, 0, pack_position(cx, cy));
}

uint32_t plat_time_ms() { return static_cast<uint32_t>(now_ms); }

void plat_local_time(LocalTime* out) {
  struct tm start {};
  start.tm_year = config.now.year - 1900;
  start.tm_mon = config.now.month - 1;
  start.tm_mday = config.now.day;
  start.tm_hour = config.now.hour;
  start.tm_min = config.now.minute;
  start.tm_sec = config.now.second;
  // Both conversions treat the time as UTC, so the host's time zone and daylight saving cannot
  // change a run. Starting at 23:59:59 on 31 December, 1500 ms later it reads 00:00:00 on 1
  // January.
  const time_t at = ::timegm(&start) + static_cast<time_t>(now_ms / 1000);
  struct tm t {};
  ::gmtime_r(&at, &t);
  *out = LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The time passes at once and the turn hook is not called, so the driver can post nothing until
// the loop's next turn.
void plat_sleep(uint32_t ms) { now_ms += ms; }

void plat_wait_until(uint32_t target) {
  // With the clock at 5, a target of 20 advances 15 ms. A target of 3 wraps to 4294967294, counts
  // as passed and advances 1 ms, so a caller that rechecks in a loop always gets further.
  const uint32_t left = target - static_cast<uint32_t>(now_ms);
  now_ms += left == 0 || left > 0x80000000u ? 1 : left;
}

// ---------------------------------------------------------- display modes

namespace {

void log_display(const char* action, const DisplayMode& mode, const char* result) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "\"width\": %u, \"height\": %u, \"bits\": %u, \"hz\": %u, ", mode.width,
                mode.height, mode.bits_per_pixel, mode.frequency);
  headless_log("display", "\"action\": " + json_string(action) + ", " + buffer + "\"result\": " + json_string(result));
}

}  // namespace

int plat_enum_display_settings(int index, DisplayMode* out) {
  // Tested first because this index is -1, which the range check below would refuse.
  if (index == current_display_settings) {
    *out = current_mode;
    return 1;
  }
  if (index < 0 || static_cast<size_t>(index) >= config.modes.size()) return 0;
  *out = config.modes[static_cast<size_t>(index)];
  return 1;
}

int plat_change_display_settings(const DisplayMode* mode, uint32_t flags) {
  // The flags are not looked at here: a null mode restores the desktop's mode even with
  // display_test.
  if (!mode) {
    current_mode = config.desktop;
    log_display("restore", current_mode, "ok");
    return display_change_ok;
  }
  // A frequency of 0 asks for the driver's default: the first offered.
  const DisplayMode* match = nullptr;
  for (const DisplayMode& m : config.modes) {
    if (m.bits_per_pixel == mode->bits_per_pixel && m.width == mode->width && m.height == mode->height &&
        (mode->frequency == 0 || m.frequency == mode->frequency)) {
      match = &m;
      break;
    }
  }
  const char* action = (flags & display_test) ? "test" : "change";
  if (!match) {
    log_display(action, *mode, "bad_mode");
    return display_change_bad_mode;
  }
  // The offered mode is stored, not the request, so a frequency of 0 never becomes the current
  // one. The window's rectangle is left alone.
  if (!(flags & display_test)) current_mode = *match;
  log_display(action, *match, "ok");
  return display_change_ok;
}

// ------------------------------------------------------------------ guard

int plat_create_instance_guard(const char*) { return config.another_instance ? 1 : 0; }

bool headless_quiet_keep_alive() { return config.quiet_keep_alive; }
