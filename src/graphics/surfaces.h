// Surfaces, pixel buffers and presentation.
#pragma once

#include <cstdint>

#include "platform/platform.h"

typedef uint8_t* PixelBuffer;  // a block of pixel_block_bytes

extern DibHeader* dib_header;

extern Surface* screen_surface;
extern Surface* scene_surface;
extern Surface* saved_surface;
extern Surface* blend_surface;
extern Surface* staging_surface;
extern uint8_t* scene_pixels;
extern uint8_t* blend_pixels;
extern uint8_t* staging_pixels;

// The permanent pixel buffers, in allocation order.
extern PixelBuffer message_frame_picture;
extern PixelBuffer message_frame_mask;
extern PixelBuffer button_strip_0;
extern PixelBuffer button_strip_1;
extern PixelBuffer button_strip_2;
extern PixelBuffer button_strip_3;
extern PixelBuffer background_buffer;
extern PixelBuffer char1_picture;
extern PixelBuffer char1_mask;
extern PixelBuffer char2_picture;
extern PixelBuffer char2_mask;
extern PixelBuffer previous_scene;

constexpr int permanent_buffer_count = 12;
extern PixelBuffer* const permanent_buffers[permanent_buffer_count];

void create_dib_header();
void release_dib_header();
void create_surfaces();
PixelBuffer alloc_pixel_buffer();
void free_pixel_buffer(PixelBuffer buffer);
void alloc_permanent_buffers();
void free_permanent_buffers();
void copy_pixel_buffer(uint8_t* destination, const uint8_t* source);
// Full-area source copy of one surface onto another; 1 when a pixel of the
// destination changed.
int copy_surface(Surface* destination, const Surface* source);
// Shows screen_surface in the window, then lets window_overlay draw what
// lies over the window alone.
void present_screen();
extern void (*window_overlay)();

// Byte offset of screen pixel (x, y) in a bottom-up buffer.
inline constexpr int pixel_offset(int x, int y) { return ((599 - y) * 800 + x) * 4; }
