// AVX2 blend kernels: 8 pixels a step, byte masks from movemask.
#include <immintrin.h>

#include "graphics/blend.h"

// The attribute turns on AVX2 for the marked functions alone, so the rest of the file needs no
// AVX2 and blend_kernel can ask avx2_supported before any of them runs.
#define SIMD __attribute__((target("avx2")))
#define SIMD_INLINE SIMD inline __attribute__((always_inline))

int avx2_supported() { return __builtin_cpu_supports("avx2") ? 1 : 0; }

namespace {

using Vec = __m256i;
using Mask = uint32_t;
constexpr size_t step_pixels = 8;
// Each hex digit covers one pixel: 7 sets the bits of bytes 0-2 and leaves that of byte 3 clear.
constexpr Mask colour_bytes = 0x77777777u;

// The same pixels in two forms: lanes is all ones in each 32-bit lane to load or store, bytes has
// one bit per colour byte.
struct Step {
  __m256i lanes;
  Mask bytes;
};
SIMD_INLINE Step full_step() { return {_mm256_set1_epi32(-1), colour_bytes}; }
// Takes 1-7 pixels: 3 give lanes 0-2 set and bytes 0x777. A full 8 would shift a 32-bit value by
// 32, which is undefined, so full_step serves there.
SIMD_INLINE Step tail_step(size_t pixels) {
  const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(pixels)), index),
          colour_bytes & ((1u << (pixels * 4)) - 1)};
}

template <bool tail>
SIMD_INLINE Vec load(const uint8_t* p, const Step& s) {
  // The masked load gives zero for pixels past the run and cannot fault on them, so a run may end
  // where its buffer does.
  return tail ? _mm256_maskload_epi32(reinterpret_cast<const int*>(p), s.lanes)
              : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
template <bool tail>
SIMD_INLINE void store(uint8_t* p, Vec v, const Step& s) {
  if (tail) _mm256_maskstore_epi32(reinterpret_cast<int*>(p), s.lanes, v);
  else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

SIMD_INLINE Vec splat8(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
// The cast keeps the low 16 bits: 44975 becomes a negative short, but mulhi16 reads the same bits
// as unsigned.
SIMD_INLINE Vec splat16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
SIMD_INLINE Vec splat32(int v) { return _mm256_set1_epi32(v); }
SIMD_INLINE Vec vxor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
SIMD_INLINE Vec vand(Vec a, Vec b) { return _mm256_and_si256(a, b); }
SIMD_INLINE Vec vor(Vec a, Vec b) { return _mm256_or_si256(a, b); }
SIMD_INLINE Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
SIMD_INLINE Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
// Must be unsigned: n + 1 reaches 255 * 255 + 1 = 65026, beyond a signed 16-bit lane.
SIMD_INLINE Vec mulhi16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
// The unpacks and packus16 all work within 128-bit lanes, so packing the low and high halves
// restores the original byte order.
SIMD_INLINE Vec unpacklo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
SIMD_INLINE Vec unpackhi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
SIMD_INLINE Vec maddubs(Vec a, Vec b) { return _mm256_maddubs_epi16(a, b); }
SIMD_INLINE Vec packus16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
SIMD_INLINE Vec shuffle8(Vec table, Vec index) { return _mm256_shuffle_epi8(table, index); }
SIMD_INLINE Vec srl16_4(Vec v) { return _mm256_srli_epi16(v, 4); }
SIMD_INLINE Vec broadcast16(const uint8_t* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
SIMD_INLINE Mask bytes_set(Vec v) { return static_cast<Mask>(_mm256_movemask_epi8(v)); }
// Compares with zero and inverts, since movemask can only collect the top bit of each byte.
SIMD_INLINE Mask test_bytes(Vec a, Vec b) {
  return ~bytes_set(_mm256_cmpeq_epi8(_mm256_and_si256(a, b), _mm256_setzero_si256()));
}
SIMD_INLINE Mask equal_bytes(Vec a, Vec b) { return bytes_set(_mm256_cmpeq_epi8(a, b)); }
// The AND clears the selector in byte 3, so that byte comes from b even where its weight is 255.
SIMD_INLINE Vec opaque_select(Vec w, Vec b, Vec t) {
  return _mm256_blendv_epi8(b, t, _mm256_and_si256(_mm256_cmpeq_epi8(w, splat8(-1)), splat32(0x00FFFFFF)));
}
SIMD_INLINE Vec keep_spare(Vec v, Vec old) {
  return _mm256_blendv_epi8(v, old, splat32(static_cast<int>(0xFF000000u)));
}
// No byte store under a mask here: byte 3 is read back and rewritten.
template <bool tail>
SIMD_INLINE void store_colours(uint8_t* p, Vec v, const Step& s) {
  store<tail>(p, keep_spare(v, load<tail>(p, s)), s);
}
// Bit i of m spread to byte i: 0xFF there, 0 elsewhere.
SIMD_INLINE Vec spread(Mask m) {
  // The shuffle cannot cross 128-bit lanes, so m is first copied into every 32-bit lane. Byte 10,
  // for example, receives byte 1 of m and is tested against 0x04, which is bit 10 of m.
  const Vec bytes = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(m)),
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const Vec bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bits), bits);
}
SIMD_INLINE Vec less_one(Vec v, Mask m) { return _mm256_add_epi8(v, spread(m)); }  // adding -1 there
SIMD_INLINE Vec select_bytes(Mask m, Vec a, Vec b) { return _mm256_blendv_epi8(a, b, spread(m)); }
SIMD_INLINE Vec thresholded(Vec w, Vec low, Vec high) {
  // Unsigned comparison through min and max, as AVX2 compares bytes for order only as signed:
  // min(w, low) == w means w <= low. With 3 and 252, a weight of 3 gives 0, 4 stays 4 and 252
  // gives 255.
  const Vec at_most_low = _mm256_cmpeq_epi8(_mm256_min_epu8(w, low), w);
  const Vec at_least_high = _mm256_cmpeq_epi8(_mm256_max_epu8(w, high), w);
  return _mm256_or_si256(_mm256_andnot_si256(at_most_low, w), at_least_high);
}
SIMD_INLINE int first_byte(Vec w) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(w)) & 0xFF; }
SIMD_INLINE Vec splat_first(Vec w) { return _mm256_broadcastb_epi8(_mm256_castsi256_si128(w)); }

#include "graphics/blend_simd.h"

}  // namespace

// The wrappers have external names and no target attribute. They can call the simd_ functions,
// which are not forced inline, but not the SIMD_INLINE helpers directly.
void blend_masked_avx2(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  simd_masked(out, top, mask, pixels, low, high);
}
void blend_constant_avx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  simd_constant(out, top, bottom, weight, pixels);
}
// The weight must lie within 0-255, because it is multiplied by 0x010101 to fill three bytes and a
// larger one would carry into its neighbours.
void blend_flat_avx2(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  simd_flat(out, colour, weight, pixels);
}
// A target 20 bytes past a 32-byte boundary first gets a tail step of 8 - 5 = 3 pixels, then whole
// steps.
void blend_menu_avx2(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels) {
  simd_menu(target, mask, scene, pixels);
}
// A band of 2048 pixels is 256 steps here.
void blend_menu_pictures_avx2(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                              size_t pixels) {
  simd_menu_pictures(targets, count, mask, scene, pixels);
}
