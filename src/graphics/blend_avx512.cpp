// AVX-512BW blend kernels: 16 pixels a step, 16-bit integer lanes.
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

int avx512_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vl")
             ? 1
             : 0;
}

namespace {

constexpr uint64_t colour_bytes = 0x7777777777777777ull;  // bytes 0-2 of each pixel
constexpr uint64_t spare_bytes = ~colour_bytes;

// Quotients of 32 channels; *whole marks those without remainder.
AVX512 inline __m512i quotient32(__m512i t, __m512i b, __m512i w, __m512i* whole) {
  const __m512i k255 = _mm512_set1_epi16(255);
  const __m512i n = _mm512_add_epi16(_mm512_mullo_epi16(t, w), _mm512_mullo_epi16(b, _mm512_sub_epi16(k255, w)));
  const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(n, _mm512_set1_epi16(static_cast<short>(32897))), 7);
  *whole = _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(q, k255), n));
  return q;
}

// Blends 64 bytes into out, byte 3 of each pixel taken from old; as the
// AVX2 kernel does, with the formula for whole quotients.
AVX512 inline void blend64(uint8_t* out, __m512i t, __m512i b, __m512i w, __m512i old) {
  const __m512i zero = _mm512_setzero_si512();
  const __mmask64 opaque = _mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(-1));
  const uint64_t edges = (_mm512_cmpeq_epi8_mask(w, zero) | opaque) & colour_bytes;
  if (edges == colour_bytes) {
    _mm512_storeu_si512(out, _mm512_mask_blend_epi8(spare_bytes, _mm512_mask_blend_epi8(opaque, b, t), old));
    return;
  }
  __m512i whole_lo, whole_hi;
  const __m512i lo = quotient32(_mm512_unpacklo_epi8(t, zero), _mm512_unpacklo_epi8(b, zero),
                                _mm512_unpacklo_epi8(w, zero), &whole_lo);
  const __m512i hi = quotient32(_mm512_unpackhi_epi8(t, zero), _mm512_unpackhi_epi8(b, zero),
                                _mm512_unpackhi_epi8(w, zero), &whole_hi);
  // unpack and pack both work within 128-bit lanes, so bytes come back in order.
  _mm512_storeu_si512(out, _mm512_mask_blend_epi8(spare_bytes, _mm512_packus_epi16(lo, hi), old));
  uint64_t special = _mm512_movepi8_mask(_mm512_packs_epi16(whole_lo, whole_hi)) & ~edges & colour_bytes;
  if (!special) return;
  alignas(64) uint8_t tb[64], bb[64], wb[64];
  _mm512_store_si512(tb, t);
  _mm512_store_si512(bb, b);
  _mm512_store_si512(wb, w);
  blend_fix_bytes(out, tb, bb, wb, special);
}

}  // namespace

AVX512 void blend_masked_avx512(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low,
                                int high) {
  const __m512i lowv = _mm512_set1_epi8(static_cast<char>(low)), highv = _mm512_set1_epi8(static_cast<char>(high));
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    __m512i w = _mm512_loadu_si512(mask + i * 4);
    w = _mm512_mask_mov_epi8(w, _mm512_cmple_epu8_mask(w, lowv), _mm512_setzero_si512());
    w = _mm512_mask_mov_epi8(w, _mm512_cmpge_epu8_mask(w, highv), _mm512_set1_epi8(-1));
    if ((_mm512_test_epi8_mask(w, w) & colour_bytes) == 0) continue;  // transparent: out stays
    const __m512i b = _mm512_loadu_si512(out + i * 4);
    blend64(out + i * 4, _mm512_loadu_si512(top + i * 4), b, w, b);
  }
  blend_masked_scalar(out + i * 4, top + i * 4, mask + i * 4, pixels - i, low, high);
}

namespace {

// 16 bytes as 16 doubles, in two halves.
AVX512 inline void doubles16(const uint8_t* p, __m512d* lo, __m512d* hi) {
  const __m512i v = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  *lo = _mm512_cvtepi32_pd(_mm512_castsi512_si256(v));
  *hi = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1));
}

// Truncates 16 results and stores their low bytes, leaving byte 3 of each
// pixel as it was.
AVX512 inline void store16(uint8_t* out, __m512d lo, __m512d hi) {
  const __m512i v = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(lo)), _mm512_cvttpd_epi32(hi), 1);
  _mm_mask_storeu_epi8(out, 0x7777, _mm512_cvtepi32_epi8(v));
}

}  // namespace

// With one weight for the whole run the formula itself is as quick as the
// integer route: 8 channels a double vector, multiplications and the sum
// rounded exactly as the scalar formula rounds them, no fused multiply-add.
AVX512 void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight,
                                  size_t pixels) {
  const __m512d a = _mm512_set1_pd(blend_factor[weight]), c = _mm512_set1_pd(blend_complement[weight]);
  size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    __m512d t_lo, t_hi, b_lo, b_hi;
    doubles16(top + i * 4, &t_lo, &t_hi);
    doubles16(bottom + i * 4, &b_lo, &b_hi);
    store16(out + i * 4, _mm512_add_pd(_mm512_mul_pd(t_lo, a), _mm512_mul_pd(b_lo, c)),
            _mm512_add_pd(_mm512_mul_pd(t_hi, a), _mm512_mul_pd(b_hi, c)));
  }
  blend_constant_scalar(out + i * 4, top + i * 4, bottom + i * 4, weight, pixels - i);
}

// One colour as well: top * a is the same for every pixel.
AVX512 void blend_flat_avx512(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  const double a = blend_factor[weight];
  const __m512d ta = _mm512_set_pd(0, colour[2] * a, colour[1] * a, colour[0] * a, 0, colour[2] * a,
                                   colour[1] * a, colour[0] * a);
  const __m512d c = _mm512_set1_pd(blend_complement[weight]);
  size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    __m512d b_lo, b_hi;
    doubles16(out + i * 4, &b_lo, &b_hi);
    store16(out + i * 4, _mm512_add_pd(ta, _mm512_mul_pd(b_lo, c)), _mm512_add_pd(ta, _mm512_mul_pd(b_hi, c)));
  }
  blend_flat_scalar(out + i * 4, colour, weight, pixels - i);
}
