// The portable blend kernels and the choice of kernel.
#include "graphics/blend.h"

void blend_masked_scalar(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) out[c] = blend_channel(blend_mask_weight(mask[c], low, high), top[c], out[c]);
}

void blend_constant_scalar(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) out[c] = blend_channel(weight, top[c], bottom[c]);
}

void blend_flat_scalar(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (int c = 0; c < 3; ++c) out[i + c] = blend_channel(weight, colour[c], out[i + c]);
}

namespace {

int always() { return 1; }

// Both factors computed once, with the same operations as the formula.
constexpr std::array<double, 256> factors(bool complement) {
  std::array<double, 256> f{};
  for (int w = 0; w < 256; ++w) f[w] = complement ? 1.0 - w / 255.0 : w / 255.0;
  return f;
}

}  // namespace

const std::array<double, 256> blend_factor = factors(false);
const std::array<double, 256> blend_complement = factors(true);

const UndershootSets& undershoot_sets(int w) {
  static UndershootSets sets[256];
  static bool ready[256];
  if (!ready[w]) {
    UndershootSets& s = sets[w];
    for (int t = 0; t < 256; ++t)
      for (int b = 0; b < 256; ++b) {
        const int n = t * w + b * (255 - w);
        if (n % 255 != 0 || blend_reference(w, t, b) == n / 255) continue;
        s.top[t >> 3] = static_cast<uint8_t>(s.top[t >> 3] | 1 << (t & 7));
        s.bottom[b >> 3] = static_cast<uint8_t>(s.bottom[b >> 3] | 1 << (b & 7));
      }
    ready[w] = true;
  }
  return sets[w];
}

// Defined with their kernels.
int avx2_supported();
int avx512_supported();
void blend_masked_avx2(uint8_t*, const uint8_t*, const uint8_t*, size_t, int, int);
void blend_constant_avx2(uint8_t*, const uint8_t*, const uint8_t*, int, size_t);
void blend_flat_avx2(uint8_t*, const uint8_t*, int, size_t);
void blend_masked_avx512(uint8_t*, const uint8_t*, const uint8_t*, size_t, int, int);
void blend_constant_avx512(uint8_t*, const uint8_t*, const uint8_t*, int, size_t);
void blend_flat_avx512(uint8_t*, const uint8_t*, int, size_t);

const BlendKernel blend_kernels[] = {
    {"scalar", always, blend_masked_scalar, blend_constant_scalar, blend_flat_scalar},
    {"avx2", avx2_supported, blend_masked_avx2, blend_constant_avx2, blend_flat_avx2},
    {"avx512bw", avx512_supported, blend_masked_avx512, blend_constant_avx512, blend_flat_avx512},
};
const int blend_kernel_count = sizeof blend_kernels / sizeof blend_kernels[0];

const BlendKernel& blend_kernel() {
  static const BlendKernel* chosen = [] {
    const BlendKernel* best = &blend_kernels[0];
    for (const BlendKernel& k : blend_kernels)
      if (k.supported()) best = &k;
    return best;
  }();
  return *chosen;
}
