// Browser backend: the window, which is the page's canvas, and presentation.
//
// The canvas keeps the picture's own 800x600 pixels; the page scales it to
// fit, keeping its aspect, with sharp pixels, and SDL gives pointer
// positions in the canvas's pixels. Full screen is the page's, through the
// browser's Fullscreen API.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/common/encoding.h"
#include "platform/common/picture_scale.h"
#include "platform/common/player_files.h"
#include "platform/desktop/desktop.h"
#include "platform/web/web.h"

DesktopWindow desktop_window;

namespace {

WindowProc class_proc;

}  // namespace

int web_start_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
  // Closing the tab is the browser's, not a question of the game's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The page turns touches into the mouse's clicks itself (pre.js).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 ? 1 : 0;
}

void desktop_present() {
  DesktopWindow& w = desktop_window;
  if (!w.sdl || !w.surface) return;
  Surface* const shown = w.cover ? w.cover : w.surface;
  if (!w.repaint && shown->generation == w.presented) return;
  SDL_Surface* target = SDL_GetWindowSurface(w.sdl);
  if (!target || target->w != screen_width || target->h != screen_height) return;
  const Rect part = w.repaint ? Rect{0, 0, screen_width, screen_height} : desktop_take_changes(shown);
  if (w.repaint) desktop_take_changes(shown);
  // The picture's top-down rows, blue, green, red and spare in each pixel,
  // converted to the canvas's order.
  static std::vector<uint8_t> rows(pixel_bytes);
  const size_t pitch = static_cast<size_t>(screen_width) * 4;
  const Rect drawn = draw_picture_part_scaled(rows.data(), pitch, screen_width, screen_height, shown->pixels, part);
  if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    SDL_ConvertPixels(drawn.right - drawn.left, drawn.bottom - drawn.top, SDL_PIXELFORMAT_RGB888,
                      rows.data() + static_cast<size_t>(drawn.top) * pitch + static_cast<size_t>(drawn.left) * 4,
                      static_cast<int>(pitch), target->format->format,
                      static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(drawn.top) * target->pitch +
                          static_cast<size_t>(drawn.left) * target->format->BytesPerPixel,
                      target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    const SDL_Rect changed = {drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top};
    SDL_UpdateWindowSurfaceRects(w.sdl, &changed, 1);
  }
  w.presented = shown->generation;
  w.repaint = false;
  // The page hears of every picture shown, and whether a message box is
  // up, so that a watcher can wait for the picture it expects.
  EM_ASM(
      {
        document.body.dataset.box = $0 ? 'open' : 'none';
        Module.canvas.dispatchEvent(new Event('velmorapresent'));
      },
      w.cover ? 1 : 0);
}

void desktop_client_origin(int* x, int* y) { *x = *y = 0; }

void desktop_window_to_picture(int x, int y, int* picture_x, int* picture_y) {
  target_to_picture(place_picture(screen_width, screen_height), x, y, picture_x, picture_y);
}

void desktop_picture_to_window(int picture_x, int picture_y, int* x, int* y) {
  picture_to_target(place_picture(screen_width, screen_height), picture_x, picture_y, x, y);
}

// ------------------------------------------------------------- windows

void plat_close_backend() {
  SDL_Quit();
  EM_ASM({ document.body.dataset.state = 'ended'; });
}

int plat_register_class(const char*, WindowProc proc) {
  if (!web_start_video()) return 0;
  desktop_open_controllers();
  desktop_start_wake();
  class_proc = proc;
  return 1;
}

WindowHandle plat_create_window(const char*, const char* title, uint32_t style, int, int) {
  DesktopWindow& w = desktop_window;
  if (!class_proc || w.sdl) return 0;
  const std::string shown = cp932_to_utf8(title, std::strlen(title));
  w.sdl = SDL_CreateWindow(shown.c_str(), 0, 0, screen_width, screen_height, SDL_WINDOW_SHOWN);
  if (!w.sdl) return 0;
  EM_ASM({ document.title = UTF8ToString($0); }, shown.c_str());
  w.style = style;
  if (!w.surface) w.surface = surface_create();
  w.presented = w.surface->generation;
  w.repaint = true;
  w.scale = 1;
  class_proc(main_handle, msg_create, 0, 0);
  return main_handle;
}

void plat_show_window(WindowHandle, int) {}

void plat_update_window(WindowHandle handle) {
  if (handle == main_handle && desktop_window.sdl) {
    class_proc(main_handle, msg_paint, 0, 0);
    desktop_present();
  }
}

void plat_destroy_window(WindowHandle handle) {
  DesktopWindow& w = desktop_window;
  if (handle != main_handle || !w.sdl) return;
  class_proc(main_handle, msg_destroy, 0, 0);
  SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
}

intptr_t plat_default_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

Surface* plat_window_surface(WindowHandle handle) { return handle == main_handle ? desktop_window.surface : nullptr; }

void plat_set_small_icon(WindowHandle) {}

// The page is the desktop, the canvas the window on it.
void plat_get_window_rect(WindowHandle handle, Rect* out) {
  *out = {0, 0, 0, 0};
  if (handle == desktop_handle || (handle == main_handle && desktop_window.sdl)) {
    Rect r = {0, 0, screen_width, screen_height};
    if (handle == main_handle) plat_adjust_window_rect(&r, desktop_window.style, 0);
    *out = r;
  }
}

WindowHandle plat_desktop_window() { return desktop_handle; }

void plat_set_window_pos(WindowHandle, WindowHandle, int, int, int, int, uint32_t) {}

uint32_t plat_set_window_style(WindowHandle handle, uint32_t style) {
  if (handle != main_handle || !desktop_window.sdl) return 0;
  const uint32_t old = desktop_window.style;
  desktop_window.style = style;
  return old;
}

void plat_enum_windows(int (*visit)(WindowHandle, void*), void* context) {
  if (desktop_window.sdl) visit(main_handle, context);
}

int plat_is_window_visible(WindowHandle handle) { return handle == main_handle && desktop_window.sdl ? 1 : 0; }

void plat_set_focus(WindowHandle) {}

void plat_set_window_scale(int) {}

// The browser allows full screen only shortly after the player's input,
// which the keys and the button asking for it are.
int plat_set_full_screen_window(WindowHandle handle, int on) {
  if (handle != main_handle || !desktop_window.sdl) return 0;
  const int done = EM_ASM_INT(
      {
        var page = document.getElementById('velmora') || document.documentElement;
        try {
          if ($0 && !document.fullscreenElement && page.requestFullscreen)
            page.requestFullscreen().catch(function(e) { console.warn('velmora: no full screen: ' + e); });
          else if (!$0 && document.fullscreenElement) document.exitFullscreen().catch(function(){});
          else if ($0 && !page.requestFullscreen) return 0;
        } catch (e) {
          return 0;
        }
        return 1;
      },
      on);
  desktop_window.repaint = true;
  return done;
}

void plat_set_clipboard_text(const char* text) {
  EM_ASM(
      {
        if (navigator.clipboard) navigator.clipboard.writeText(UTF8ToString($0)).catch(function(){});
      },
      cp932_to_utf8(text, std::strlen(text)).c_str());
}

void plat_enable_input_method(int) {}

// The page scales the canvas: smoothly, or as whole pixels.
void plat_set_smooth_scaling(int on) {
  EM_ASM({ Module.canvas.style.imageRendering = $0 ? 'auto' : ""; }, on);
}
