// AVX-512BW blend kernels: 16 pixels a step, 16-bit integer lanes.
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))
// The helpers take and return vectors: they must be inlined to stay in registers.
#define AVX512_INLINE AVX512 inline __attribute__((always_inline))

int avx512_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2")
             ? 1
             : 0;
}

namespace {

constexpr uint64_t colour_bytes = 0x7777777777777777ull;  // bytes 0-2 of each pixel
constexpr uint64_t spare_bytes = ~colour_bytes;

// Quotients of the 32 channels held in 16-bit lanes (one byte each, the
// even or the odd bytes); the mask marks those without remainder.
AVX512_INLINE __m512i quotient32(__m512i t, __m512i b, __m512i w, __mmask32* whole) {
  const __m512i k255 = _mm512_set1_epi16(255);
  const __m512i n = _mm512_add_epi16(_mm512_mullo_epi16(t, w), _mm512_mullo_epi16(b, _mm512_sub_epi16(k255, w)));
  const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(n, _mm512_set1_epi16(static_cast<short>(32897))), 7);
  *whole = _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(q, k255), n);
  return q;
}

// Which bytes of v are in a 256-bit set (bit v & 7 of byte v >> 3).
AVX512_INLINE __mmask64 members(__m512i v, const uint8_t set[32]) {
  const __m512i low = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set)));
  const __m512i high = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set + 16)));
  const __m512i index = _mm512_and_si512(_mm512_srli_epi16(v, 3), _mm512_set1_epi8(0x0F));
  const __m512i byte = _mm512_mask_blend_epi8(_mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0x80))),
                                              _mm512_shuffle_epi8(low, index), _mm512_shuffle_epi8(high, index));
  const __m512i bits = _mm512_broadcast_i32x4(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128));
  return _mm512_test_epi8_mask(byte, _mm512_shuffle_epi8(bits, _mm512_and_si512(v, _mm512_set1_epi8(7))));
}

// Blends 64 bytes into out, byte 3 of each pixel taken from old. Bytes of
// weight 0 or 255 are exact as they stand; of the others, those whose
// quotient is whole get the formula itself. Even and odd bytes go through
// separate 16-bit lanes, so nothing is shuffled.
AVX512_INLINE void blend64(uint8_t* out, __m512i t, __m512i b, __m512i w, __m512i old,
                           const UndershootSets* sets, bool top_varies, uint64_t candidates) {
  const __mmask64 opaque = _mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(-1));
  const uint64_t edges = (_mm512_cmpeq_epi8_mask(w, _mm512_setzero_si512()) | opaque) & colour_bytes;
  if (edges == colour_bytes) {
    _mm512_storeu_si512(out, _mm512_mask_blend_epi8(spare_bytes, _mm512_mask_blend_epi8(opaque, b, t), old));
    return;
  }
  const __m512i low = _mm512_set1_epi16(0x00FF);
  __mmask32 whole_even, whole_odd;
  const __m512i even = quotient32(_mm512_and_si512(t, low), _mm512_and_si512(b, low), _mm512_and_si512(w, low),
                                  &whole_even);
  const __m512i odd = quotient32(_mm512_srli_epi16(t, 8), _mm512_srli_epi16(b, 8), _mm512_srli_epi16(w, 8),
                                 &whole_odd);
  const __m512i result = _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
  _mm512_storeu_si512(out, _mm512_mask_blend_epi8(spare_bytes, result, old));
  uint64_t special = (_pdep_u64(whole_even, 0x5555555555555555ull) | _pdep_u64(whole_odd, 0xAAAAAAAAAAAAAAAAull)) &
                     ~edges & colour_bytes;
  // With one weight for the whole run, only pairs whose top lies in that
  // weight's undershoot set can differ: tested for every step, without a
  // branch. A flat colour's channels are tested once, in `candidates`.
  if (sets) special &= candidates & members(top_varies ? t : b, top_varies ? sets->top : sets->bottom);
  if (!sets && top_varies) {
    // A mask: where all its colour bytes hold one weight (the flat inside
    // of a frame, say), the same test with that weight's set.
    const int w0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(w)) & 0xFF;
    const bool uniform =
        (_mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(static_cast<char>(w0))) & colour_bytes) == colour_bytes;
    const uint64_t in_set = members(t, undershoot_sets(w0).top);
    special &= uniform ? in_set : ~0ull;
  }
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
    blend64(out + i * 4, _mm512_loadu_si512(top + i * 4), b, w, b, nullptr, true, ~0ull);
  }
  blend_masked_scalar(out + i * 4, top + i * 4, mask + i * 4, pixels - i, low, high);
}

AVX512 void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight,
                                  size_t pixels) {
  const __m512i w = _mm512_set1_epi8(static_cast<char>(weight));
  const UndershootSets* sets = weight > 0 && weight < 255 ? &undershoot_sets(weight) : nullptr;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    blend64(out + i * 4, _mm512_loadu_si512(top + i * 4), _mm512_loadu_si512(bottom + i * 4), w,
            _mm512_loadu_si512(out + i * 4), sets, true, ~0ull);
  blend_constant_scalar(out + i * 4, top + i * 4, bottom + i * 4, weight, pixels - i);
}

AVX512 void blend_flat_avx512(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  const __m512i w = _mm512_set1_epi8(static_cast<char>(weight));
  const __m512i t = _mm512_set1_epi32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const UndershootSets* sets = weight > 0 && weight < 255 ? &undershoot_sets(weight) : nullptr;
  uint64_t candidates = 0;
  for (int c = 0; c < 3 && sets; ++c)
    if (sets->top[colour[c] >> 3] >> (colour[c] & 7) & 1) candidates |= 0x1111111111111111ull << c;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m512i b = _mm512_loadu_si512(out + i * 4);
    blend64(out + i * 4, t, b, w, b, sets, false, candidates);
  }
  blend_flat_scalar(out + i * 4, colour, weight, pixels - i);
}
