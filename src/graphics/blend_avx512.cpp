// AVX-512BW blend kernels: 16 pixels a step.
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "graphics/blend.h"

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// The helpers take and return vectors: they must be inlined to stay in registers.
#define AVX512_INLINE AVX512 inline __attribute__((always_inline))

int avx512_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
             ? 1
             : 0;
}

namespace {

constexpr uint64_t colour_bytes = 0x7777777777777777ull;  // bytes 0-2 of each pixel

// A step of 16 pixels, or the last, shorter one: its pixels as a lane mask
// and its colour bytes as a byte mask.
struct Step {
  __mmask16 lanes;
  uint64_t bytes;
};
constexpr Step full_step = {0xFFFF, colour_bytes};
Step tail_step(size_t pixels) {
  return {static_cast<__mmask16>((1u << pixels) - 1), colour_bytes & ((1ull << (pixels * 4)) - 1)};
}

template <bool tail>
AVX512_INLINE __m512i load(const uint8_t* p, const Step& s) {
  return tail ? _mm512_maskz_loadu_epi32(s.lanes, p) : _mm512_loadu_si512(p);
}
template <bool tail>
AVX512_INLINE void store(uint8_t* p, __m512i v, const Step& s) {
  if (tail) _mm512_mask_storeu_epi32(p, s.lanes, v);
  else _mm512_storeu_si512(p, v);
}

// Sources are read a little ahead of the step, so that their lines are on
// their way from memory while this step computes.
constexpr int read_ahead = 1024;
AVX512_INLINE void read_ahead_of(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + read_ahead, _MM_HINT_T0);
}

// The weights as unsigned byte pairs (w, 255 - w), for the low and the high
// eight bytes of each 128-bit lane.
struct WeightPairs {
  __m512i low, high;
};
AVX512_INLINE WeightPairs weight_pairs(__m512i w) {
  const __m512i inverse = _mm512_xor_si512(w, _mm512_set1_epi8(-1));
  return {_mm512_unpacklo_epi8(w, inverse), _mm512_unpackhi_epi8(w, inverse)};
}

// n = top * w + bottom * (255 - w) plus one, and the quotient of n by 255,
// for every byte, in 16-bit lanes. With top and bottom moved to signed
// bytes (v - 128), one multiply-add gives n - 32640, which lies within
// -32640..32385 and never saturates. For n + 1 = 255k + r + 1 with r < 255
// and k < 256, (n + 1) * 257 / 65536 = k + ((r + 1) * 257 - k) / 65536, whose
// fraction lies in [0, 1): its whole part is the quotient.
struct Products {
  __m512i n1_low, n1_high, q_low, q_high;
};
AVX512_INLINE Products products(__m512i t, __m512i b, const WeightPairs& w) {
  const __m512i bias = _mm512_set1_epi8(-128), offset = _mm512_set1_epi16(32641), k257 = _mm512_set1_epi16(257);
  const __m512i ts = _mm512_xor_si512(t, bias), bs = _mm512_xor_si512(b, bias);
  Products p;
  p.n1_low = _mm512_add_epi16(_mm512_maddubs_epi16(w.low, _mm512_unpacklo_epi8(ts, bs)), offset);
  p.n1_high = _mm512_add_epi16(_mm512_maddubs_epi16(w.high, _mm512_unpackhi_epi8(ts, bs)), offset);
  p.q_low = _mm512_mulhi_epu16(p.n1_low, k257);
  p.q_high = _mm512_mulhi_epu16(p.n1_high, k257);
  return p;
}

// The quotients as bytes, and the same with byte 3 of each pixel taken
// from old.
AVX512_INLINE __m512i quotients(const Products& p) { return _mm512_packus_epi16(p.q_low, p.q_high); }
AVX512_INLINE __m512i result(const Products& p, __m512i old) {
  return _mm512_mask_blend_epi8(colour_bytes, old, quotients(p));
}

// The bytes whose quotient is whole: there the quotient of n - 1 is one
// less (n = 0, whole too, needs no formula: it gives 0 exactly).
AVX512_INLINE uint64_t whole(const Products& p) {
  const __m512i one = _mm512_set1_epi16(1), k257 = _mm512_set1_epi16(257);
  const __m512i below = _mm512_packus_epi16(_mm512_mulhi_epu16(_mm512_sub_epi16(p.n1_low, one), k257),
                                            _mm512_mulhi_epu16(_mm512_sub_epi16(p.n1_high, one), k257));
  return _mm512_cmpneq_epi8_mask(below, quotients(p));
}

// A nibble set in registers, and the bytes of v it may hold.
struct NibbleTables {
  __m512i low, high;
};
AVX512_INLINE NibbleTables tables(const NibbleSet& s) {
  return {_mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.low))),
          _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.high)))};
}
AVX512_INLINE uint64_t candidates(__m512i v, const NibbleTables& s) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i low = _mm512_shuffle_epi8(s.low, _mm512_and_si512(v, nibble));
  const __m512i high = _mm512_shuffle_epi8(s.high, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble));
  return _mm512_test_epi8_mask(low, high);
}

// The candidates of the last uniform weight a masked run met.
struct WeightCandidates {
  int weight = -1;
  NibbleTables top{}, bottom{};
  const uint8_t* bits = nullptr;
};
AVX512_INLINE const WeightCandidates& candidates_of(WeightCandidates& cache, int w) {
  if (cache.weight != w) {
    const BlendCandidates& c = blend_candidates(w);
    cache = {w, tables(c.top), tables(c.bottom), blend_undershoot_bits(w)};
  }
  return cache;
}

// r with one subtracted from the bytes flagged in under.
AVX512_INLINE __m512i less_one(__m512i r, uint64_t under) {
  return _mm512_mask_sub_epi8(r, under, r, _mm512_set1_epi8(1));
}

