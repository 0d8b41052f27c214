// AVX2 blend kernels: 8 pixels a step, 16-bit integer lanes.
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX2 __attribute__((target("avx2")))
// The helpers take and return vectors: they must be inlined to stay in registers.
#define AVX2_INLINE AVX2 inline __attribute__((always_inline))

int avx2_supported() { return __builtin_cpu_supports("avx2") ? 1 : 0; }

namespace {

constexpr uint32_t colour_bytes = 0x77777777u;  // bytes 0-2 of each pixel

// Quotients of the 16 channels held in 16-bit lanes (the even or the odd
// bytes); *whole marks those without remainder.
AVX2_INLINE __m256i quotient16(__m256i t, __m256i b, __m256i w, __m256i* whole) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i n = _mm256_add_epi16(_mm256_mullo_epi16(t, w), _mm256_mullo_epi16(b, _mm256_sub_epi16(k255, w)));
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(32897))), 7);
  *whole = _mm256_cmpeq_epi16(_mm256_mullo_epi16(q, k255), n);
  return q;
}

// Which bytes of v are in a 256-bit set (bit v & 7 of byte v >> 3), as a
// bit mask.
AVX2_INLINE uint32_t members(__m256i v, const uint8_t set[32]) {
  const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set)));
  const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set + 16)));
  const __m256i index = _mm256_and_si256(_mm256_srli_epi16(v, 3), _mm256_set1_epi8(0x0F));
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);  // v >= 128
  const __m256i byte = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, index), _mm256_shuffle_epi8(high, index), upper);
  const __m256i bits = _mm256_broadcastsi128_si256(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128));
  const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(v, _mm256_set1_epi8(7)));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), _mm256_setzero_si256())));
}

// Blends 32 bytes into out, byte 3 of each pixel taken from old. Bytes of
// weight 0 or 255 are exact as they stand; of the others, those whose
// quotient is whole get the formula itself, unless one weight for the
// whole run (`sets`) rules them out. Even and odd bytes go through separate
// 16-bit lanes, so nothing is shuffled.
AVX2_INLINE void blend32(uint8_t* out, __m256i t, __m256i b, __m256i w, __m256i old, const UndershootSets* sets,
                         bool top_varies, uint32_t candidates) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_cmpeq_epi8(w, _mm256_set1_epi8(-1));
  const __m256i edge = _mm256_or_si256(_mm256_cmpeq_epi8(w, zero), opaque);
  const uint32_t edges = static_cast<uint32_t>(_mm256_movemask_epi8(edge)) & colour_bytes;
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  if (edges == colour_bytes) {
    // Every weight 0 or 255: a select, no arithmetic.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(_mm256_blendv_epi8(b, t, opaque), old, spare));
    return;
  }
  const __m256i low = _mm256_set1_epi16(0x00FF);
  __m256i whole_even, whole_odd;
  const __m256i even = quotient16(_mm256_and_si256(t, low), _mm256_and_si256(b, low), _mm256_and_si256(w, low),
                                  &whole_even);
  const __m256i odd = quotient16(_mm256_srli_epi16(t, 8), _mm256_srli_epi16(b, 8), _mm256_srli_epi16(w, 8),
                                 &whole_odd);
  const __m256i result = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(result, old, spare));
  const __m256i whole = _mm256_or_si256(_mm256_and_si256(whole_even, low), _mm256_andnot_si256(low, whole_odd));
  uint32_t special = static_cast<uint32_t>(_mm256_movemask_epi8(whole)) & ~edges & colour_bytes;
  if (sets) special &= candidates & members(top_varies ? t : b, top_varies ? sets->top : sets->bottom);
  if (!special) return;
  alignas(32) uint8_t tb[32], bb[32], wb[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(tb), t);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bb), b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(wb), w);
  blend_fix_bytes(out, tb, bb, wb, special);
}

AVX2_INLINE __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

const UndershootSets* sets_of(int weight) { return weight > 0 && weight < 255 ? &undershoot_sets(weight) : nullptr; }

}  // namespace

AVX2 void blend_masked_avx2(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low,
                            int high) {
  const __m256i lowv = _mm256_set1_epi8(static_cast<char>(low)), highv = _mm256_set1_epi8(static_cast<char>(high));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    __m256i w = load(mask + i * 4);
    const __m256i at_most_low = _mm256_cmpeq_epi8(_mm256_min_epu8(w, lowv), w);
    const __m256i at_least_high = _mm256_cmpeq_epi8(_mm256_max_epu8(w, highv), w);
    w = _mm256_or_si256(_mm256_andnot_si256(at_most_low, w), at_least_high);
    if (_mm256_testz_si256(w, colour)) continue;  // transparent: out stays
    const __m256i b = load(out + i * 4);
    blend32(out + i * 4, load(top + i * 4), b, w, b, nullptr, true, ~0u);
  }
  blend_masked_scalar(out + i * 4, top + i * 4, mask + i * 4, pixels - i, low, high);
}

AVX2 void blend_constant_avx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  const __m256i w = _mm256_set1_epi8(static_cast<char>(weight));
  const UndershootSets* sets = sets_of(weight);
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8)
    blend32(out + i * 4, load(top + i * 4), load(bottom + i * 4), w, load(out + i * 4), sets, true, ~0u);
  blend_constant_scalar(out + i * 4, top + i * 4, bottom + i * 4, weight, pixels - i);
}

AVX2 void blend_flat_avx2(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  const __m256i w = _mm256_set1_epi8(static_cast<char>(weight));
  const __m256i t = _mm256_set1_epi32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const UndershootSets* sets = sets_of(weight);
  uint32_t candidates = 0;
  for (int c = 0; c < 3 && sets; ++c)
    if (sets->top[colour[c] >> 3] >> (colour[c] & 7) & 1) candidates |= 0x11111111u << c;
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i b = load(out + i * 4);
    blend32(out + i * 4, t, b, w, b, sets, false, candidates);
  }
  blend_flat_scalar(out + i * 4, colour, weight, pixels - i);
}
