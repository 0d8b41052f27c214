// Picture decoding on SDL2_image: BMP, JPEG, GIF, PNG and icons, recognised
// from their bytes. Only the colour channels are kept; alpha and transparent
// colours are ignored, as a plain block copy of the decoded bitmap would.
#include <SDL.h>
#include <SDL_image.h>
#include <malloc.h>

#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/common/threads.h"
#include "platform/platform.h"

namespace {

// A damaged entry may claim any size in its header. While a picture is
// decoded, no single block above decode_block_limit is handed out, so such an
// entry fails to decode instead of taking gigabytes. A decoded picture may
// take 64 MB (4096 x 4096 at 32 bits): SDL asks for its pixel blocks with one
// SIMD alignment and a pointer more than their size rounded up to that
// alignment, so the limit is 64 MB and that much; a block one pixel larger
// rounds up past it. The limit holds for the thread that decodes: blocks
// that other threads ask for meanwhile are theirs.
constexpr size_t decoded_picture_limit = 64u << 20;
size_t decode_block_limit = decoded_picture_limit;
thread_local bool decoding;
SDL_malloc_func sdl_malloc;
SDL_calloc_func sdl_calloc;
SDL_realloc_func sdl_realloc;
SDL_free_func sdl_free;

void* limited_malloc(size_t n) { return decoding && n > decode_block_limit ? nullptr : sdl_malloc(n); }
void* limited_calloc(size_t count, size_t n) {
  return decoding && n != 0 && count > decode_block_limit / n ? nullptr : sdl_calloc(count, n);
}
void* limited_realloc(void* p, size_t n) { return decoding && n > decode_block_limit ? nullptr : sdl_realloc(p, n); }

void limit_decode_blocks() {
  static bool done = false;
  if (done) return;
  done = true;
  // A decoded picture's blocks (1.4 MB for 800x600 at 24 bits) are mapped
  // and given back when freed, whatever their size: otherwise the allocator
  // raises its threshold after the first and keeps each decoding thread's
  // block in that thread's arena for the rest of the run.
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  decode_block_limit = decoded_picture_limit + SDL_SIMDGetAlignment() + sizeof(void*);
  // Wraps SDL's own allocator, so blocks allocated before stay compatible.
  SDL_GetOriginalMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
  SDL_SetMemoryFunctions(limited_malloc, limited_calloc, limited_realloc, sdl_free);
}

uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// SDL2_image hands libpng short reads as if they had succeeded, so a chunk
// that claims more bytes than the file holds makes libpng check the CRC of
// gigabytes that are not there. A PNG is decoded only when its chunks lie
// within the bytes, up to its IEND.
bool png_chunks_fit(const uint8_t* data, size_t size) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, signature, 8) != 0) return true;  // not a PNG
  size_t p = 8;
  while (p + 12 <= size) {
    const uint32_t length = big_endian(data + p);
    if (length > size - p - 12) return false;
    if (std::memcmp(data + p + 4, "IEND", 4) == 0) return true;
    p += 12 + length;
  }
  return false;
}

using Loader = SDL_Surface* (*)(SDL_RWops*);

bool starts_with(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

// The formats whose SDL2_image loaders keep all their state in the call, so
// that several may decode at once.
bool decodes_alongside(const uint8_t* data, size_t size) {
  return starts_with(data, size, "BM", 2) || starts_with(data, size, "\xFF\xD8\xFF", 3) ||
         starts_with(data, size, "\x89PNG\r\n\x1A\n", 8);
}

// The loader of the one format the first bytes name, or none. IMG_Load_RW
// would try every decoder SDL2_image was built with (TIFF, WebP, SVG, XPM,
// PCX and more); a game folder reaches only these five.
Loader loader_for(const uint8_t* data, size_t size) {
  if (starts_with(data, size, "BM", 2)) return IMG_LoadBMP_RW;
  if (starts_with(data, size, "\xFF\xD8\xFF", 3)) return IMG_LoadJPG_RW;
  if (starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6)) return IMG_LoadGIF_RW;
  if (starts_with(data, size, "\x89PNG\r\n\x1A\n", 8)) return IMG_LoadPNG_RW;
  if (starts_with(data, size, "\0\0\1\0", 4)) return IMG_LoadICO_RW;
  return nullptr;
}

