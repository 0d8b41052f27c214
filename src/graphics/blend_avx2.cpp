// AVX2 blend kernels: 8 pixels a step, 16-bit integer lanes.
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX2 __attribute__((target("avx2")))

int avx2_supported() { return __builtin_cpu_supports("avx2") ? 1 : 0; }

namespace {

// Quotients of 16 channels; *whole marks those where it has no remainder.
AVX2 inline __m256i quotient16(__m256i t, __m256i b, __m256i w, __m256i* whole) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i n = _mm256_add_epi16(_mm256_mullo_epi16(t, w), _mm256_mullo_epi16(b, _mm256_sub_epi16(k255, w)));
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(32897))), 7);
  *whole = _mm256_cmpeq_epi16(_mm256_mullo_epi16(q, k255), n);
  return q;
}

AVX2 inline __m256i widen_low(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)); }
AVX2 inline __m256i widen_high(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)); }
AVX2 inline __m256i narrow(__m256i lo, __m256i hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }

// Blends 32 bytes; returns the bit mask of the bytes whose formula result
// must still be evaluated (whole quotients of weights other than 0 and 255).
AVX2 inline __m256i blend32(__m256i t, __m256i b, __m256i w, uint32_t* special) {
  __m256i whole_lo, whole_hi;
  const __m256i lo = quotient16(widen_low(t), widen_low(b), widen_low(w), &whole_lo);
  const __m256i hi = quotient16(widen_high(t), widen_high(b), widen_high(w), &whole_hi);
  const __m256i whole = _mm256_permute4x64_epi64(_mm256_packs_epi16(whole_lo, whole_hi), 0xD8);
  const __m256i edge = _mm256_or_si256(_mm256_cmpeq_epi8(w, _mm256_setzero_si256()),
                                       _mm256_cmpeq_epi8(w, _mm256_set1_epi8(-1)));
  *special = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(edge, whole))) & 0x77777777u;
  return narrow(lo, hi);
}

AVX2 inline void finish(uint8_t* out, __m256i result, __m256i old, uint32_t special, __m256i t, __m256i b,
                        __m256i w) {
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(result, old, spare));
  if (!special) return;
  alignas(32) uint8_t tb[32], bb[32], wb[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(tb), t);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bb), b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(wb), w);
  for (; special; special &= special - 1) {
    const int i = __builtin_ctz(special);
    out[i] = blend_reference(wb[i], tb[i], bb[i]);
  }
}

}  // namespace

AVX2 void blend_masked_avx2(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low,
                            int high) {
  const __m256i lowv = _mm256_set1_epi8(static_cast<char>(low)), highv = _mm256_set1_epi8(static_cast<char>(high));
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i * 4));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i * 4));
    __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i * 4));
    const __m256i at_most_low = _mm256_cmpeq_epi8(_mm256_min_epu8(w, lowv), w);
    const __m256i at_least_high = _mm256_cmpeq_epi8(_mm256_max_epu8(w, highv), w);
    w = _mm256_or_si256(_mm256_andnot_si256(at_most_low, w), at_least_high);
    uint32_t special;
    const __m256i r = blend32(t, b, w, &special);
    finish(out + i * 4, r, b, special, t, b, w);
  }
  blend_masked_scalar(out + i * 4, top + i * 4, mask + i * 4, pixels - i, low, high);
}

AVX2 void blend_constant_avx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  const __m256i w = _mm256_set1_epi8(static_cast<char>(weight));
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i * 4));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i * 4));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i * 4));
    uint32_t special;
    const __m256i r = blend32(t, b, w, &special);
    finish(out + i * 4, r, old, special, t, b, w);
  }
  blend_constant_scalar(out + i * 4, top + i * 4, bottom + i * 4, weight, pixels - i);
}
