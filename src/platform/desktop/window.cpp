// Desktop backend: the window and presentation.
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/common/encoding.h"
#include "platform/common/picture_scale.h"
#include "platform/common/player_files.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/video.h"

DesktopWindow desktop_window;

namespace {

WindowProc class_proc;

// The frame an outer size of this style includes around the client area
// (by the classic metrics; the window manager draws the real frame).
void frame_size(uint32_t style, int* width, int* height) {
  Rect r = {0, 0, 0, 0};
  plat_adjust_window_rect(&r, style, 0);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

int scale() { return desktop_window.scale > 1 ? desktop_window.scale : 1; }

// Where the picture is in the window now.
PicturePlace window_place() {
  int w = screen_width, h = screen_height;
  if (desktop_window.sdl) SDL_GetWindowSize(desktop_window.sdl, &w, &h);
  return place_picture(w, h);
}

void borders(int* top, int* left, int* bottom, int* right) {
  *top = *left = *bottom = *right = 0;
  if (SDL_GetWindowBordersSize(desktop_window.sdl, top, left, bottom, right) != 0) *top = *left = *bottom = *right = 0;
}

}  // namespace

namespace {

// The window surface the black bars were last drawn on, and its size.
SDL_Surface* barred_surface;
int barred_width, barred_height;

// Draws the part of the bottom-up picture that changed, scaled to its
// place, into a top-down window surface; with bars, all of the picture and
// the bars around it, which may have been lost. Returns the window
// rectangle drawn.
Rect copy_to(SDL_Surface* target, const uint8_t* pixels, bool bars, const Rect& part) {
  const uint32_t format = target->format->format;
  // Both keep blue, green, red in bytes 0-2 of a little-endian pixel.
  if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
    uint8_t* const to = static_cast<uint8_t*>(target->pixels);
    const size_t pitch = static_cast<size_t>(target->pitch);
    if (bars) {
      draw_picture_scaled(to, pitch, target->w, target->h, pixels, true);
      return Rect{0, 0, target->w, target->h};
    }
    return draw_picture_part_scaled(to, pitch, target->w, target->h, pixels, part);
  }
  static std::vector<uint8_t> scaled;
  const size_t pitch = static_cast<size_t>(target->w) * 4;
  if (bars || scaled.size() != pitch * target->h) {
    scaled.resize(pitch * target->h);
    draw_picture_scaled(scaled.data(), pitch, target->w, target->h, pixels, true);
    SDL_ConvertPixels(target->w, target->h, SDL_PIXELFORMAT_RGB888, scaled.data(), target->w * 4, format,
                      target->pixels, target->pitch);
    return Rect{0, 0, target->w, target->h};
  }
  const Rect r = draw_picture_part_scaled(scaled.data(), pitch, target->w, target->h, pixels, part);
  if (r.right > r.left && r.bottom > r.top)
    SDL_ConvertPixels(r.right - r.left, r.bottom - r.top, SDL_PIXELFORMAT_RGB888,
                      scaled.data() + static_cast<size_t>(r.top) * pitch + static_cast<size_t>(r.left) * 4,
                      target->w * 4, format,
                      static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(r.top) * target->pitch +
                          static_cast<size_t>(r.left) * target->format->BytesPerPixel,
                      target->pitch);
  return r;
}

}  // namespace

namespace {

// The shared pixels, as a surface to draw on.
SDL_Surface* shared_surface;

// What the window's pixels are drawn on: on X the game's own image of them
// (shared_surface: shared with the server where it can share), else SDL's
// surface of the window. Null when there is none.
SDL_Surface* window_pixels() {
  int width = 0, height = 0;
  SDL_GetWindowSize(desktop_window.sdl, &width, &height);
  X11Pixels p;
  if (desktop_window.x_connection >= 0 && desktop_x11_share_pixels(width, height, &p)) {
    if (!shared_surface || shared_surface->pixels != p.pixels || shared_surface->w != p.width ||
        shared_surface->h != p.height) {
      SDL_FreeSurface(shared_surface);
      shared_surface = SDL_CreateRGBSurfaceWithFormatFrom(p.pixels, p.width, p.height, 32, p.pitch, p.format);
    }
    if (shared_surface) return shared_surface;
  }
  return SDL_GetWindowSurface(desktop_window.sdl);
}

void drop_window_pixels() {
  SDL_FreeSurface(shared_surface);
  shared_surface = nullptr;
  desktop_x11_drop_pixels();
}

}  // namespace

