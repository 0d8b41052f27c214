// AVX2 blend kernels: 8 pixels a step, the same arithmetic as the AVX-512
// ones at half the width.
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX2 __attribute__((target("avx2")))
// The helpers take and return vectors: they must be inlined to stay in registers.
#define AVX2_INLINE AVX2 inline __attribute__((always_inline))

int avx2_supported() { return __builtin_cpu_supports("avx2") ? 1 : 0; }

namespace {

constexpr uint32_t colour_bytes = 0x77777777u;  // bytes 0-2 of each pixel

// A step of 8 pixels, or the last, shorter one: its pixels as a lane mask
// and its colour bytes as a byte mask.
struct Step {
  __m256i lanes;
  uint32_t bytes;
};
AVX2_INLINE Step full_step() { return {_mm256_set1_epi32(-1), colour_bytes}; }
AVX2_INLINE Step tail_step(size_t pixels) {
  const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(pixels)), index),
          colour_bytes & ((1u << (pixels * 4)) - 1)};
}

template <bool tail>
AVX2_INLINE __m256i load(const uint8_t* p, const Step& s) {
  return tail ? _mm256_maskload_epi32(reinterpret_cast<const int*>(p), s.lanes)
              : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
template <bool tail>
AVX2_INLINE void store(uint8_t* p, __m256i v, const Step& s) {
  if (tail) _mm256_maskstore_epi32(reinterpret_cast<int*>(p), s.lanes, v);
  else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

AVX2_INLINE uint32_t bytes_set(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

// Sources are read a little ahead of the step, so that their lines are on
// their way from memory while this step computes.
constexpr int read_ahead = 1024;
AVX2_INLINE void read_ahead_of(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + read_ahead, _MM_HINT_T0);
}

// The weights as unsigned byte pairs (w, 255 - w), for the low and the high
// eight bytes of each 128-bit lane.
struct WeightPairs {
  __m256i low, high;
};
AVX2_INLINE WeightPairs weight_pairs(__m256i w) {
  const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi8(-1));
  return {_mm256_unpacklo_epi8(w, inverse), _mm256_unpackhi_epi8(w, inverse)};
}

// n = top * w + bottom * (255 - w) plus one, and the quotient of n by 255,
// for every byte, in 16-bit lanes. With top and bottom moved to signed
// bytes (v - 128), one multiply-add gives n - 32640, which lies within
// -32640..32385 and never saturates. For n + 1 = 255k + r + 1 with r < 255
// and k < 256, (n + 1) * 257 / 65536 = k + ((r + 1) * 257 - k) / 65536, whose
// fraction lies in [0, 1): its whole part is the quotient.
struct Products {
  __m256i n1_low, n1_high, q_low, q_high;
};
AVX2_INLINE Products products(__m256i t, __m256i b, const WeightPairs& w) {
  const __m256i bias = _mm256_set1_epi8(-128), offset = _mm256_set1_epi16(32641), k257 = _mm256_set1_epi16(257);
  const __m256i ts = _mm256_xor_si256(t, bias), bs = _mm256_xor_si256(b, bias);
  Products p;
  p.n1_low = _mm256_add_epi16(_mm256_maddubs_epi16(w.low, _mm256_unpacklo_epi8(ts, bs)), offset);
  p.n1_high = _mm256_add_epi16(_mm256_maddubs_epi16(w.high, _mm256_unpackhi_epi8(ts, bs)), offset);
  p.q_low = _mm256_mulhi_epu16(p.n1_low, k257);
  p.q_high = _mm256_mulhi_epu16(p.n1_high, k257);
  return p;
}

// The quotients as bytes, and the same with byte 3 of each pixel taken
// from old.
AVX2_INLINE __m256i quotients(const Products& p) { return _mm256_packus_epi16(p.q_low, p.q_high); }
AVX2_INLINE __m256i result(const Products& p, __m256i old) {
  return _mm256_blendv_epi8(quotients(p), old, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// The bytes whose quotient is whole: there the quotient of n - 1 is one
// less (n = 0, whole too, needs no formula: it gives 0 exactly).
AVX2_INLINE uint32_t whole(const Products& p) {
  const __m256i one = _mm256_set1_epi16(1), k257 = _mm256_set1_epi16(257);
  const __m256i below = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_sub_epi16(p.n1_low, one), k257),
                                            _mm256_mulhi_epu16(_mm256_sub_epi16(p.n1_high, one), k257));
  return ~bytes_set(_mm256_cmpeq_epi8(below, quotients(p)));
}

// A nibble set in registers, and the bytes of v it may hold.
struct NibbleTables {
  __m256i low, high;
};
AVX2_INLINE NibbleTables tables(const NibbleSet& s) {
  return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.low))),
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.high)))};
}
AVX2_INLINE uint32_t candidates(__m256i v, const NibbleTables& s) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(s.low, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(s.high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return ~bytes_set(_mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256()));
}

// The candidates of the last uniform weight a masked run met.
struct WeightCandidates {
  int weight = -1;
  NibbleTables top{}, bottom{};
  const uint8_t* bits = nullptr;
};
AVX2_INLINE const WeightCandidates& candidates_of(WeightCandidates& cache, int w) {
  if (cache.weight != w) {
    const BlendCandidates& c = blend_candidates(w);
    cache = {w, tables(c.top), tables(c.bottom), blend_undershoot_bits(w)};
  }
  return cache;
}

// r with one subtracted from the bytes flagged in under.
AVX2_INLINE __m256i less_one(__m256i r, uint32_t under) {
  const __m256i spread = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(under)),
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  return _mm256_add_epi8(r, _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits));
}

