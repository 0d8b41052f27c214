// The window's icon: the program's icon at 32x32 in an SDL surface.
#include <cstring>
#include <vector>

#include "platform/common/icon_pixels.h"
#include "platform/desktop/desktop.h"

SDL_Surface* desktop_create_icon() {
  constexpr int size = 32;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return nullptr;
  std::vector<uint8_t> rgba(size * size * 4);
  draw_program_icon(size, rgba.data());
  for (int y = 0; y < size; ++y)
    std::memcpy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch, &rgba[y * size * 4], size * 4);
  return icon;
}