void desktop_present() {
  DesktopWindow& w = desktop_window;
  if (!w.sdl || !w.surface) return;
  Surface* const shown = w.cover ? w.cover : w.surface;
  if (!w.repaint && shown->generation == w.presented) return;
  // Nothing drawn yet: the window shows the black it would be sent. The
  // first frame it is sent is the first the game draws.
  if (w.server_fills_black && !w.cover && w.surface->generation == w.blank_generation) return;
  const uint32_t flags = SDL_GetWindowFlags(w.sdl);
  if (!(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED)) return;
  SDL_Surface* target = window_pixels();
  if (!target) return;
  const bool shared = target == shared_surface;
  const bool bars = w.repaint || target != barred_surface || target->w != barred_width || target->h != barred_height;
  const Rect part = desktop_take_changes(shown);
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  const Rect drawn = copy_to(target, shown->pixels, bars, part);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  // SDL's update waits for the server to have taken the pixels. Shared
  // ones the server reads when it comes to the request: a part written
  // again before then shows the newer pixels, which the request after
  // sends anyway, so a small part is only sent on. A large one is waited
  // for, which keeps a run of whole frames (a transition) in step with the
  // server.
  if (bars) {
    if (shared) desktop_x11_send_pixels(0, 0, target->w, target->h, 1);
    else SDL_UpdateWindowSurface(w.sdl);
    barred_surface = target;
    barred_width = target->w;
    barred_height = target->h;
  } else if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
    // The bars and the unchanged picture stay as they are: only what
    // changed goes to the server.
    const SDL_Rect changed = {drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top};
    if (shared) {
      const bool large = 4 * static_cast<int64_t>(changed.w) * changed.h >= static_cast<int64_t>(target->w) * target->h;
      desktop_x11_send_pixels(changed.x, changed.y, changed.w, changed.h, large ? 1 : 0);
    } else {
      SDL_UpdateWindowSurfaceRects(w.sdl, &changed, 1);
    }
  }
  w.presented = shown->generation;
  w.repaint = false;
}

void desktop_client_origin(int* x, int* y) {
  *x = *y = 0;
  if (desktop_window.sdl) SDL_GetWindowPosition(desktop_window.sdl, x, y);
}

void desktop_window_to_picture(int x, int y, int* picture_x, int* picture_y) {
  target_to_picture(window_place(), x, y, picture_x, picture_y);
}

void desktop_picture_to_window(int picture_x, int picture_y, int* x, int* y) {
  picture_to_target(window_place(), picture_x, picture_y, x, y);
}

// ------------------------------------------------------------- windows

void plat_close_backend() {
  desktop_close_end_signals();
  SDL_Quit();
}

int plat_register_class(const char*, WindowProc proc) {
  if (!desktop_start_video()) {
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "velmora: no window system: %s", SDL_GetError());
    return 0;
  }
  desktop_open_controllers();
  desktop_start_wake();
  class_proc = proc;
  return 1;
}

WindowHandle plat_create_window(const char*, const char* title, uint32_t style, int outer_width, int outer_height) {
  DesktopWindow& w = desktop_window;
  if (!class_proc || w.sdl) return 0;
  int fw, fh;
  frame_size(style, &fw, &fh);
  // The engine's text is CP932; the window system takes UTF-8.
  const std::string shown = cp932_to_utf8(title, std::strlen(title));
  w.sdl = SDL_CreateWindow(shown.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                           (outer_width - fw) * scale(), (outer_height - fh) * scale(), SDL_WINDOW_HIDDEN);
  if (!w.sdl) return 0;
  w.style = style;
  if (!w.surface) w.surface = surface_create();
  w.presented = w.surface->generation;
  w.repaint = true;
  w.x_connection = desktop_x11_connection(w.sdl);
  w.server_fills_black = desktop_x11_fill_black() != 0;
  w.blank_generation = w.surface->generation;
  class_proc(main_handle, msg_create, 0, 0);
  return main_handle;
}

void plat_show_window(WindowHandle handle, int) {
  DesktopWindow& w = desktop_window;
  if (handle != main_handle || !w.sdl) return;
  if (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_SHOWN) return;
  SDL_ShowWindow(w.sdl);
  // A window manager reports the frame it put around the window shortly
  // after mapping it; placement needs it. Without one there is no frame.
  const uint32_t start = SDL_GetTicks();
  int top, left, bottom, right;
  for (;;) {
    SDL_PumpEvents();
    borders(&top, &left, &bottom, &right);
    if (top || left || bottom || right || SDL_GetTicks() - start > 250) break;
    // On X the report is a change of the window's property, which wakes
    // the wait as it comes; the wait is looked at again after 5 ms anyway.
    pollfd connection = {w.x_connection, POLLIN, 0};
    if (w.x_connection < 0 || poll(&connection, 1, 5) < 0) SDL_Delay(5);
  }
  // The window's pixels are made now, while the game has other work to do,
  // rather than at its first frame.
  window_pixels();
  w.repaint = true;
}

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
  drop_window_pixels();
  SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
  w.x_connection = -1;
}