template <bool tail, bool thresholds>
AVX2_INLINE void masked_step(uint8_t* out, const uint8_t* top, const uint8_t* mask, const Step& s, __m256i lowv,
                             __m256i highv, WeightCandidates& cache) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  __m256i w = load<tail>(mask, s);
  if (thresholds) {
    const __m256i at_most_low = _mm256_cmpeq_epi8(_mm256_min_epu8(w, lowv), w);
    const __m256i at_least_high = _mm256_cmpeq_epi8(_mm256_max_epu8(w, highv), w);
    w = _mm256_or_si256(_mm256_andnot_si256(at_most_low, w), at_least_high);
  }
  const uint32_t shown = ~bytes_set(_mm256_cmpeq_epi8(w, zero)) & s.bytes;
  if (!shown) return;  // transparent: out stays
  const __m256i opaque_bytes = _mm256_cmpeq_epi8(w, ones);
  const uint32_t opaque = bytes_set(opaque_bytes) & s.bytes;
  const __m256i b = load<tail>(out, s), t = load<tail>(top, s);
  if (shown == opaque) {  // every weight 0 or 255: a select
    store<tail>(out, _mm256_blendv_epi8(b, t, _mm256_and_si256(opaque_bytes, _mm256_set1_epi32(0x00FFFFFF))), s);
    return;
  }
  const Products p = products(t, b, weight_pairs(w));
  __m256i r = result(p, b);
  // Where every colour byte has one weight (the inside of a frame, say),
  // that weight's candidates rule out most bytes; elsewhere the bytes whose
  // quotient is whole get the formula.
  const uint32_t partial = shown & ~opaque;
  const __m256i first = _mm256_broadcastb_epi8(_mm256_castsi256_si128(w));
  if ((bytes_set(_mm256_cmpeq_epi8(w, first)) & s.bytes) == s.bytes) {
    const WeightCandidates& c = candidates_of(cache, _mm_cvtsi128_si32(_mm256_castsi256_si128(w)) & 0xFF);
    uint32_t special = candidates(t, c.top) & candidates(b, c.bottom) & partial;
    if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(c.bits, top, out, special));
  } else if (const uint32_t special = whole(p) & partial) {
    // The weights of partial bytes are the mask's own values.
    r = less_one(r, blend_undershoots(top, out, mask, special));
  }
  store<tail>(out, r, s);
}

template <bool thresholds>
AVX2 void masked_run(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  const __m256i lowv = _mm256_set1_epi8(static_cast<char>(low)), highv = _mm256_set1_epi8(static_cast<char>(high));
  WeightCandidates cache;
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8)
    masked_step<false, thresholds>(out + i * 4, top + i * 4, mask + i * 4, full_step(), lowv, highv, cache);
  if (i < pixels)
    masked_step<true, thresholds>(out + i * 4, top + i * 4, mask + i * 4, tail_step(pixels - i), lowv, highv, cache);
}

// One weight over a run: the integer quotient, and the formula where the
// top and the bottom value may both be one of that weight's candidates.
template <bool tail>
AVX2_INLINE void constant_step(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const Step& s,
                               const uint8_t* bits, const WeightPairs& pairs, const NibbleTables& tops,
                               const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(top), read_ahead_of(bottom);
  const __m256i t = load<tail>(top, s), b = load<tail>(bottom, s);
  const Products p = products(t, b, pairs);
  __m256i r = quotients(p);
  uint32_t special = candidates(t, tops) & candidates(b, bottoms) & s.bytes;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, top, bottom, special));
  store<tail>(out, r, s);
}

template <bool tail>
AVX2_INLINE void flat_step(uint8_t* out, const Step& s, __m256i t, const uint8_t* colours, const uint8_t* bits,
                           const WeightPairs& pairs, uint32_t colour_candidates, const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(out);
  const __m256i b = load<tail>(out, s);
  const Products p = products(t, b, pairs);
  __m256i r = quotients(p);
  uint32_t special = colour_candidates ? colour_candidates & candidates(b, bottoms) & s.bytes : 0;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, colours, out, special));
  store<tail>(out, r, s);
}

}  // namespace

AVX2 void blend_masked_avx2(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  if (low <= 0 && high >= 255) masked_run<false>(out, top, mask, pixels, low, high);
  else masked_run<true>(out, top, mask, pixels, low, high);
}

AVX2 void blend_constant_avx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const __m256i w = _mm256_set1_epi32(weight * 0x010101);
  const WeightPairs pairs = weight_pairs(w);
  const BlendCandidates& c = blend_candidates(weight);
  const NibbleTables tops = tables(c.top), bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8)
    constant_step<false>(out + i * 4, top + i * 4, bottom + i * 4, full_step(), bits, pairs, tops, bottoms);
  if (i < pixels)
    constant_step<true>(out + i * 4, top + i * 4, bottom + i * 4, tail_step(pixels - i), bits, pairs, tops, bottoms);
}

AVX2 void blend_flat_avx2(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const __m256i w = _mm256_set1_epi32(weight * 0x010101);
  const __m256i t = _mm256_set1_epi32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const WeightPairs pairs = weight_pairs(w);
  const BlendCandidates& c = blend_candidates(weight);
  uint32_t colour_candidates = 0;
  for (int k = 0; k < 3; ++k)
    if (nibble_member(c.top, colour[k])) colour_candidates |= 0x11111111u << k;
  const NibbleTables bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  uint8_t colours[32];
  for (size_t k = 0; k < sizeof colours; ++k) colours[k] = k % 4 < 3 ? colour[k % 4] : 0;
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8)
    flat_step<false>(out + i * 4, full_step(), t, colours, bits, pairs, colour_candidates, bottoms);
  if (i < pixels)
    flat_step<true>(out + i * 4, tail_step(pixels - i), t, colours, bits, pairs, colour_candidates, bottoms);
}
