// Browser backend: pointer, clock, display modes, guard, the player's files.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/common/files.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/desktop/desktop.h"
#include "platform/web/web.h"

// ------------------------------------------------------- pointer and clock

// The page cannot move the player's pointer: the game's own moves count as
// where it is until the player moves it.
void plat_get_cursor_pos(int* x, int* y) {
  desktop_pump();
  *x = desktop_pointer_x;
  *y = desktop_pointer_y;
}

void plat_set_cursor_pos(int x, int y) {
  desktop_pointer_x = x;
  desktop_pointer_y = y;
  if (desktop_window.sdl && x >= 0 && y >= 0 && x < screen_width && y < screen_height)
    desktop_post(msg_mouse_move, 0, pack_position(x, y));
}

void plat_local_time(LocalTime* out) {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  *out = LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// ---------------------------------------------------------- display modes

// The page's display mode cannot be switched: its only mode is the
// picture's, and full screen is the page's own.
int plat_enum_display_settings(int index, DisplayMode* out) {
  if (index != 0 && index != current_display_settings) return 0;
  *out = DisplayMode{};
  out->record_size = 156;
  out->fields = display_bits | display_width | display_height | display_frequency;
  out->bits_per_pixel = 32;
  out->width = screen_width;
  out->height = screen_height;
  out->frequency = 60;
  return 1;
}

int plat_change_display_settings(const DisplayMode* mode, uint32_t) {
  return mode ? display_change_bad_mode : display_change_ok;
}

// A second tab plays a copy of its own.
int plat_create_instance_guard(const char*) { return 0; }

// ------------------------------------------------------ the player's files

namespace {

std::string kept_folder;

// The browser's storage is written behind the game's back, by the page's
// script (shell.js), which counts the writes it has finished.
void keep_after_write(const char* name, size_t) {
  if (kept_folder.empty()) return;
  char* resolved = realpath(user_write_path(name).c_str(), nullptr);
  const std::string path = resolved ? resolved : name;
  std::free(resolved);
  if (path.compare(0, kept_folder.size(), kept_folder) == 0) EM_ASM({ Module.velmoraKeep(); });
}

}  // namespace

void web_keep_player_files(const char* folder) {
  kept_folder = folder;
  file_write_observer = keep_after_write;
}
