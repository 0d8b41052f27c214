// The one interface between the engine and the machine it runs on.
//
// The engine sees windows, messages, message boxes, the pointer, the clock,
// display modes, files, the music device and the sound player only through
// these operations. Two backends implement them: the desktop backend (SDL2,
// a real window) and the headless backend (a virtual desktop on a virtual
// clock, driven by an event script). Surfaces, block copies, picture decoding
// and glyph drawing are plain memory operations shared by both.
//
// All text passed in or out is CP932 bytes; backends convert at their edge.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- surfaces

struct Rect {
  int left, top, right, bottom;
};

constexpr int screen_width = 800;
constexpr int screen_height = 600;
constexpr size_t pixel_bytes = 1920000;        // 800 x 600 x 4
constexpr size_t pixel_block_bytes = 1920001;  // one spare byte at the end

// A drawing surface: an 800x600 picture, 4 bytes a pixel (blue, green, red,
// spare), rows bottom-up. `generation` grows with every write through the
// operations below that changes a pixel, so a presenter can tell whether
// the picture changed, and the changed_* rectangle (screen coordinates,
// right and bottom exclusive; empty when right <= left) grows to cover the
// pixels it changed, so that a presenter can show only those and then
// empty it. Whoever writes the pixels directly must call surface_touch: a
// whole-surface copy that repeats the last one into the same destination
// (same source, neither changed since) is skipped, and one that follows it
// after the source alone changed copies only the trail_* rectangle, which
// covers every change since the source's generation was trail_generation.
struct Surface {
  uint8_t* pixels;
  uint32_t generation;
  int changed_left, changed_top, changed_right, changed_bottom;
  // Bookkeeping of the copies made from the surface, reset by a copy that
  // only reads it.
  mutable uint32_t trail_generation;
  mutable int trail_left, trail_top, trail_right, trail_bottom;
};

// The bitmap header used to draw a pixel buffer onto a surface.
struct DibHeader {
  int32_t header_size;
  int32_t width;
  int32_t height;  // positive: bottom-up rows
  int16_t planes;
  int16_t bit_count;
  int32_t compression;
  int32_t image_size;
  int32_t x_pels_per_metre;
  int32_t y_pels_per_metre;
  int32_t colours_used;
  int32_t colours_important;
};

// A zero-filled block of pixel_block_bytes for one picture, or null;
// plat_free_pixel_block releases it. Each block is a mapping of its own, of
// small pages that take memory only once they are written: a picture that
// is black over most of the frame costs only the pages it draws on.
uint8_t* plat_alloc_pixel_block();
void plat_free_pixel_block(uint8_t* block);
// The bytes a block spans in memory, whole pages.
constexpr size_t pixel_page_bytes = 4096;
// Copies bytes from source to destination (which do not overlap); where a
// page's worth of the source (pixel_page_bytes, counted from the
// destination's start) is zero, the destination is written only if it is
// not zero already: so the black of a picture copied into a fresh block
// takes no memory.
void plat_copy_pixels(uint8_t* destination, const uint8_t* source, size_t bytes);

// A zero-filled 800x600 surface that lives until the process ends (or until
// surface_release, for one that a test made).
Surface* surface_create();
void surface_release(Surface* s);

// Forgets the whole-surface copies remembered for skipping repeats.
void surface_forget_copies();

// Widens a rectangle (right <= left: empty) to cover [l, r) x [t, b).
inline void widen_rect(int* left, int* top, int* right, int* bottom, int l, int t, int r, int b) {
  if (*right <= *left) {
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
    return;
  }
  if (l < *left) *left = l;
  if (t < *top) *top = t;
  if (r > *right) *right = r;
  if (b > *bottom) *bottom = b;
}

// Widens the changed and the trail rectangles to cover [left, right) x
// [top, bottom).
inline void surface_note_change(Surface* s, int left, int top, int right, int bottom) {
  widen_rect(&s->changed_left, &s->changed_top, &s->changed_right, &s->changed_bottom, left, top, right, bottom);
  widen_rect(&s->trail_left, &s->trail_top, &s->trail_right, &s->trail_bottom, left, top, right, bottom);
}

// Moves a surface's generation on. It never comes back to 0, which is a
// surface never written (all zeros, as surface_create makes it).
inline void surface_next_generation(Surface* s) {
  if (++s->generation == 0) s->generation = 1;
}

