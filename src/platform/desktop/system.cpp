// Desktop backend: pointer, clock, display modes, guard.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/video.h"

// ------------------------------------------------------- pointer and clock

void plat_get_cursor_pos(int* x, int* y) {
  *x = *y = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Over the window, the motion reports and the game's own moves tell where
  // the pointer is; the window system's global answer is cached and misses
  // moves that no input device made.
  desktop_pump();
  if (desktop_window.sdl && SDL_GetMouseFocus() == desktop_window.sdl) {
    *x = desktop_pointer_x;
    *y = desktop_pointer_y;
  } else {
    SDL_GetGlobalMouseState(x, y);  // a round trip to the server
  }
}

void plat_set_cursor_pos(int x, int y) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Over the window, positions count the picture's pixels from the client
  // area's corner, however large the picture is shown: the pointer goes to
  // the middle of the pixel as the player sees it.
  int ox = 0, oy = 0;
  if (desktop_window.sdl) desktop_client_origin(&ox, &oy);
  const int cx = x - ox, cy = y - oy;
  const bool over = desktop_window.sdl && cx >= 0 && cy >= 0 && cx < screen_width && cy < screen_height;
  int to_x = x, to_y = y;
  if (over) {
    desktop_picture_to_window(cx, cy, &to_x, &to_y);
    to_x += ox;
    to_y += oy;
  }
  SDL_Rect desktop;
  if (SDL_GetDisplayBounds(0, &desktop) == 0) {
    to_x = std::clamp(to_x, desktop.x, desktop.x + desktop.w - 1);
    to_y = std::clamp(to_y, desktop.y, desktop.y + desktop.h - 1);
    if (!over) x = to_x, y = to_y;
  }
  SDL_WarpMouseGlobal(to_x, to_y);
  desktop_pointer_x = x;
  desktop_pointer_y = y;
  // The window hears of the move at once, even a move to where the
  // pointer already was; the window system's own report may follow.
  if (over) desktop_post(msg_mouse_move, 0, pack_position(cx, cy));
}

// ---------------------------------------------------------- display modes

namespace {

bool fullscreen;

DisplayMode to_mode(const SDL_DisplayMode& m) {
  DisplayMode out{};
  out.record_size = 156;
  out.fields = display_bits | display_width | display_height | display_frequency;
  out.bits_per_pixel = SDL_BYTESPERPIXEL(m.format) * 8u;
  out.width = static_cast<uint32_t>(m.w);
  out.height = static_cast<uint32_t>(m.h);
  out.frequency = static_cast<uint32_t>(m.refresh_rate);
  return out;
}

// The display's index-th mode (0 on success). Where modes cannot be
// switched, the desktop's own is the only one.
int display_mode_at(int index, SDL_DisplayMode* m) {
  if (desktop_switches_modes()) return SDL_GetDisplayMode(0, index, m);
  return index == 0 ? SDL_GetDesktopDisplayMode(0, m) : -1;
}

}  // namespace

int plat_enum_display_settings(int index, DisplayMode* out) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  SDL_DisplayMode m;
  const int got = index == current_display_settings ? SDL_GetCurrentDisplayMode(0, &m) : display_mode_at(index, &m);
  if (got != 0) return 0;
  *out = to_mode(m);
  return 1;
}

int plat_change_display_settings(const DisplayMode* mode, uint32_t flags) {
  SDL_Window* window = desktop_window.sdl;
  if (!mode) {
    if (fullscreen && window) SDL_SetWindowFullscreen(window, 0);
    fullscreen = false;
    return display_change_ok;
  }
  SDL_DisplayMode m;
  bool found = false;
  for (int i = 0; !found && display_mode_at(i, &m) == 0; ++i) {
    const DisplayMode d = to_mode(m);
    found = d.bits_per_pixel == mode->bits_per_pixel && d.width == mode->width && d.height == mode->height &&
            (mode->frequency == 0 || d.frequency == mode->frequency);
  }
  if (!found) return display_change_bad_mode;
  if (flags & display_test) return display_change_ok;
  // The display changes for the game's window, which then covers it.
  if (!window || SDL_SetWindowDisplayMode(window, &m) != 0 ||
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
    return display_change_failed;
  fullscreen = true;
  desktop_window.repaint = true;
  return display_change_ok;
}

// ------------------------------------------------------------------ guard

namespace {

// The login session the game runs in, named by its display ("" if none):
// like a named object of a desktop session, the guard is per session.
std::string session_name() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  std::string name = display ? display : "";
  // ":0" and ":0.1" are screens of one session.
  const size_t colon = name.rfind(':');
  const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
  if (colon != std::string::npos && dot != std::string::npos) name.resize(dot);
  return name;
}

// The directory at `path` if it is a real directory of this user that no
// one else can write to, else -1.
int open_private_directory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The directory the guard's lock file goes in: the user's runtime
// directory, else /tmp/velmora-UID, made for the purpose; -1 if neither is
// private.
int guard_directory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const int fd = open_private_directory(runtime);
    if (fd >= 0) return fd;
  }
  const std::string own = "/tmp/velmora-" + std::to_string(geteuid());
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  return open_private_directory(own);
}

// A forked copy of the process (SDL's box may run a helper program in one)
// must not keep the guard's lock, and it goes when the game goes.
int guard_lock = -1;
pid_t game_process;

void in_forked_child() {
  if (guard_lock >= 0) close(guard_lock);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != game_process) _exit(0);  // the game went before the line above
}

}  // namespace

int plat_create_instance_guard(const char* name) {
  // A lock on a file in a directory only this user can write to: no other
  // account can take it, and the kernel lets it go with the process however
  // it ends. The file itself stays.
  const int directory = guard_directory();
  if (directory < 0) return 0;
  std::string file = name;
  const std::string session = session_name();
  if (!session.empty()) file += "@" + session;
  std::replace(file.begin(), file.end(), '/', '_');  // a Wayland display may be a path
  file += ".lock";
  const int fd = openat(directory, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  close(directory);
  if (fd < 0) return 0;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    guard_lock = fd;  // kept open for the process's life
    game_process = getpid();
    pthread_atfork(nullptr, nullptr, in_forked_child);
    return 0;
  }
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? 1 : 0;
}

void plat_local_time(LocalTime* out) {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  *out = LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}
