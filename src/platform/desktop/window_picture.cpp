// What the window shows, for the desktop and the browser alike: the part of
// it to send at a present, and the screenshot of the picture.
#include <cstring>
#include <ctime>
#include <string>

#include "platform/common/player_files.h"
#include "platform/desktop/desktop.h"
#include "platform/platform.h"

Rect desktop_take_changes(Surface* s) {
  Rect r = {s->changed_left, s->changed_top, s->changed_right, s->changed_bottom};
  if (r.right <= r.left || r.bottom <= r.top) r = Rect{0, 0, screen_width, screen_height};
  s->changed_left = s->changed_top = s->changed_right = s->changed_bottom = 0;
  return r;
}

int plat_save_screenshot(const Surface* picture, char* name, size_t size) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  return write_screenshot(picture->pixels, stamp, name, size);
}
