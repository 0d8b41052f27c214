// The SIMD blend kernels, written once over a vector layer. A kernel file
// includes <immintrin.h> and graphics/blend.h, defines its layer (below) in
// an anonymous namespace and includes this file there, which adds
// simd_masked, simd_constant and simd_flat:
//
//   SIMD, SIMD_INLINE       the target attribute, and the same for helpers
//                           that must be inlined to stay in registers
//   Vec, Mask               a vector of bytes; a bit mask of its bytes
//   step_pixels             pixels a step (4 bytes each)
//   colour_bytes            the Mask of bytes 0-2 of every pixel
//   Step                    .bytes: the colour bytes of a step in the run;
//                           full_step(), tail_step(pixels) for the last
//   load<tail>, store<tail> a step's bytes (a tail touches only its pixels)
//   splat8/16/32            one value in every byte / 16-bit / 32-bit lane
//   vxor, vand, add16, sub16, mulhi16 (unsigned), unpacklo8, unpackhi8,
//   maddubs (unsigned by signed bytes, pairs summed), packus16, shuffle8
//   (within 128-bit lanes), srl16_4 (16-bit lanes shifted right by 4),
//   broadcast16 (16 bytes into every 128-bit lane)
//   test_bytes(a, b)        the bytes where a & b is not 0
//   equal_bytes(a, b)       the bytes where a equals b
//   opaque_select(w, b, t)  t where a colour byte of w is 255, else b
//   keep_spare(v, old)      v with byte 3 of each pixel from old
//   less_one(v, m)          v with one subtracted from the bytes of m
//   thresholded(w, lo, hi)  0 where w <= lo, 255 where w >= hi, else w
//   first_byte(w)           byte 0; splat_first(w) it in every byte
#pragma once

// Sources are read a little ahead of the step, so that their lines are on
// their way from memory while this step computes.
constexpr int read_ahead = 1024;
SIMD_INLINE void read_ahead_of(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + read_ahead, _MM_HINT_T0);
}

// The weights as unsigned byte pairs (w, 255 - w), for the low and the high
// eight bytes of each 128-bit lane.
struct WeightPairs {
  Vec low, high;
};
SIMD_INLINE WeightPairs weight_pairs(Vec w) {
  const Vec inverse = vxor(w, splat8(-1));
  return {unpacklo8(w, inverse), unpackhi8(w, inverse)};
}

// n = top * w + bottom * (255 - w) plus one, and the quotient of n by 255,
// for every byte, in 16-bit lanes. With top and bottom moved to signed
// bytes (v - 128), one multiply-add gives n - 32640, which lies within
// -32640..32385 and never saturates. For n + 1 = 255k + r + 1 with r < 255
// and k < 256, (n + 1) * 257 / 65536 = k + ((r + 1) * 257 - k) / 65536, whose
// fraction lies in [0, 1): its whole part is the quotient.
struct Products {
  Vec n1_low, n1_high, q_low, q_high;
};
SIMD_INLINE Products products(Vec t, Vec b, const WeightPairs& w) {
  const Vec bias = splat8(-128), offset = splat16(32641), k257 = splat16(257);
  const Vec ts = vxor(t, bias), bs = vxor(b, bias);
  Products p;
  p.n1_low = add16(maddubs(w.low, unpacklo8(ts, bs)), offset);
  p.n1_high = add16(maddubs(w.high, unpackhi8(ts, bs)), offset);
  p.q_low = mulhi16(p.n1_low, k257);
  p.q_high = mulhi16(p.n1_high, k257);
  return p;
}

// The quotients as bytes, and the same with byte 3 of each pixel taken
// from old.
SIMD_INLINE Vec quotients(const Products& p) { return packus16(p.q_low, p.q_high); }
SIMD_INLINE Vec result(const Products& p, Vec old) { return keep_spare(quotients(p), old); }

// The bytes whose quotient is whole: there the quotient of n - 1 is one
// less (n = 0, whole too, needs no formula: it gives 0 exactly).
SIMD_INLINE Mask whole(const Products& p) {
  const Vec one = splat16(1), k257 = splat16(257);
  const Vec below = packus16(mulhi16(sub16(p.n1_low, one), k257), mulhi16(sub16(p.n1_high, one), k257));
  return static_cast<Mask>(~equal_bytes(below, quotients(p)));
}

// A nibble set in registers, and the bytes of v it may hold.
struct NibbleTables {
  Vec low, high;
};
SIMD_INLINE NibbleTables tables(const NibbleSet& s) { return {broadcast16(s.low), broadcast16(s.high)}; }
SIMD_INLINE Mask candidates(Vec v, const NibbleTables& s) {
  const Vec nibble = splat8(0x0F);
  return test_bytes(shuffle8(s.low, vand(v, nibble)), shuffle8(s.high, vand(srl16_4(v), nibble)));
}

// The candidates of the last uniform weight a masked run met.
struct WeightCandidates {
  int weight = -1;
  NibbleTables top{}, bottom{};
  const uint8_t* bits = nullptr;
};
SIMD_INLINE const WeightCandidates& candidates_of(WeightCandidates& cache, int w) {
  if (cache.weight != w) {
    const BlendCandidates& c = blend_candidates(w);
    cache = {w, tables(c.top), tables(c.bottom), blend_undershoot_bits(w)};
  }
  return cache;
}

