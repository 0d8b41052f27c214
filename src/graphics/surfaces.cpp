// The five surfaces, the permanent pixel buffers and presentation.
#include "graphics/surfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/state.h"
#include "graphics/archive.h"

// Owns the surfaces and full-screen pixel blocks that the rest of the graphics code draws into,
// and copies the finished screen to the window. The surfaces must be created before the raw pixel
// pointers are used, and the permanent blocks allocated before pictures load into them. Allocation
// also registers the load-only blocks with the picture cache, and freeing undoes that first.
DibHeader* dib_header;

Surface* screen_surface;
Surface* scene_surface;
Surface* saved_surface;
Surface* blend_surface;
Surface* staging_surface;
uint8_t* scene_pixels;
uint8_t* blend_pixels;
uint8_t* staging_pixels;

PixelBuffer message_frame_picture;
PixelBuffer message_frame_mask;
PixelBuffer button_strip_0;
PixelBuffer button_strip_1;
PixelBuffer button_strip_2;
PixelBuffer button_strip_3;
PixelBuffer background_buffer;
PixelBuffer char1_picture;
PixelBuffer char1_mask;
PixelBuffer char2_picture;
PixelBuffer char2_mask;
PixelBuffer previous_scene;

PixelBuffer* const permanent_buffers[permanent_buffer_count] = {
    &message_frame_picture, &message_frame_mask, &button_strip_0, &button_strip_1, &button_strip_2, &button_strip_3,
    &background_buffer,     &char1_picture,      &char1_mask,     &char2_picture,  &char2_mask,     &previous_scene,
};

void create_dib_header() {
  dib_header = static_cast<DibHeader*>(std::calloc(1, sizeof(DibHeader)));
  dib_header->header_size = 40;
  dib_header->width = 800;
  dib_header->height = 600;
  dib_header->planes = 1;
  dib_header->bit_count = 32;
}

void release_dib_header() {
  std::free(dib_header);
  dib_header = nullptr;
}

void create_surfaces() {
  screen_surface = surface_create();
  scene_surface = surface_create();
  blend_surface = surface_create();
  saved_surface = surface_create();
  staging_surface = surface_create();
  scene_pixels = scene_surface->pixels;
  blend_pixels = blend_surface->pixels;
  staging_pixels = staging_surface->pixels;
}

PixelBuffer alloc_pixel_buffer() { return plat_alloc_pixel_block(); }

void free_pixel_buffer(PixelBuffer buffer) { plat_free_pixel_block(buffer); }

namespace {

// The buffers that only picture loads write, which hold their pictures for
// the pictures kept.
uint8_t* holding_buffers[11];

}  // namespace

void alloc_permanent_buffers() {
  for (PixelBuffer* buffer : permanent_buffers) *buffer = alloc_pixel_buffer();
  // Copies the pointers, so it must follow the allocation loop. previous_scene is left out because
  // CG_COPY writes the scene into it, which would overwrite a held picture unnoticed.
  const PixelBuffer holding[] = {
      message_frame_picture, message_frame_mask, button_strip_0, button_strip_1, button_strip_2, button_strip_3,
      background_buffer,     char1_picture,      char1_mask,     char2_picture,  char2_mask};
  static_assert(std::size(holding) == std::size(holding_buffers));
  std::copy(std::begin(holding), std::end(holding), holding_buffers);
  // The cache keeps this array's address, not a copy, so the array has to outlive the call.
  hold_pictures_in(holding_buffers, static_cast<int>(std::size(holding_buffers)));
}

void free_permanent_buffers() {
  // Held pictures point straight into these buffers; a later restore would read freed memory if
  // their entries stayed.
  forget_kept_pictures(-1);
  hold_pictures_in(nullptr, 0);
  for (PixelBuffer* buffer : permanent_buffers) {
    free_pixel_buffer(*buffer);
    *buffer = nullptr;
  }
}

void copy_pixel_buffer(uint8_t* destination, const uint8_t* source) {
  plat_copy_pixels(destination, source, pixel_bytes);
}

int copy_surface(Surface* destination, const Surface* source) {
  return surface_blit(destination, 0, 0, screen_width, screen_height, source, 0, 0);
}

void (*window_overlay)();

void present_screen() {
  // Without a window the overlay is skipped too.
  if (!window_dc) return;
  copy_surface(window_dc, screen_surface);
  if (window_overlay) window_overlay();
}
