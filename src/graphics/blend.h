// Channel blending, exact to the double-precision formula
//   a = w / 255, top * a + bottom * (1 - a), truncated, low 8 bits
// for every input. The SIMD kernels compute the integer quotient
// floor((top*w + bottom*(255-w)) / 255); the formula differs from it only
// where the quotient is whole, and there by one at most (the double lands
// just below). Per weight, nibble tables of the top and bottom values of the
// pairs that do so pick the bytes worth a look, and a bit table of those
// pairs says which of them are one less.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The formula, evaluated exactly as written (the engine is built without
// floating-point contraction, so no fused multiply-add changes it).
inline uint8_t blend_reference(int w, int top, int bottom) {
  const double a = w / 255.0;
  const double inverse = 1.0 - a;
  return static_cast<uint8_t>(static_cast<int64_t>(top * a + bottom * inverse));
}

// The system menu's blend of one channel of a picture t over the scene s
// through the mask value m: the scene darkened toward black where m <= 3,
// the picture kept where m >= 252, the blend formula (t on top) between.
// The darkening is the formula with black on top at the weight 80 / 255
// held as a float, evaluated as written.
inline uint8_t menu_blend_reference(int m, int t, int s) {
  if (m <= 3) {
    const double a = static_cast<float>(80.0 / 255);
    return static_cast<uint8_t>(static_cast<int64_t>(s * (1.0 - a) + 0 * a));
  }
  if (m >= 252) return static_cast<uint8_t>(t);
  return blend_reference(m, t, s);
}

// The menu's darkening in integers: (s * 44975) >> 16 equals it for every
// byte s (the tests compare them for all 256).
constexpr int menu_dark_multiplier = 44975;
inline uint8_t menu_darkened(int s) { return static_cast<uint8_t>(s * menu_dark_multiplier >> 16); }

// Bytes 0-2 of each pixel are blended; byte 3 of out is left as it was,
// except in `constant`, where it becomes the bottom's.
struct BlendKernel {
  const char* name;
  int (*supported)();
  // out = blend(weight, top, out) per channel, where the weight is the
  // mask's channel mapped so that values <= low keep out and values >= high
  // take top (0 and 255 for a plain mask).
  void (*masked)(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high);
  // out = blend(weight, top, bottom) per channel with one weight 0-255;
  // out overlaps neither input.
  void (*constant)(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels);
  // out = blend(weight, colour, out) per channel: one colour (blue, green,
  // red, each 0-255) and one weight 0-255 over a whole run.
  void (*flat)(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels);
  // target = menu_blend_reference(mask, target, scene) per channel, in
  // place. Where the mask keeps the target it is not written, and a SIMD
  // step that keeps it throughout does not read it either; one that
  // darkens throughout reads it for byte 3 alone (AVX2) or not at all
  // (AVX-512 stores bytes 0-2 under a mask).
  void (*menu)(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels);
  // `menu` on each of count distinct targets, none of them the mask or the
  // scene, band by band: see blend_menu_pictures.
  void (*menu_pictures)(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene, size_t pixels);
};

// Every kernel built in, the portable one first; `supported` tells which
// this processor runs.
extern const BlendKernel blend_kernels[];
extern const int blend_kernel_count;

// The fastest kernel this processor runs, chosen at the first call.
const BlendKernel& blend_kernel();

// The portable kernels.
void blend_masked_scalar(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high);
void blend_constant_scalar(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels);
void blend_flat_scalar(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels);
void blend_menu_scalar(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels);
void blend_menu_pictures_scalar(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                                size_t pixels);

// The SIMD kernels (blend_avx2.cpp, blend_avx512.cpp) and whether this
// processor runs them.
int avx2_supported();
void blend_masked_avx2(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high);
void blend_constant_avx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels);
void blend_flat_avx2(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels);
void blend_menu_avx2(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels);
void blend_menu_pictures_avx2(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                              size_t pixels);
int avx512_supported();
void blend_masked_avx512(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high);
void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels);
void blend_flat_avx512(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels);
void blend_menu_avx512(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels);
void blend_menu_pictures_avx512(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                                size_t pixels);