template <bool tail, bool thresholds>
SIMD_INLINE void masked_step(uint8_t* out, const uint8_t* top, const uint8_t* mask, const Step& s, Vec low, Vec high,
                             WeightCandidates& cache) {
  Vec w = load<tail>(mask, s);
  if (thresholds) w = thresholded(w, low, high);
  const Mask shown = test_bytes(w, w) & s.bytes;
  if (!shown) return;  // transparent: out stays
  const Mask opaque = equal_bytes(w, splat8(-1)) & s.bytes;
  const Vec b = load<tail>(out, s), t = load<tail>(top, s);
  if (shown == opaque) {  // every weight 0 or 255: a select
    store<tail>(out, opaque_select(w, b, t), s);
    return;
  }
  const Products p = products(t, b, weight_pairs(w));
  Vec r = result(p, b);
  // Where every colour byte has one weight (the inside of a frame, say),
  // that weight's candidates rule out most bytes; elsewhere the bytes whose
  // quotient is whole get the formula.
  const Mask partial = shown & ~opaque;
  if ((equal_bytes(w, splat_first(w)) & s.bytes) == s.bytes) {
    const WeightCandidates& c = candidates_of(cache, first_byte(w));
    Mask special = candidates(t, c.top) & candidates(b, c.bottom) & partial;
    if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(c.bits, top, out, special));
  } else if (const Mask special = whole(p) & partial) {
    // The weights of partial bytes are the mask's own values.
    r = less_one(r, blend_undershoots(top, out, mask, special));
  }
  store<tail>(out, r, s);
}

template <bool thresholds>
SIMD void masked_run(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  const Vec lowv = splat8(low), highv = splat8(high);
  WeightCandidates cache;
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    masked_step<false, thresholds>(out + i * 4, top + i * 4, mask + i * 4, full_step(), lowv, highv, cache);
  if (i < pixels)
    masked_step<true, thresholds>(out + i * 4, top + i * 4, mask + i * 4, tail_step(pixels - i), lowv, highv, cache);
}

SIMD void simd_masked(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  if (low <= 0 && high >= 255) masked_run<false>(out, top, mask, pixels, low, high);
  else masked_run<true>(out, top, mask, pixels, low, high);
}

// One weight over a run: the integer quotient, one less where the bit
// table says so for a byte whose top and bottom value may both be one of
// that weight's candidates and whose quotient is whole.
template <bool tail>
SIMD_INLINE void constant_step(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const Step& s,
                               const uint8_t* bits, const WeightPairs& pairs, const NibbleTables& tops,
                               const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(top), read_ahead_of(bottom);
  const Vec t = load<tail>(top, s), b = load<tail>(bottom, s);
  const Products p = products(t, b, pairs);
  Vec r = quotients(p);
  Mask special = candidates(t, tops) & candidates(b, bottoms) & s.bytes;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, top, bottom, special));
  store<tail>(out, r, s);
}

SIMD void simd_constant(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const WeightPairs pairs = weight_pairs(splat32(weight * 0x010101));
  const BlendCandidates& c = blend_candidates(weight);
  const NibbleTables tops = tables(c.top), bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    constant_step<false>(out + i * 4, top + i * 4, bottom + i * 4, full_step(), bits, pairs, tops, bottoms);
  if (i < pixels)
    constant_step<true>(out + i * 4, top + i * 4, bottom + i * 4, tail_step(pixels - i), bits, pairs, tops, bottoms);
}

// One colour at one weight over the run: as above, with the colour's
// channels tested once.
template <bool tail>
SIMD_INLINE void flat_step(uint8_t* out, const Step& s, Vec t, const uint8_t* colours, const uint8_t* bits,
                           const WeightPairs& pairs, Mask colour_candidates, const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(out);
  const Vec b = load<tail>(out, s);
  const Products p = products(t, b, pairs);
  Vec r = quotients(p);
  Mask special = colour_candidates ? colour_candidates & candidates(b, bottoms) & s.bytes : 0;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, colours, out, special));
  store<tail>(out, r, s);
}

SIMD void simd_flat(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const WeightPairs pairs = weight_pairs(splat32(weight * 0x010101));
  const Vec t = splat32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const BlendCandidates& c = blend_candidates(weight);
  Mask colour_candidates = 0;
  for (int k = 0; k < 3; ++k)
    if (nibble_member(c.top, colour[k])) colour_candidates |= colour_bytes / 7 << k;  // byte k of every pixel
  const NibbleTables bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  uint8_t colours[step_pixels * 4];
  for (size_t k = 0; k < sizeof colours; ++k) colours[k] = k % 4 < 3 ? colour[k % 4] : 0;
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    flat_step<false>(out + i * 4, full_step(), t, colours, bits, pairs, colour_candidates, bottoms);
  if (i < pixels)
    flat_step<true>(out + i * 4, tail_step(pixels - i), t, colours, bits, pairs, colour_candidates, bottoms);
}