template <bool tail, bool thresholds>
AVX512_INLINE void masked_step(uint8_t* out, const uint8_t* top, const uint8_t* mask, const Step& s, __m512i lowv,
                               __m512i highv, WeightCandidates& cache) {
  const __m512i ones = _mm512_set1_epi8(-1);
  __m512i w = load<tail>(mask, s);
  if (thresholds) {
    w = _mm512_mask_mov_epi8(w, _mm512_cmple_epu8_mask(w, lowv), _mm512_setzero_si512());
    w = _mm512_mask_mov_epi8(w, _mm512_cmpge_epu8_mask(w, highv), ones);
  }
  const uint64_t shown = _mm512_test_epi8_mask(w, w) & s.bytes;
  if (!shown) return;  // transparent: out stays
  const uint64_t opaque = _mm512_cmpeq_epi8_mask(w, ones) & s.bytes;
  const __m512i b = load<tail>(out, s), t = load<tail>(top, s);
  if (shown == opaque) {  // every weight 0 or 255: a select
    store<tail>(out, _mm512_mask_blend_epi8(opaque, b, t), s);
    return;
  }
  const Products p = products(t, b, weight_pairs(w));
  __m512i r = result(p, b);
  // Where every colour byte has one weight (the inside of a frame, say),
  // that weight's candidates rule out most bytes; elsewhere the bytes whose
  // quotient is whole get the formula.
  const uint64_t partial = shown & ~opaque;
  const __m512i first = _mm512_broadcastb_epi8(_mm512_castsi512_si128(w));
  if ((_mm512_cmpeq_epi8_mask(w, first) & s.bytes) == s.bytes) {
    const WeightCandidates& c = candidates_of(cache, _mm_cvtsi128_si32(_mm512_castsi512_si128(w)) & 0xFF);
    uint64_t special = candidates(t, c.top) & candidates(b, c.bottom) & partial;
    if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(c.bits, top, out, special));
  } else if (const uint64_t special = whole(p) & partial) {
    // The weights of partial bytes are the mask's own values.
    r = less_one(r, blend_undershoots(top, out, mask, special));
  }
  store<tail>(out, r, s);
}

template <bool thresholds>
AVX512 void masked_run(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  const __m512i lowv = _mm512_set1_epi8(static_cast<char>(low)), highv = _mm512_set1_epi8(static_cast<char>(high));
  WeightCandidates cache;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    masked_step<false, thresholds>(out + i * 4, top + i * 4, mask + i * 4, full_step, lowv, highv, cache);
  if (i < pixels)
    masked_step<true, thresholds>(out + i * 4, top + i * 4, mask + i * 4, tail_step(pixels - i), lowv, highv, cache);
}

// One weight over a run: the integer quotient, and the formula where the
// top and the bottom value may both be one of that weight's candidates.
template <bool tail>
AVX512_INLINE void constant_step(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const Step& s,
                                 const uint8_t* bits, const WeightPairs& pairs, const NibbleTables& tops,
                                 const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(top), read_ahead_of(bottom);
  const __m512i t = load<tail>(top, s), b = load<tail>(bottom, s);
  const Products p = products(t, b, pairs);
  __m512i r = quotients(p);
  uint64_t special = candidates(t, tops) & candidates(b, bottoms) & s.bytes;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, top, bottom, special));
  store<tail>(out, r, s);
}

template <bool tail>
AVX512_INLINE void flat_step(uint8_t* out, const Step& s, __m512i t, const uint8_t* colours, const uint8_t* bits,
                             const WeightPairs& pairs, uint64_t colour_candidates, const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(out);
  const __m512i b = load<tail>(out, s);
  const Products p = products(t, b, pairs);
  __m512i r = quotients(p);
  uint64_t special = colour_candidates ? colour_candidates & candidates(b, bottoms) & s.bytes : 0;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, colours, out, special));
  store<tail>(out, r, s);
}

}  // namespace

AVX512 void blend_masked_avx512(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low,
                                int high) {
  if (low <= 0 && high >= 255) masked_run<false>(out, top, mask, pixels, low, high);
  else masked_run<true>(out, top, mask, pixels, low, high);
}

AVX512 void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const __m512i w = _mm512_set1_epi32(weight * 0x010101);
  const WeightPairs pairs = weight_pairs(w);
  const BlendCandidates& c = blend_candidates(weight);
  const NibbleTables tops = tables(c.top), bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    constant_step<false>(out + i * 4, top + i * 4, bottom + i * 4, full_step, bits, pairs, tops, bottoms);
  if (i < pixels)
    constant_step<true>(out + i * 4, top + i * 4, bottom + i * 4, tail_step(pixels - i), bits, pairs, tops, bottoms);
}

AVX512 void blend_flat_avx512(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const __m512i w = _mm512_set1_epi32(weight * 0x010101);
  const __m512i t = _mm512_set1_epi32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const WeightPairs pairs = weight_pairs(w);
  const BlendCandidates& c = blend_candidates(weight);
  uint64_t colour_candidates = 0;
  for (int k = 0; k < 3; ++k)
    if (nibble_member(c.top, colour[k])) colour_candidates |= 0x1111111111111111ull << k;
  const NibbleTables bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  uint8_t colours[64];
  for (size_t k = 0; k < sizeof colours; ++k) colours[k] = k % 4 < 3 ? colour[k % 4] : 0;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    flat_step<false>(out + i * 4, full_step, t, colours, bits, pairs, colour_candidates, bottoms);
  if (i < pixels)
    flat_step<true>(out + i * 4, tail_step(pixels - i), t, colours, bits, pairs, colour_candidates, bottoms);
}
