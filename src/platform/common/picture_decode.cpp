// Picture decoding on SDL2_image: BMP, JPEG, GIF, PNG and icons, recognised
// from their bytes. Only the colour channels are kept; alpha and transparent
// colours are ignored, as a plain block copy of the decoded bitmap would.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/platform.h"

int plat_decode_picture(const uint8_t* data, size_t size, Surface* dst) {
  if (!data || !dst || size == 0 || size > 0x7FFFFFFF) return 0;
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!stream) return 0;
  SDL_Surface* decoded = IMG_Load_RW(stream, 1);
  if (!decoded) return 0;
  SDL_SetColorKey(decoded, SDL_FALSE, 0);
  SDL_SetSurfaceBlendMode(decoded, SDL_BLENDMODE_NONE);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_XRGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!rgb) return 0;
  if (SDL_MUSTLOCK(rgb)) SDL_LockSurface(rgb);
  std::memset(dst->pixels, 0, pixel_bytes);
  const int w = rgb->w < screen_width ? rgb->w : screen_width;
  const int h = rgb->h < screen_height ? rgb->h : screen_height;
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    uint8_t* to = dst->pixels + static_cast<size_t>(screen_height - 1 - y) * screen_width * 4;
    for (int x = 0; x < w; ++x) {
      // XRGB8888 in memory on a little-endian machine: blue, green, red, spare.
      uint32_t v;
      std::memcpy(&v, from + x * 4, 4);
      to[x * 4 + 0] = static_cast<uint8_t>(v);
      to[x * 4 + 1] = static_cast<uint8_t>(v >> 8);
      to[x * 4 + 2] = static_cast<uint8_t>(v >> 16);
      to[x * 4 + 3] = 0;
    }
  }
  if (SDL_MUSTLOCK(rgb)) SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  surface_touch(dst);
  return 1;
}
