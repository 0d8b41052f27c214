// AVX-512BW blend kernels: 16 pixels a step, byte masks in mask registers.
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "graphics/blend.h"

// Keep this list equal to the features avx512_supported tests: the compiler may use any
// instruction named here, and a processor without it would fault.
#define SIMD __attribute__((target("avx512f,avx512bw,avx512vl")))
#define SIMD_INLINE SIMD inline __attribute__((always_inline))

// All three features are required. This kernel stands last in blend_kernels, so blend_kernel
// prefers it to AVX2 wherever this returns 1.
int avx512_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
             ? 1
             : 0;
}

namespace {

using Vec = __m512i;
using Mask = uint64_t;
constexpr size_t step_pixels = 16;
constexpr Mask colour_bytes = 0x7777777777777777ull;

// lanes has one bit per pixel for the 32-bit loads and stores, bytes one bit per byte for byte
// operations.
struct Step {
  __mmask16 lanes;
  Mask bytes;
};
SIMD_INLINE Step full_step() { return {0xFFFF, colour_bytes}; }
// Takes 1-15 pixels: 5 give lanes 0x1F and bytes 0x77777. With 16 the 64-bit shift would be by 64,
// which is undefined, so full_step serves there.
SIMD_INLINE Step tail_step(size_t pixels) {
  return {static_cast<__mmask16>((1u << pixels) - 1), colour_bytes & ((1ull << (pixels * 4)) - 1)};
}

template <bool tail>
SIMD_INLINE Vec load(const uint8_t* p, const Step& s) {
  // Pixels outside lanes load as zero and cannot fault, so the last step may end at the end of a
  // buffer.
  return tail ? _mm512_maskz_loadu_epi32(s.lanes, p) : _mm512_loadu_si512(p);
}
template <bool tail>
SIMD_INLINE void store(uint8_t* p, Vec v, const Step& s) {
  // A tail leaves the memory of pixels outside lanes unwritten.
  if (tail) _mm512_mask_storeu_epi32(p, s.lanes, v);
  else _mm512_storeu_si512(p, v);
}
template <bool tail>
SIMD_INLINE void store_colours(uint8_t* p, Vec v, const Step& s) {
  // s.bytes already leaves out byte 3 and the pixels past a tail, so one masked store serves both
  // kinds of step and memory is never read back.
  _mm512_mask_storeu_epi8(p, s.bytes, v);
}

SIMD_INLINE Vec splat8(int v) { return _mm512_set1_epi8(static_cast<char>(v)); }
SIMD_INLINE Vec splat16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
SIMD_INLINE Vec splat32(int v) { return _mm512_set1_epi32(v); }
SIMD_INLINE Vec vxor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
SIMD_INLINE Vec vand(Vec a, Vec b) { return _mm512_and_si512(a, b); }
SIMD_INLINE Vec vor(Vec a, Vec b) { return _mm512_or_si512(a, b); }
SIMD_INLINE Vec add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
SIMD_INLINE Vec sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
SIMD_INLINE Vec mulhi16(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
// Interleaves within each of the four 128-bit lanes, as packus16 packs, so the two halves return
// to their original order.
SIMD_INLINE Vec unpacklo8(Vec a, Vec b) { return _mm512_unpacklo_epi8(a, b); }
SIMD_INLINE Vec unpackhi8(Vec a, Vec b) { return _mm512_unpackhi_epi8(a, b); }
SIMD_INLINE Vec maddubs(Vec a, Vec b) { return _mm512_maddubs_epi16(a, b); }
SIMD_INLINE Vec packus16(Vec a, Vec b) { return _mm512_packus_epi16(a, b); }
SIMD_INLINE Vec shuffle8(Vec table, Vec index) { return _mm512_shuffle_epi8(table, index); }
// Bits of the upper byte move into the lower one, so candidates masks the result with 0x0F before
// using it as an index.
SIMD_INLINE Vec srl16_4(Vec v) { return _mm512_srli_epi16(v, 4); }
// shuffle8 looks up only within its own 128-bit lane, so each of the four needs its own copy of
// the table.
SIMD_INLINE Vec broadcast16(const uint8_t* p) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
SIMD_INLINE Mask test_bytes(Vec a, Vec b) { return _mm512_test_epi8_mask(a, b); }
SIMD_INLINE Mask equal_bytes(Vec a, Vec b) { return _mm512_cmpeq_epi8_mask(a, b); }
SIMD_INLINE Vec opaque_select(Vec w, Vec b, Vec t) {
  return _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(w, splat8(-1)) & colour_bytes, b, t);
}
// The blend takes its last operand where the mask bit is set, hence old before v.
SIMD_INLINE Vec keep_spare(Vec v, Vec old) { return _mm512_mask_blend_epi8(colour_bytes, old, v); }
SIMD_INLINE Vec less_one(Vec v, Mask m) { return _mm512_mask_sub_epi8(v, m, v, splat8(1)); }
SIMD_INLINE Vec select_bytes(Mask m, Vec a, Vec b) { return _mm512_mask_blend_epi8(m, a, b); }
// The second comparison sees the weights already zeroed by the first. With low 10 and high 200, a
// weight of 10 gives 0, 11 stays 11 and 200 gives 255.
SIMD_INLINE Vec thresholded(Vec w, Vec low, Vec high) {
  w = _mm512_mask_mov_epi8(w, _mm512_cmple_epu8_mask(w, low), _mm512_setzero_si512());
  return _mm512_mask_mov_epi8(w, _mm512_cmpge_epu8_mask(w, high), splat8(-1));
}
SIMD_INLINE int first_byte(Vec w) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(w)) & 0xFF; }
SIMD_INLINE Vec splat_first(Vec w) { return _mm512_broadcastb_epi8(_mm512_castsi512_si128(w)); }

#include "graphics/blend_simd.h"

}  // namespace

// With low 0 and high 255 simd_masked leaves the thresholding out, since both limits map to
// themselves.
void blend_masked_avx512(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  simd_masked(out, top, mask, pixels, low, high);
}
// Weights 0 and 255 have empty candidate tables, so their quotients stand uncorrected. The first
// call for any weight builds the tables of all weights.
void blend_constant_avx512(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  simd_constant(out, top, bottom, weight, pixels);
}
void blend_flat_avx512(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  simd_flat(out, colour, weight, pixels);
}
// A target 40 bytes past a 64-byte boundary first gets a tail step of 16 - 10 = 6 pixels, then
// whole steps.
void blend_menu_avx512(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels) {
  simd_menu(target, mask, scene, pixels);
}
// A band is 128 steps here. Only the first target sets where steps begin; others aligned
// differently still blend correctly, through unaligned loads and stores.
void blend_menu_pictures_avx512(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                                size_t pixels) {
  simd_menu_pictures(targets, count, mask, scene, pixels);
}
