// The portable blend kernels and the choice of kernel.
#include "graphics/blend.h"

#include <algorithm>
#include <numeric>

void blend_masked_scalar(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) out[c] = blend_channel(blend_mask_weight(mask[c], low, high), top[c], out[c]);
}

// With one weight the formula itself, its two factors looked up once, in a
// loop the compiler can vectorise: quicker than the quotient and its test.
// The sum lies within 0-255.x, so a 32-bit truncation equals the 64-bit one.
void blend_constant_scalar(uint8_t* __restrict out, const uint8_t* __restrict top, const uint8_t* __restrict bottom,
                           int weight, size_t pixels) {
  const double a = blend_factor[weight], inverse = blend_complement[weight];
  for (size_t i = 0; i < pixels * 4; ++i)
    out[i] = static_cast<uint8_t>(static_cast<int32_t>(top[i] * a + bottom[i] * inverse));
  for (size_t i = 3; i < pixels * 4; i += 4) out[i] = bottom[i];
}

void blend_flat_scalar(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (int c = 0; c < 3; ++c) out[i + c] = blend_channel(weight, colour[c], out[i + c]);
}

void blend_menu_scalar(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels) {
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) {
      const int m = mask[c];
      if (m <= 3) target[c] = menu_darkened(scene[c]);
      else if (m < 252) target[c] = blend_channel(m, target[c], scene[c]);
    }
}

// One band at a time, each target in turn, so that the band's mask and
// scene are read from memory once.
void blend_menu_pictures_scalar(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                                size_t pixels) {
  for (size_t at = 0; at < pixels; at += menu_band_pixels) {
    const size_t n = std::min(menu_band_pixels, pixels - at);
    for (int k = 0; k < count; ++k) blend_menu_scalar(targets[k] + at * 4, mask + at * 4, scene + at * 4, n);
  }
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

namespace {

// Adds v to a nibble set; values are grouped by their high nibble, eight
// groups at most.
void add_member(NibbleSet& s, int v) {
  const int high = v >> 4;
  uint8_t bit = s.high[high];
  if (!bit) {
    int used = 0;
    for (uint8_t h : s.high) used += h != 0;
    bit = static_cast<uint8_t>(1 << (used % 8));
    s.high[high] = bit;
  }
  s.low[v & 15] = static_cast<uint8_t>(s.low[v & 15] | bit);
}

}  // namespace

namespace {

struct UndershootTables {
  BlendCandidates candidates[256];
  uint8_t bits[256][8192];
};

const UndershootTables& undershoot_tables() {
  static const auto* tables = [] {
    auto* u = new UndershootTables();
    // A quotient is whole only where (top - bottom) * w is a multiple of
    // 255, that is where bottom = top modulo 255 / gcd(w, 255); weights 0 and
    // 255 are exact everywhere.
    for (int w = 1; w < 255; ++w) {
      const int step = 255 / std::gcd(w, 255);
      for (int top = 0; top < 256; ++top)
        for (int bottom = top % step; bottom < 256; bottom += step) {
          const int n = top * w + bottom * (255 - w);
          if (n % 255 != 0 || blend_reference(w, top, bottom) == n / 255) continue;
          add_member(u->candidates[w].top, top);
          add_member(u->candidates[w].bottom, bottom);
          const int pair = top * 256 + bottom;
          u->bits[w][pair >> 3] = static_cast<uint8_t>(u->bits[w][pair >> 3] | 1 << (pair & 7));
        }
    }
    return u;
  }();
  return *tables;
}

}  // namespace

const BlendCandidates& blend_candidates(int w) { return undershoot_tables().candidates[w]; }
const uint8_t* blend_undershoot_bits(int w) { return undershoot_tables().bits[w]; }

const BlendKernel blend_kernels[] = {
    {"scalar", always, blend_masked_scalar, blend_constant_scalar, blend_flat_scalar, blend_menu_scalar,
     blend_menu_pictures_scalar},
#if defined(__x86_64__)
    {"avx2", avx2_supported, blend_masked_avx2, blend_constant_avx2, blend_flat_avx2, blend_menu_avx2,
     blend_menu_pictures_avx2},
    {"avx512bw", avx512_supported, blend_masked_avx512, blend_constant_avx512, blend_flat_avx512, blend_menu_avx512,
     blend_menu_pictures_avx512},
#endif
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

void blend_menu_pictures(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                         size_t pixels) {
  blend_kernel().menu_pictures(targets, count, mask, scene, pixels);
}
