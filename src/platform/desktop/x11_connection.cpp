// The window system's connection, apart from the platform interface: the
// X11 headers define names (KeyCode, None, ...) that clash with it.
#include "platform/desktop/x11_connection.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The display and window whose connection was last asked for.
Display* window_display;
::Window window_id;
#endif

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
// The window's pixels as the game keeps them for the server: the image,
// in memory shared with the server or in the game's own, which each
// present then sends; and the context the window is drawn with.
struct Shared {
  XImage* image;
  XShmSegmentInfo segment;
  bool in_shared_memory;
  GC context;
  uint32_t format;
  bool failed;      // the server takes no image of ours: never asked again
  bool not_shared;  // the memory is the game's own: no segment is asked for
};
Shared shared;

bool attach_failed;
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// VELMORA_X11_SHM=0 turns the shared pixels off: each present then sends
// the pixels, as on a server that cannot share.
bool sharing_switched_off() {
  const char* value = std::getenv("VELMORA_X11_SHM");
  return value && std::strcmp(value, "0") == 0;
}

// Only a server on this machine can map our memory.
bool server_is_local(Display* display) {
  const char* name = DisplayString(display);
  return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// The visual's pixel format where the game can draw on it (32 bits a
// pixel, colour channels), else SDL_PIXELFORMAT_UNKNOWN.
uint32_t image_format(const XImage* image, const Visual* visual) {
  if (image->bits_per_pixel != 32) return SDL_PIXELFORMAT_UNKNOWN;
  return SDL_MasksToPixelFormatEnum(32, visual->red_mask, visual->green_mask, visual->blue_mask, 0);
}

// An image in a segment shared with the server, which has attached it.
// The segment is marked for removal as soon as the game has attached it
// itself, so that it goes with the last process that maps it however this
// one ends; the server can still attach a segment so marked.
bool make_shared_image(const XWindowAttributes& attributes, int width, int height) {
  Shared& s = shared;
  s.segment.shmid = -1;
  s.image = XShmCreateImage(window_display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                            nullptr, &s.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!s.image) return false;
  s.format = image_format(s.image, attributes.visual);
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * static_cast<size_t>(height);
  if (s.format != SDL_PIXELFORMAT_UNKNOWN) s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* memory = s.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(s.segment.shmid, nullptr, 0);
  if (s.segment.shmid >= 0) shmctl(s.segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  s.segment.shmaddr = s.image->data = static_cast<char*>(memory);
  s.segment.readOnly = False;
  // The server reports a segment it cannot attach as an error, which would
  // otherwise end the program.
  attach_failed = false;
  XErrorHandler before = XSetErrorHandler(note_attach_error);
  const bool attached = XShmAttach(window_display, &s.segment);
  XSync(window_display, False);
  XSetErrorHandler(before);
  if (!attached || attach_failed) {
    shmdt(memory);
    s.image->data = nullptr;
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  s.in_shared_memory = true;
  return true;
}

// An image in the game's own memory, which each present sends whole.
bool make_plain_image(const XWindowAttributes& attributes, int width, int height) {
  Shared& s = shared;
  s.image = XCreateImage(window_display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                         nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!s.image) return false;
  s.format = image_format(s.image, attributes.visual);
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * static_cast<size_t>(height);
  // XDestroyImage frees the pixels with the image.
  s.image->data = s.format == SDL_PIXELFORMAT_UNKNOWN ? nullptr : static_cast<char*>(std::calloc(bytes, 1));
  if (!s.image->data) {
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  s.in_shared_memory = false;
  return true;
}

// The window's image: shared with the server where it can share, else in
// the game's own memory.
bool make_image(int width, int height) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(window_display, window_id, &attributes) || !attributes.visual) return false;
  Shared& s = shared;
  s.image = nullptr;
  s.segment = XShmSegmentInfo{};
  const bool can_share = !s.not_shared && XShmQueryExtension(window_display) && server_is_local(window_display);
  if (!(can_share && make_shared_image(attributes, width, height))) {
    s.not_shared = true;
    if (!make_plain_image(attributes, width, height)) return false;
  }
  XGCValues values;
  values.graphics_exposures = False;
  s.context = XCreateGC(window_display, window_id, GCGraphicsExposures, &values);
  return true;
}

#endif

}  // namespace

int desktop_x11_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  window_display = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    window_display = info.info.x11.display;
    window_id = info.info.x11.window;
#if defined(VELMORA_XLIB)
    shared.failed = false;
    shared.not_shared = sharing_switched_off();
#endif
    return ConnectionNumber(window_display);
  }
#else
  (void)window;
#endif
  return -1;
}

int desktop_x11_events_queued() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  return window_display && XEventsQueued(window_display, QueuedAlready) > 0 ? 1 : 0;
#else
  return 0;
#endif
}

int desktop_x11_fill_black() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  if (!window_display) return 0;
  XWindowAttributes attributes;
  // Black is pixel 0 in a visual of colour channels (through the linear
  // ramp SDL gives a DirectColor one), as the game's own presents write it.
  if (!XGetWindowAttributes(window_display, window_id, &attributes) || !attributes.visual ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
    return 0;
  XSetWindowBackground(window_display, window_id, 0);
  return 1;
#else
  return 0;
#endif
}

int desktop_x11_share_pixels(int width, int height, X11Pixels* out) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  if (!window_display || shared.failed || width <= 0 || height <= 0) return 0;
  if (shared.image && (shared.image->width != width || shared.image->height != height)) desktop_x11_drop_pixels();
  if (!shared.image && !make_image(width, height)) {
    shared.failed = true;
    return 0;
  }
  out->pixels = shared.image->data;
  out->pitch = shared.image->bytes_per_line;
  out->width = width;
  out->height = height;
  out->format = shared.format;
  return 1;
#else
  (void)width;
  (void)height;
  (void)out;
  return 0;
#endif
}

void desktop_x11_send_pixels(int x, int y, int width, int height, int wait) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  if (!shared.image) return;
  const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (shared.in_shared_memory)
    XShmPutImage(window_display, window_id, shared.context, shared.image, x, y, x, y, w, h, False);
  else XPutImage(window_display, window_id, shared.context, shared.image, x, y, x, y, w, h);
  // Either call may read what the server sent meanwhile into the client's
  // queue, where the loop's wait looks before it sleeps.
  if (wait) XSync(window_display, False);
  else XFlush(window_display);
#else
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  (void)wait;
#endif
}

void desktop_x11_drop_pixels() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_XLIB)
  if (!shared.image) return;
  if (shared.in_shared_memory) XShmDetach(window_display, &shared.segment);
  XFreeGC(window_display, shared.context);
  // The server is done with the memory once it has seen the detach.
  XSync(window_display, False);
  if (shared.in_shared_memory) {
    shmdt(shared.segment.shmaddr);
    shared.image->data = nullptr;
  }
  XDestroyImage(shared.image);
  shared.image = nullptr;
#endif
}