intptr_t plat_default_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

Surface* plat_window_surface(WindowHandle handle) { return handle == main_handle ? desktop_window.surface : nullptr; }

void plat_set_small_icon(WindowHandle handle) {
  if (handle != main_handle || !desktop_window.sdl) return;
  if (SDL_Surface* icon = desktop_create_icon()) {
    SDL_SetWindowIcon(desktop_window.sdl, icon);
    SDL_FreeSurface(icon);
  }
}

void plat_get_window_rect(WindowHandle handle, Rect* out) {
  *out = {0, 0, 0, 0};
  if (handle == desktop_handle) {
    SDL_Rect bounds;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(0, &bounds) == 0)
      *out = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
  } else if (handle == main_handle && desktop_window.sdl) {
    int x, y, w, h, top, left, bottom, right;
    SDL_PumpEvents();
    SDL_GetWindowPosition(desktop_window.sdl, &x, &y);
    SDL_GetWindowSize(desktop_window.sdl, &w, &h);
    borders(&top, &left, &bottom, &right);
    *out = {x - left, y - top, x + w + right, y + h + bottom};
  }
}

WindowHandle plat_desktop_window() { return desktop_handle; }

void plat_set_window_pos(WindowHandle handle, WindowHandle, int x, int y, int width, int height, uint32_t flags) {
  DesktopWindow& w = desktop_window;
  if (handle != main_handle || !w.sdl) return;
  // While the display is switched the window covers it and stays put.
  if (!(SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN)) {
    if (!(flags & pos_no_size)) {
      int fw, fh;
      frame_size(w.style, &fw, &fh);
      if (width - fw > 0 && height - fh > 0) SDL_SetWindowSize(w.sdl, (width - fw) * scale(), (height - fh) * scale());
    }
    if (!(flags & pos_no_move)) {
      int top, left, bottom, right;
      borders(&top, &left, &bottom, &right);
      SDL_SetWindowPosition(w.sdl, x + left, y + top);
    }
  }
  if (flags & pos_show_window) plat_show_window(handle, show_normal);
}

uint32_t plat_set_window_style(WindowHandle handle, uint32_t style) {
  DesktopWindow& w = desktop_window;
  if (handle != main_handle || !w.sdl) return 0;
  const uint32_t old = w.style;
  int old_width, old_height, new_width, new_height;
  frame_size(old, &old_width, &old_height);
  frame_size(style, &new_width, &new_height);
  w.style = style;
  SDL_SetWindowBordered(w.sdl, (style & style_popup) || !(style & style_caption) ? SDL_FALSE : SDL_TRUE);
  // The window keeps its outer size: a frame that appears takes its room
  // from the client area, one that goes gives it back.
  if (!(SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN) && (old_width != new_width || old_height != new_height)) {
    int width, height;
    SDL_GetWindowSize(w.sdl, &width, &height);
    width += (old_width - new_width) * scale();
    height += (old_height - new_height) * scale();
    if (width > 0 && height > 0) SDL_SetWindowSize(w.sdl, width, height);
  }
  return old;
}

// The other windows of the desktop belong to other programs and are not
// the game's to move: only its own window is listed.
void plat_enum_windows(int (*visit)(WindowHandle, void*), void* context) {
  if (desktop_window.sdl) visit(main_handle, context);
}

int plat_is_window_visible(WindowHandle handle) {
  return handle == main_handle && desktop_window.sdl && (SDL_GetWindowFlags(desktop_window.sdl) & SDL_WINDOW_SHOWN) ? 1
                                                                                                                    : 0;
}

void plat_set_focus(WindowHandle handle) {
  if (handle == main_handle && desktop_window.sdl) SDL_RaiseWindow(desktop_window.sdl);
}

void plat_set_window_scale(int n) { desktop_window.scale = n < 1 ? 1 : n > 4 ? 4 : n; }

void plat_set_smooth_scaling(int on) {
  if (picture_smooth == (on != 0)) return;
  picture_smooth = on != 0;
  desktop_window.repaint = true;
}

int plat_set_full_screen_window(WindowHandle handle, int on) {
  DesktopWindow& w = desktop_window;
  if (handle != main_handle || !w.sdl) return 0;
  if (SDL_SetWindowFullscreen(w.sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return 0;
  w.repaint = true;
  return 1;
}

void plat_set_clipboard_text(const char* text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_SetClipboardText(cp932_to_utf8(text, std::strlen(text)).c_str());
}

void plat_enable_input_method(int enable) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (enable) SDL_StartTextInput();
  else SDL_StopTextInput();
}
