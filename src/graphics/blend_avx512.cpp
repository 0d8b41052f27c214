// AVX-512BW blend kernels: 16 pixels a step, 16-bit integer lanes.
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX512 __attribute__((target("avx512f,avx512bw")))

int avx512_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 1 : 0;
}

namespace {

constexpr uint64_t spare_bytes = 0x8888888888888888ull;

// Quotients of 32 channels, in byte order; *whole marks those without
// remainder.
AVX512 inline __m256i quotient32(__m256i t8, __m256i b8, __m256i w8, __mmask32* whole) {
  const __m512i k255 = _mm512_set1_epi16(255);
  const __m512i t = _mm512_cvtepu8_epi16(t8), b = _mm512_cvtepu8_epi16(b8), w = _mm512_cvtepu8_epi16(w8);
  const __m512i n = _mm512_add_epi16(_mm512_mullo_epi16(t, w), _mm512_mullo_epi16(b, _mm512_sub_epi16(k255, w)));
  const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(n, _mm512_set1_epi16(static_cast<short>(32897))), 7);
  *whole = _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(q, k255), n);
  return _mm512_cvtepi16_epi8(q);
}

AVX512 inline void blend64(uint8_t* out, __m512i t, __m512i b, __m512i w, __m512i old) {
  __mmask32 whole_lo, whole_hi;
  const __m256i lo = quotient32(_mm512_castsi512_si256(t), _mm512_castsi512_si256(b), _mm512_castsi512_si256(w),
                                &whole_lo);
  const __m256i hi = quotient32(_mm512_extracti64x4_epi64(t, 1), _mm512_extracti64x4_epi64(b, 1),
                                _mm512_extracti64x4_epi64(w, 1), &whole_hi);
  const __m512i r = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
  _mm512_storeu_si512(out, _mm512_mask_blend_epi8(spare_bytes, r, old));
  const __mmask64 edge = _mm512_cmpeq_epi8_mask(w, _mm512_setzero_si512()) |
                         _mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(-1));
  uint64_t special = (static_cast<uint64_t>(whole_hi) << 32 | whole_lo) & ~static_cast<uint64_t>(edge) & ~spare_bytes;
  if (!special) return;
  alignas(64) uint8_t tb[64], bb[64], wb[64];
  _mm512_store_si512(tb, t);
  _mm512_store_si512(bb, b);
  _mm512_store_si512(wb, w);
  for (; special; special &= special - 1) {
    const int i = __builtin_ctzll(special);
    out[i] = blend_reference(wb[i], tb[i], bb[i]);
  }
}

}  // namespace

AVX512 void blend_masked_avx512(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low,
                                int high) {
  const __m512i lowv = _mm512_set1_epi8(static_cast<char>(low)), highv = _mm512_set1_epi8(static_cast<char>(high));
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m512i t = _mm512_loadu_si512(top + i * 4);
    const __m512i b = _mm512_loadu_si512(out + i * 4);
    __m512i w = _mm512_loadu_si512(mask + i * 4);
    w = _mm512_mask_mov_epi8(w, _mm512_cmple_epu8_mask(w, lowv), _mm512_setzero_si512());
    w = _mm512_mask_mov_epi8(w, _mm512_cmpge_epu8_mask(w, highv), _mm512_set1_epi8(-1));
    blend64(out + i * 4, t, b, w, b);
  }
  blend_masked_scalar(out + i * 4, top + i * 4, mask + i * 4, pixels - i, low, high);
}

AVX512 void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight,
                                  size_t pixels) {
  const __m512i w = _mm512_set1_epi8(static_cast<char>(weight));
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    blend64(out + i * 4, _mm512_loadu_si512(top + i * 4), _mm512_loadu_si512(bottom + i * 4), w,
            _mm512_loadu_si512(out + i * 4));
  blend_constant_scalar(out + i * 4, top + i * 4, bottom + i * 4, weight, pixels - i);
}