// Marks a surface as changed, all of it, after a direct write to its pixels.
inline void surface_touch(Surface* s) {
  surface_next_generation(s);
  surface_note_change(s, 0, 0, screen_width, screen_height);
}

// Source-copy block transfer of w x h pixels from (sx, sy) of src to (dx, dy)
// of dst, in screen coordinates (y downwards). Whatever falls outside either
// surface is clipped; the uncovered part of dst is left as it was. Returns 1
// when a pixel of dst changed, 0 when it holds what it held.
int surface_blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy);

// 1:1 copy of a rectangle of a pixel buffer laid out as `header` describes
// onto dst. The source rectangle's y counts from the bottom line of the
// buffer; (dx, dy) is the top-left of the destination in screen coordinates.
// Returns 1 when a pixel of dst changed.
int surface_draw_pixels(Surface* dst, int dx, int dy, int w, int h, const uint8_t* pixels, const DibHeader* header,
                        int sx, int sy_from_bottom);

// Constant-alpha blend of all of src onto all of dst: each channel becomes
// the nearest integer of src * alpha / 255 + dst * (255 - alpha) / 255.
void surface_alpha_blend(Surface* dst, const Surface* src, int alpha);

// ------------------------------------------------------ pictures and glyphs

// Decodes a picture file (BMP, JPEG, GIF, PNG, icon) held in memory into dst:
// its top-left 800x600 pixels land at the top-left, the rest is black.
// Returns 1 on success; on failure dst is left unchanged and 0 is returned.
int plat_decode_picture(const uint8_t* data, size_t size, Surface* dst);
// Starts decoding count pictures as plat_decode_picture does, data[i]
// (sizes[i] bytes) into dst[i], all at once on threads of their own where
// their formats allow; decoded[i] holds what plat_decode_picture returned
// once plat_finish_decoding_pictures has returned. Until then the caller
// leaves the bytes, the surfaces and decoded alone (the arrays of pointers
// and sizes are read before the call returns). One batch at a time: a
// new one finishes the one before.
void plat_start_decoding_pictures(int count, const uint8_t* const* data, const size_t* sizes, Surface* const* dst,
                                  int* decoded);
void plat_finish_decoding_pictures();

// Starts finding and reading the font that plat_draw_text draws with, and
// opening it at cell_height pixels (0: no size), in the background, so that
// the first text drawn need not wait for it. Text drawn before it is done
// waits for it; without this call the first draw does the work.
void plat_prepare_text(int cell_height);
// Waits for that preparation to end (nothing if none runs).
void plat_finish_preparing_text();

// The tallest cell plat_draw_text draws glyphs in.
constexpr int max_cell_height = 600;

// Draws len bytes of CP932 text at (x, y) (the top-left of the cell) in one
// colour over the unchanged background. cell_height is the font's ascent
// plus descent in pixels; below 1 or above max_cell_height nothing is drawn.
// Returns 1 when a pixel changed: text drawn over the same text whose blend
// has settled changes none.
int plat_draw_text(Surface* dst, const char* text, int len, int x, int y, int cell_height, int weight, uint8_t red,
                   uint8_t green, uint8_t blue);
// The rectangle (screen coordinates, right and bottom exclusive; empty when
// right <= left) of every pixel that plat_draw_text with the same text,
// place and cell height may write, whatever the colour.
Rect plat_text_box(const char* text, int len, int x, int y, int cell_height);

// ---------------------------------------------------------------- windows

typedef intptr_t WindowHandle;  // 0 is no window

enum MessageId : uint32_t {
  msg_none = 0,
  msg_create,
  msg_destroy,
  msg_paint,
  msg_close,
  msg_quit,
  msg_key_down,
  msg_key_up,
  msg_mouse_move,
  msg_left_down,
  msg_left_up,
  msg_right_down,
  msg_right_up,
  msg_mouse_wheel,
  msg_middle_down,
  msg_middle_up,
  // The session ends the program (a termination signal, a log-out): the
  // game quits as a confirmed quit does, without asking.
  msg_end_session,
  // The window lost the keyboard focus or was minimised, and got it back.
  msg_focus_lost,
  msg_focus_gained,
};

