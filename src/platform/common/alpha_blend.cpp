// Constant-alpha blending: a portable kernel and an AVX2 one.
#include "platform/common/alpha_blend.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/platform.h"

namespace {

// Blends one surface over another with a single alpha for the whole image. surface_alpha_blend
// walks the kernel table on its first call, keeps the last entry whose check passes and uses that
// kernel from then on. The kernels must give identical bytes, so both round with the same multiply
// and shift, and the vector one hands its leftover pixels to the scalar one.
int always() { return 1; }

// Nearest integer of n / 255 for n up to 65,025: n / 255 is never exactly
// half way, so this is floor((n + 127) / 255), and (m * 32897) >> 23 is
// floor(m / 255) for every m below 2^16.
inline uint8_t nearest(uint32_t n) { return static_cast<uint8_t>(((n + 127) * 32897u) >> 23); }

void blend_scalar(uint8_t* dst, const uint8_t* src, int alpha, size_t pixels) {
  const uint32_t a = static_cast<uint32_t>(alpha), b = 255u - a;
  for (size_t i = 0; i < pixels * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) dst[c] = nearest(src[c] * a + dst[c] * b);
}

#if defined(__x86_64__)
int has_avx2() { return __builtin_cpu_supports("avx2") ? 1 : 0; }

__attribute__((target("avx2"))) inline __m256i nearest16(__m256i s, __m256i d, __m256i a, __m256i b) {
  // The largest sum, 255 * 255 + 127 = 65,152, still fits an unsigned 16-bit lane; the high-half
  // multiply shifts by 16 and the 7 below completes the 23.
  const __m256i n =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, b)), _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(32897))), 7);
}

__attribute__((target("avx2"))) void blend_avx2(uint8_t* dst, const uint8_t* src, int alpha, size_t pixels) {
  const __m256i a = _mm256_set1_epi16(static_cast<short>(alpha)),
                b = _mm256_set1_epi16(static_cast<short>(255 - alpha));
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
    const __m256i lo = nearest16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(s)),
                                 _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)), a, b);
    const __m256i hi = nearest16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(s, 1)),
                                 _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)), a, b);
    // Packing works within 128-bit halves and leaves the pixels as 0 1 4 5 2 3 6 7; 0xD8 swaps the
    // middle two quarters back into order.
    const __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_blendv_epi8(r, d, spare));
  }
  // The last 0 to 7 pixels: of 13, eight go through the loop and five here.
  blend_scalar(dst + i * 4, src + i * 4, alpha, pixels - i);
}
#endif

}  // namespace

// Order matters: a later supported entry wins, so a faster kernel belongs further down.
const AlphaBlendKernel alpha_blend_kernels[] = {
    {"scalar", always, blend_scalar},
#if defined(__x86_64__)
    {"avx2", has_avx2, blend_avx2},
#endif
};
const int alpha_blend_kernel_count = sizeof alpha_blend_kernels / sizeof alpha_blend_kernels[0];

void surface_alpha_blend(Surface* dst, const Surface* src, int alpha) {
  if (!dst || !src) return;
  static const AlphaBlendKernel* kernel = [] {
    const AlphaBlendKernel* best = &alpha_blend_kernels[0];
    for (int k = 0; k < alpha_blend_kernel_count; ++k)
      if (alpha_blend_kernels[k].supported()) best = &alpha_blend_kernels[k];
    return best;
  }();
  // The mask keeps alpha in 0..255, so 255 - alpha cannot wrap; 256 becomes 0.
  kernel->blend(dst->pixels, src->pixels, alpha & 0xFF, pixel_bytes / 4);
  surface_touch(dst);
}