// A format of 3 or 4 bytes a pixel whose colour channels are whole bytes
// (as stored on a little-endian machine): its pixels need no conversion.
bool readable_directly(const SDL_PixelFormat* f) {
  if (f->palette || (f->BytesPerPixel != 3 && f->BytesPerPixel != 4)) return false;
  auto whole_byte = [](uint32_t mask, uint8_t shift) { return shift % 8 == 0 && mask == 0xFFu << shift; };
  return whole_byte(f->Rmask, f->Rshift) && whole_byte(f->Gmask, f->Gshift) && whole_byte(f->Bmask, f->Bshift);
}

SDL_Surface* decode(const uint8_t* data, size_t size) {
  const Loader load = loader_for(data, size);
  if (!load || !png_chunks_fit(data, size)) return nullptr;
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!stream) return nullptr;
  SDL_Surface* decoded = load(stream);
  SDL_RWclose(stream);
  if (!decoded) return nullptr;
  if (readable_directly(decoded->format)) return decoded;
  SDL_SetColorKey(decoded, SDL_FALSE, 0);
  SDL_SetSurfaceBlendMode(decoded, SDL_BLENDMODE_NONE);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_XRGB8888, 0);
  SDL_FreeSurface(decoded);
  return rgb;
}

// The picture's pixels, `w` of one row, into a bottom-up row as blue, green,
// red and a zero spare byte: what a plain conversion to XRGB8888 gives
// (colour key and alpha ignored), read straight from a format whose
// channels are whole bytes.
void copy_row(uint8_t* to, const uint8_t* from, int w, const SDL_PixelFormat* f) {
  if (f->BytesPerPixel == 4 && f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0) {
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, from + x * 4, 4);
      v &= 0x00FFFFFFu;
      std::memcpy(to + x * 4, &v, 4);
    }
    return;
  }
  const int step = f->BytesPerPixel, r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = from + x * step;
    to[x * 4 + 0] = p[b];
    to[x * 4 + 1] = p[g];
    to[x * 4 + 2] = p[r];
    to[x * 4 + 3] = 0;
  }
}

}  // namespace

int plat_decode_picture(const uint8_t* data, size_t size, Surface* dst) {
  if (!data || !dst || size == 0 || size > 0x7FFFFFFF) return 0;
  limit_decode_blocks();
  decoding = true;
  SDL_Surface* rgb = decode(data, size);
  decoding = false;
  if (!rgb) return 0;
  if (SDL_MUSTLOCK(rgb)) SDL_LockSurface(rgb);
  const int w = rgb->w < screen_width ? rgb->w : screen_width;
  const int h = rgb->h < screen_height ? rgb->h : screen_height;
  constexpr size_t row_bytes = static_cast<size_t>(screen_width) * 4;
  // Each row is made aside and copied with plat_copy_pixels, so that black
  // is written only where the block is not black already and a fresh block
  // takes no memory for it: what the picture does not cover (the rows below
  // it, at the start of the bottom-up buffer, and the right of its rows)
  // and its own black.
  uint8_t line[row_bytes];
  std::memset(line, 0, row_bytes);
  for (int y = screen_height - 1; y >= h; --y)
    plat_copy_pixels(dst->pixels + static_cast<size_t>(screen_height - 1 - y) * row_bytes, line, row_bytes);
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    copy_row(line, from, w, rgb->format);
    plat_copy_pixels(dst->pixels + static_cast<size_t>(screen_height - 1 - y) * row_bytes, line, row_bytes);
  }
  if (SDL_MUSTLOCK(rgb)) SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  surface_touch(dst);
  return 1;
}

namespace {

// The threads of the batch under way; never destroyed, so that an exit
// while one runs does not end the process through a joinable thread.
std::vector<std::thread>* const decoders = new std::vector<std::thread>;

}  // namespace

void plat_start_decoding_pictures(int count, const uint8_t* const* data, const size_t* sizes, Surface* const* dst,
                                  int* decoded) {
  plat_finish_decoding_pictures();
  limit_decode_blocks();
  // The loaders note once that their library is ready; noted here first,
  // the threads find it so.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  for (int i = 0; i < count; ++i) {
    decoded[i] = 0;
    if (threads_available && data[i] && decodes_alongside(data[i], sizes[i])) {
      try {
        decoders->emplace_back([bytes = data[i], size = sizes[i], to = dst[i], result = &decoded[i]] {
          *result = plat_decode_picture(bytes, size, to);
          SDL_TLSCleanup();  // SDL's error text of this thread
        });
        continue;
      } catch (const std::system_error&) {
        // no thread to be had: decoded here
      }
    }
    decoded[i] = plat_decode_picture(data[i], sizes[i], dst[i]);
  }
}

void plat_finish_decoding_pictures() {
  for (std::thread& t : *decoders) t.join();
  decoders->clear();
}