// Key codes carried in wparam of the key messages.
enum KeyCode : uint32_t {
  key_backspace = 0x08,
  key_tab = 0x09,
  key_return = 0x0D,
  key_control = 0x11,  // Ctrl pressed or released alone
  key_escape = 0x1B,
  key_space = 0x20,
  key_page_up = 0x21,
  key_page_down = 0x22,
  key_left = 0x25,
  key_up = 0x26,
  key_right = 0x27,
  key_down = 0x28,
  key_print = 0x2C,
  key_f1 = 0x70,
  key_f5 = 0x74,
  // '0'-'9' and 'A'-'Z' stand for themselves.
};

// Key messages carry in lparam which modifier keys were held. The backends
// report Alt only with Return and pass no other key pressed with Alt.
enum KeyModifier : intptr_t {
  key_with_ctrl = 0x10000000,
  key_with_alt = 0x20000000,
};

// Mouse messages carry the client position in lparam: x in the low 16 bits,
// y in the high 16 bits. A wheel message carries in the high 16 bits of
// wparam the signed distance turned, wheel_notch for each notch, positive
// away from the player (up).
inline intptr_t pack_position(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

constexpr int wheel_notch = 120;
inline uintptr_t pack_wheel(int distance) { return static_cast<uintptr_t>(static_cast<uint16_t>(distance)) << 16; }
inline int wheel_distance(uintptr_t wparam) { return static_cast<int16_t>(static_cast<uint16_t>(wparam >> 16)); }

struct Message {
  WindowHandle window;
  uint32_t id;
  uintptr_t wparam;
  intptr_t lparam;
};

typedef intptr_t (*WindowProc)(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Window styles.
enum WindowStyle : uint32_t {
  style_caption = 0x00C00000u,
  style_system_menu = 0x00080000u,
  style_sizing_frame = 0x00040000u,
  style_minimize_box = 0x00020000u,
  style_maximize_box = 0x00010000u,
  style_popup = 0x80000000u,
  style_overlapped_window =
      style_caption | style_system_menu | style_sizing_frame | style_minimize_box | style_maximize_box,
};

// Flags of plat_set_window_pos.
enum WindowPosFlag : uint32_t {
  pos_no_size = 0x0001,
  pos_no_move = 0x0002,
  pos_no_z_order = 0x0004,
  pos_show_window = 0x0040,
};

// Show commands.
enum ShowCommand : int { show_normal = 1, show_maximized = 3 };

int plat_register_class(const char* class_name, WindowProc proc);
// Lets go of the window system and the devices; a program's last call.
void plat_close_backend();

// Creates the top-level window with the given outer size at the default
// position. The class's procedure receives msg_create before this returns.
// Returns 0 on failure.
WindowHandle plat_create_window(const char* class_name, const char* title, uint32_t style, int outer_width,
                                int outer_height);

void plat_show_window(WindowHandle window, int show_command);
// Sends a first paint message to the window procedure at once.
void plat_update_window(WindowHandle window);
// Sends msg_destroy to the window procedure; the window is gone afterwards.
void plat_destroy_window(WindowHandle window);
void plat_post_quit(int exit_code);
intptr_t plat_default_window_proc(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// 1 if a message waits (not removed), else 0.
int plat_peek_message();
// 1 if a message has already come and waits to be taken, else 0: what the
// loop's next peek would find before any sleep. Asks the window system for
// nothing that costs a system call, but to translate the events already
// read off its connection.
int plat_message_waiting();
// 1 if the loop takes without their sleep the turns that can go without
// one (see winmain.cpp): always on the desktop; in the headless backend
// only when asked for, so that its timeline stays one turn a millisecond.
int plat_prompt_turns();
// The sleep of a busy turn of the message loop: 1 ms, cut short where the
// backend can by a message that comes meanwhile, which the turn then takes
// at once, as it would have at the sleep's end.
void plat_turn_sleep();
// The sleep of a turn of the message loop after which, and after the turns
// that would follow it, nothing can change until a message comes: sleeps
// as plat_turn_sleep does and goes on sleeping through the turns in which
// nothing happens: until a message arrives (the turn then takes it at
// once), until the music device's piece ends, or, when timed, until
// plat_time_ms() reaches `deadline`. A backend that keeps every turn sleeps
// the 1 ms alone.
void plat_idle_sleep(int timed, uint32_t deadline);
// Removes the next message, waiting for one if needed. Returns 0 for the quit
// message, whose exit code is then in wparam.
int plat_get_message(Message* out);

// The window's drawing surface: what it shows. Drawing to it is presented
// by the backend; it stays valid for the process's life.
Surface* plat_window_surface(WindowHandle window);
void plat_set_small_icon(WindowHandle window);

// Grows a client rectangle to the outer rectangle of a window of this style.
void plat_adjust_window_rect(Rect* rect, uint32_t style, int has_menu);
void plat_get_window_rect(WindowHandle window, Rect* out);
WindowHandle plat_desktop_window();
void plat_set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y, int width, int height,
                         uint32_t flags);
// Returns the previous style.
uint32_t plat_set_window_style(WindowHandle window, uint32_t style);
// Calls visit for every top-level window in the platform's order until it
// returns 0.
void plat_enum_windows(int (*visit)(WindowHandle window, void* context), void* context);
int plat_is_window_visible(WindowHandle window);
void plat_set_focus(WindowHandle window);
void plat_enable_input_method(int enable);

// Draws the window's 800x600 picture, and reads the pointer over it, at
// scale times its size: every pixel an N x N block (1-4; the default 1).
// Sizes given to and read from the window operations stay those of the
// 800x600 client area, and positions given to the mouse messages and the
// pointer operations count its pixels. Call before the window is created.
void plat_set_window_scale(int scale);

// With on 1, turns the main window into a borderless window covering the
// whole desktop at the desktop's own display mode; the picture is scaled to
// the largest size of its aspect that fits, centred on black, and the
// pointer over the black bars counts as over the picture's nearest edge.
// With on 0, the window returns to where and how large it was. Returns 1
// on success.
int plat_set_full_screen_window(WindowHandle window, int on);

// Puts CP932 text on the system clipboard (as UTF-8 where the system wants it).
void plat_set_clipboard_text(const char* text);

// ------------------------------------------------------- the player's files

// The path of the file NAME in the player's own folder for this game, which
// is made when missing; 0 when there is none (a run that keeps nothing).
int plat_user_file_path(const char* name, char* path, size_t size);
// Appends a CP932 text to the text log as one UTF-8 line, each of its line
// breaks written as `separator`, flushed at once; nothing when no log is
// open.
void plat_text_log(const char* text, const char* separator);
// Writes the 800x600 picture as a PNG where the player keeps screenshots
// and says where on stderr. Returns 1 when it was written, with the file's
// name (its bytes outside ASCII as '?') in name.
int plat_save_screenshot(const Surface* picture, char* name, size_t size);

// ------------------------------------------------ the player's preferences

// The path of the player's preferences file, one for all games, its folder
// made when missing; 0 when the run has none. It is one of the player's
// files: never opened through a symbolic link, written at 0600.
int plat_preferences_path(char* path, size_t size);
// The names a game's own part of that file is headed by: the game folder's
// name, and that name with the hash the player's folder for it carries.
int plat_game_names(char* bare, size_t bare_size, char* full, size_t full_size);
// The mixer's volumes, 0-100 each, for the music and the sounds: what plays
// now and what starts later.
void plat_set_volumes(int music, int sound);
// A scaled picture drawn with linear filtering (1) or as whole pixels (0).
void plat_set_smooth_scaling(int on);

// ------------------------------------------------------------ message boxes

enum MessageBoxFlag : uint32_t {
  box_ok = 0x00,
  box_yes_no = 0x04,
  box_icon_question = 0x20,
};

enum MessageBoxAnswer : int { answer_ok = 1, answer_yes = 6, answer_no = 7 };

// A modal message box; owner 0 is none. Returns the answer.
int plat_message_box(WindowHandle owner, const char* text, const char* caption, uint32_t flags);

// ------------------------------------------------------- pointer and clock

void plat_get_cursor_pos(int* x, int* y);  // screen coordinates
// Moves the pointer; the window then receives a mouse-move message.
void plat_set_cursor_pos(int x, int y);

// The local date and time.
struct LocalTime {
  int year, month, day;  // month 1-12, day 1-31
  int hour, minute, second;
};
void plat_local_time(LocalTime* out);

// Milliseconds; wraps at 2^32.
uint32_t plat_time_ms();
// Blocks at least ms milliseconds.
void plat_sleep(uint32_t ms);
// Blocks until plat_time_ms() is about to reach target or has reached it;
// the caller rechecks the clock. Never spins for longer than a millisecond.
void plat_wait_until(uint32_t target);

// ---------------------------------------------------------- display modes

enum DisplayField : uint32_t {
  display_bits = 0x00040000u,
  display_width = 0x00080000u,
  display_height = 0x00100000u,
  display_frequency = 0x00400000u,
};

struct DisplayMode {
  uint16_t record_size;  // 156
  uint32_t fields;
  uint32_t bits_per_pixel;
  uint32_t width;
  uint32_t height;
  uint32_t frequency;
};

constexpr int current_display_settings = -1;

enum DisplayChange : int {
  display_change_ok = 0,
  display_change_restart = 1,
  display_change_failed = -1,
  display_change_bad_mode = -2,
};

constexpr uint32_t display_test = 0x02;

// Mode `index` of the primary display, or the current mode for
// current_display_settings. Returns 0 when there is no such mode.
int plat_enum_display_settings(int index, DisplayMode* out);
// Changes (or with display_test only tests) the display mode. A null mode
// restores the stored desktop mode.
int plat_change_display_settings(const DisplayMode* mode, uint32_t flags);

// ------------------------------------------------------------------ guard

// Creates the named single-instance object. Returns 1 if it already existed
// (another copy runs), else 0. The object vanishes with the process.
int plat_create_instance_guard(const char* name);

// ------------------------------------------------------------------ files

// write: create or reuse. create_new: whatever has the name (a symbolic link
// itself, never its target) is removed and a new regular file is made in its
// place; when that cannot be done the file is not opened. The player's own
// files (saves, settings, the music piece, the files of the player's
// folder) are never opened through a symbolic link and are made 0600.
enum FileMode : int { file_read = 0, file_write = 1, file_create_new = 2 };
enum FileSeek : int { seek_begin = 0, seek_current = 1, seek_end = 2 };

// Names are relative to the current directory. Returns a handle or -1.
int plat_file_open(const char* name, int mode);
// Returns the new position, or -1 if it cannot be set.
long long plat_file_seek(int file, long long offset, int from);
// Returns the number of bytes read (0 at the end or on failure).
size_t plat_file_read(int file, void* buffer, size_t size);
size_t plat_file_write(int file, const void* data, size_t size);
// Cuts the file at the current position.
int plat_file_truncate(int file);
void plat_file_close(int file);
int plat_file_delete(const char* name);
// 1 when something has the name (a file that cannot be read included), 0
// when nothing does.
int plat_file_exists(const char* name);
// Replaces the regular file `name` of the current directory with size bytes
// so that a crash or a power cut at any moment leaves either the old file or
// the new one, whole: the bytes go to a temporary file beside it, which is
// flushed to the disk and renamed over name. A symbolic link in name's
// place is replaced, never followed. Returns 1 on success; on failure the
// old file is as it was and the temporary file is gone.
int plat_file_replace(const char* name, const void* data, size_t size);

// Game files (scripts) are named in CP932 below the game folder and may sit
// in sub-folders: a single-byte '/' or '\\' separates the parts, a
// double-byte character's trail byte never does. A name that could point out
// of the folder (an absolute path, a drive "X:", an empty, "." or ".." part)
// finds nothing, nor does one whose file, through its symbolic links, lies
// outside the folder. When the CP932 name is not there, its UTF-8 form (the
// name a game unpacked on Linux has) is tried.
//
// Opens a game file of the current directory for reading: a handle or -1.
int plat_game_file_open(const char* name);
// Finds a game file of folder. Returns 1 and writes its path (folder/name,
// zero-terminated, in the form found) to path, or 0 if there is none or the
// path does not fit size bytes.
int plat_game_file_path(const char* folder, const char* name, char* path, size_t size);
// Makes a folder (a path of the system's own, not CP932) the current
// directory. Returns 1 on success.
int plat_set_current_directory(const char* path);

// ------------------------------------------------------------------- audio

// Sends a command string to the music device; the answer text goes to reply
// (always terminated). Returns 0 on success, a nonzero error otherwise.
int plat_media_command(const char* command, char* reply, size_t reply_size, WindowHandle notify);
// Plays a WAVE file image from memory, asynchronously; a sound playing stops.
// The image must stay valid until plat_stop_sound or the next play.
// Returns 1 on success.
int plat_play_sound(const uint8_t* image, size_t size);
void plat_stop_sound();