// The menu's blend of several pictures that share one mask and one scene,
// each as `menu` alone would leave it, in one pass with the fastest kernel:
// band by band, so that the mask and the scene are read from memory once
// for all of them and stay in the cache while every target passes. What a
// band asks of each target is found once: the SIMD kernels darken the
// scene once and copy it into every target's bytes 0-2 where the mask
// darkens, touch no target where it keeps, and blend the rest.
void blend_menu_pictures(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene, size_t pixels);
// Pixels a band: the band's mask, scene and darkened scene, 8 KiB each,
// stay in the cache while every target passes.
constexpr size_t menu_band_pixels = 2048;

// a = w / 255 and 1 - a for every weight, as the formula computes them.
extern const std::array<double, 256> blend_factor;
extern const std::array<double, 256> blend_complement;

// The formula for a weight 0-255, with its two factors looked up.
inline uint8_t blend_whole(int w, int top, int bottom) {
  return static_cast<uint8_t>(static_cast<int64_t>(top * blend_factor[w] + bottom * blend_complement[w]));
}

// Weight after the mask thresholds.
inline int blend_mask_weight(int m, int low, int high) { return m <= low ? 0 : m >= high ? 255 : m; }

// For one weight w, every top value and every bottom value that occurs in a
// (top, bottom) pair whose formula result lies one below the integer
// quotient, as nibble tables: v is a candidate when
// low[v & 15] & high[v >> 4] is not zero. Values that share a high nibble
// share a bit, so the tables are exact for sets of at most eight high
// nibbles and a superset otherwise. A byte whose top or bottom is no
// candidate needs no formula.
struct NibbleSet {
  uint8_t low[16];
  uint8_t high[16];
};
struct BlendCandidates {
  NibbleSet top;
  NibbleSet bottom;
};
const BlendCandidates& blend_candidates(int w);

// For one weight w, the (top, bottom) pairs whose formula result lies one
// below the integer quotient: bit (top * 256 + bottom) & 7 of byte
// (top * 256 + bottom) >> 3, 8,192 bytes.
const uint8_t* blend_undershoot_bits(int w);

inline bool nibble_member(const NibbleSet& s, int v) { return (s.low[v & 15] & s.high[v >> 4]) != 0; }

// Whether (top, bottom) is one of the pairs in a weight's bit table.
inline bool blend_undershoots_at(const uint8_t* bits, int top, int bottom) {
  const unsigned pair = static_cast<unsigned>(top) * 256u + static_cast<unsigned>(bottom);
  return (bits[pair >> 3] >> (pair & 7) & 1) != 0;
}

// Of the bytes flagged in `special` (bit i: byte i), those whose formula
// result lies one below the integer quotient, from the bit table of one
// weight; the SIMD kernels subtract one there. Only the flagged bytes of the
// runs are read.
inline uint64_t blend_undershoots_of(const uint8_t* bits, const uint8_t* top, const uint8_t* bottom, uint64_t special) {
  uint64_t under = 0;
  for (; special; special &= special - 1) {
    const int i = __builtin_ctzll(special);
    under |= static_cast<uint64_t>(blend_undershoots_at(bits, top[i], bottom[i])) << i;
  }
  return under;
}

// The same where each byte has its own weight.
inline uint64_t blend_undershoots(const uint8_t* top, const uint8_t* bottom, const uint8_t* weight, uint64_t special) {
  uint64_t under = 0;
  for (; special; special &= special - 1) {
    const int i = __builtin_ctzll(special);
    under |= static_cast<uint64_t>(blend_undershoots_at(blend_undershoot_bits(weight[i]), top[i], bottom[i])) << i;
  }
  return under;
}

// One channel the fast way: integer quotient, formula where it is whole.
inline uint8_t blend_channel(int w, int top, int bottom) {
  if (w == 0) return static_cast<uint8_t>(bottom);
  if (w == 255) return static_cast<uint8_t>(top);
  const uint32_t n = static_cast<uint32_t>(top * w + bottom * (255 - w));
  const uint32_t q = (n * 32897u) >> 23;  // n / 255 for every n below 2^16
  return q * 255u == n ? blend_whole(w, top, bottom) : static_cast<uint8_t>(q);
}
