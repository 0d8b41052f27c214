// The constant-alpha blend behind surface_alpha_blend, by kernel: each
// channel becomes the nearest integer of (src * alpha + dst * (255 - alpha))
// / 255; byte 3 of each pixel is left alone.
#pragma once

#include <cstddef>
#include <cstdint>

struct AlphaBlendKernel {
  const char* name;
  int (*supported)();
  void (*blend)(uint8_t* dst, const uint8_t* src, int alpha, size_t pixels);
};

extern const AlphaBlendKernel alpha_blend_kernels[];
extern const int alpha_blend_kernel_count;
