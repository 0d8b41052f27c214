// Every blend kernel this processor runs against the double-precision
// formula, for all 256 x 256 x 256 (weight, top, bottom) inputs, and the
// system menu's blend against its own formula.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/blend.h"
#include "platform/common/alpha_blend.h"

namespace {

// 65,536 (top, bottom) pairs spread over channels 0-2 of 21,846 pixels.
constexpr size_t pair_pixels = (65536 + 2) / 3;

struct Pairs {
  std::vector<uint8_t> top, bottom;
  Pairs() : top(pair_pixels * 4), bottom(pair_pixels * 4) {
    for (size_t k = 0; k < pair_pixels * 3; ++k) {
      const size_t at = k / 3 * 4 + k % 3;
      top[at] = static_cast<uint8_t>(k >> 8);
      bottom[at] = static_cast<uint8_t>(k);
    }
    for (size_t p = 0; p < pair_pixels; ++p) top[p * 4 + 3] = 0xA5, bottom[p * 4 + 3] = 0x5A;
  }
};

// Checks out against want channel by channel; byte 3 must hold `spare`.
::testing::AssertionResult same(const std::vector<uint8_t>& out, const std::vector<uint8_t>& want, uint8_t spare) {
  for (size_t i = 0; i < out.size(); i += 4) {
    uint32_t got, expected;
    std::memcpy(&got, &out[i], 4);
    std::memcpy(&expected, &want[i], 4);
    expected = (expected & 0x00FFFFFFu) | static_cast<uint32_t>(spare) << 24;
    if (got != expected)
      return ::testing::AssertionFailure()
             << "pixel " << i / 4 << ": " << std::hex << got << " instead of " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(Blend, ReferenceFollowsTheFormula) {
  EXPECT_EQ(blend_reference(43, 255, 255), 254);
  EXPECT_EQ(blend_reference(128, 200, 100), 150);
  EXPECT_EQ(blend_reference(128, 0, 200), 99);
  EXPECT_EQ(blend_reference(0, 17, 200), 200);
  EXPECT_EQ(blend_reference(255, 17, 200), 17);
}

TEST(Blend, MenuReferenceFollowsTheFormula) {
  struct Case {
    int m, t, s, want;
  };
  const Case cases[] = {
      {0, 9, 255, 174},   {0, 9, 100, 68},      {0, 9, 51, 34},  // the scene darkened, the picture ignored
      {3, 200, 100, 68},                                         // 3 still darkens
      {4, 200, 100, 101}, {251, 200, 100, 198},                  // 4 and 251 blend, the picture on top
      {252, 17, 200, 17}, {255, 17, 200, 17},                    // 252 and up keep the picture
  };
  for (const Case& c : cases) EXPECT_EQ(menu_blend_reference(c.m, c.t, c.s), c.want) << c.m << " " << c.t << " " << c.s;
}

// The result the formula gives for pair k = top * 256 + bottom.
uint8_t wanted(const std::vector<uint8_t>& want, size_t k) { return want[k / 3 * 4 + k % 3]; }

TEST(Blend, EveryKernelEqualsTheFormulaForAllInputs) {
  const Pairs pairs;
  std::vector<uint8_t> want(pairs.top.size()), frame_want(pairs.top.size()), out(pairs.top.size()),
      mask(pairs.top.size()), mixed_mask(pairs.top.size()), mixed_want(pairs.top.size()), menu_want(pairs.top.size()),
      mixed_menu_want(pairs.top.size());
  std::vector<uint8_t> flat(86 * 4), flat_want(86 * 4);
  std::vector<const BlendKernel*> kernels;
  for (int k = 0; k < blend_kernel_count; ++k)
    if (blend_kernels[k].supported()) kernels.push_back(&blend_kernels[k]);
  ASSERT_GE(kernels.size(), 1u);
  for (int w = 0; w < 256; ++w) {
    for (size_t i = 0; i < want.size(); ++i) want[i] = blend_reference(w, pairs.top[i], pairs.bottom[i]);
    const int thresholded = w <= 3 ? 0 : w >= 252 ? 255 : w;
    for (size_t i = 0; i < want.size(); ++i)
      frame_want[i] = thresholded == w ? want[i] : blend_reference(thresholded, pairs.top[i], pairs.bottom[i]);
    for (size_t p = 0; p < pair_pixels; ++p)
      mask[p * 4] = mask[p * 4 + 1] = mask[p * 4 + 2] = static_cast<uint8_t>(w), mask[p * 4 + 3] = 0x80;
    for (size_t k = 0; k < pair_pixels * 3; ++k) {
      const size_t at = k / 3 * 4 + k % 3;
      mixed_mask[at] = static_cast<uint8_t>(w + k);
      mixed_want[at] = blend_reference(mixed_mask[at], pairs.top[at], pairs.bottom[at]);
      mixed_menu_want[at] = menu_blend_reference(mixed_mask[at], pairs.top[at], pairs.bottom[at]);
    }
    for (size_t i = 0; i < want.size(); ++i) menu_want[i] = menu_blend_reference(w, pairs.top[i], pairs.bottom[i]);
    for (const BlendKernel* kernel : kernels) {
      SCOPED_TRACE(kernel->name);
      // Constant weight, into a third buffer; byte 3 comes from the bottom.
      out.assign(out.size(), 0xEE);
      kernel->constant(out.data(), pairs.top.data(), pairs.bottom.data(), w, pair_pixels);
      ASSERT_TRUE(same(out, want, 0x5A)) << "constant weight " << w;
      // Per-channel mask over the bottom, plain and with the 3/252
      // thresholds; the mask's byte 3 must be ignored.
      out = pairs.bottom;
      kernel->masked(out.data(), pairs.top.data(), mask.data(), pair_pixels, 0, 255);
      ASSERT_TRUE(same(out, want, 0x5A)) << "mask " << w;
      out = pairs.bottom;
      kernel->masked(out.data(), pairs.top.data(), mask.data(), pair_pixels, 3, 252);
      ASSERT_TRUE(same(out, frame_want, 0x5A)) << "frame mask " << w;
      // A mask whose weight changes from channel to channel: over all w,
      // every pair meets every weight on the path for mixed weights.
      out = pairs.bottom;
      kernel->masked(out.data(), pairs.top.data(), mixed_mask.data(), pair_pixels, 0, 255);
      ASSERT_TRUE(same(out, mixed_want, 0x5A)) << "mixed mask " << w;
      // The menu's blend of the top (the picture, in place) over the bottom
      // (the scene); byte 3 of the picture stays.
      out = pairs.top;
      kernel->menu(out.data(), mask.data(), pairs.bottom.data(), pair_pixels);
      ASSERT_TRUE(same(out, menu_want, 0xA5)) << "menu mask " << w;
      out = pairs.top;
      kernel->menu(out.data(), mixed_mask.data(), pairs.bottom.data(), pair_pixels);
      ASSERT_TRUE(same(out, mixed_menu_want, 0xA5)) << "mixed menu mask " << w;
    }
    // One colour over every bottom value: 256 values in 86 pixels.
    for (int t = 0; t < 256; ++t) {
      for (size_t i = 0; i < flat.size(); ++i)
        flat_want[i] = wanted(want, static_cast<size_t>(t) * 256 + static_cast<uint8_t>(i / 4 * 3 + i % 4));
      const uint8_t colour[3] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t), static_cast<uint8_t>(t)};
      for (const BlendKernel* kernel : kernels) {
        for (size_t i = 0; i < flat.size(); ++i) flat[i] = i % 4 == 3 ? 0x3C : static_cast<uint8_t>(i / 4 * 3 + i % 4);
        kernel->flat(flat.data(), colour, w, 86);
        ASSERT_TRUE(same(flat, flat_want, 0x3C)) << kernel->name << " flat colour " << t << " weight " << w;
      }
    }
  }
}

TEST(Blend, MixedWeightsWithinOneStep) {
  // Neighbouring channels with different weights, lengths that leave tails.
  for (int k = 0; k < blend_kernel_count; ++k) {
    const BlendKernel& kernel = blend_kernels[k];
    if (!kernel.supported()) continue;
    SCOPED_TRACE(kernel.name);
    for (size_t pixels : {1u, 7u, 15u, 17u, 33u}) {
      std::vector<uint8_t> top(pixels * 4), bottom(pixels * 4), mask(pixels * 4);
      for (size_t i = 0; i < top.size(); ++i) {
        top[i] = static_cast<uint8_t>(i * 37 + 255);
        bottom[i] = static_cast<uint8_t>(i * 11 + 255);
        mask[i] = static_cast<uint8_t>(i * 53);
      }
      std::vector<uint8_t> out = bottom;
      kernel.masked(out.data(), top.data(), mask.data(), pixels, 0, 255);
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i % 4 == 3 ? bottom[i] : blend_reference(mask[i], top[i], bottom[i])) << pixels << " " << i;
    }
  }
}

// Noise from a linear congruential generator.
std::vector<uint8_t> noise(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

// Runs of a menu mask; their colour bytes only, byte 3 is noise.
enum class MenuRun {
  dark,          // 0-3 throughout
  kept,          // 252-255 throughout
  mixed,         // stretches of noise, 0, 225, 100 and 255
  dark_but_one,  // 0-3, but one byte of the middle pixel 4
  kept_but_one,  // 252-255, but one byte of the middle pixel 251
};
struct MaskRun {
  MenuRun kind;
  size_t pixels;
  int channel = 0;  // of the one byte out of line
};

std::vector<uint8_t> menu_mask(const std::vector<MaskRun>& runs, uint32_t seed) {
  std::vector<uint8_t> mask;
  for (const MaskRun& run : runs) {
    std::vector<uint8_t> m = noise(run.pixels * 4, seed++);
    for (size_t i = 0; i < m.size(); ++i) {
      if (i % 4 == 3) continue;
      switch (run.kind) {
        case MenuRun::dark:
        case MenuRun::dark_but_one:
          m[i] &= 3;
          break;
        case MenuRun::kept:
        case MenuRun::kept_but_one:
          m[i] |= 252;
          break;
        case MenuRun::mixed: {
          const uint8_t stretch[] = {m[i], 0, 225, 100, 255};
          m[i] = stretch[i / 4 / 37 % 5];
          break;
        }
      }
    }
    const size_t odd = run.pixels / 2 * 4 + static_cast<size_t>(run.channel);
    if (run.kind == MenuRun::dark_but_one) m[odd] = 4;
    if (run.kind == MenuRun::kept_but_one) m[odd] = 251;
    mask.insert(mask.end(), m.begin(), m.end());
  }
  return mask;
}

// A copy of bytes placed at a given offset from a 64-byte boundary.
struct Placed {
  std::vector<uint8_t> storage;
  uint8_t* data;
  Placed(const std::vector<uint8_t>& bytes, size_t offset) : storage(bytes.size() + 128) {
    data = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) + offset;
    std::memcpy(data, bytes.data(), bytes.size());
  }
};

TEST(Blend, MenuPicturesEqualTheFormulaForEachPicture) {
  constexpr size_t band = menu_band_pixels;
  struct Case {
    std::vector<MaskRun> runs;
    std::vector<size_t> offsets;  // of each target from a 64-byte boundary
  };
  // Runs of two bands hold a whole band of their kind wherever the bands
  // start, and one byte out of line in the middle of such a band makes it
  // mixed; then a remainder shorter than a band. Frames shorter than one
  // band. Targets placed alike and not.
  const Case cases[] = {
      {{{MenuRun::dark, 2 * band},
        {MenuRun::kept, 2 * band},
        {MenuRun::mixed, band},
        {MenuRun::dark_but_one, 2 * band, 0},
        {MenuRun::dark_but_one, 2 * band, 1},
        {MenuRun::dark_but_one, 2 * band, 2},
        {MenuRun::kept_but_one, 2 * band, 0},
        {MenuRun::kept_but_one, 2 * band, 1},
        {MenuRun::kept_but_one, 2 * band, 2},
        {MenuRun::dark, band / 2},
        {MenuRun::kept, band / 2},
        {MenuRun::mixed, 77}},
       {16, 16, 16, 0, 4, 36, 1}},
      {{{MenuRun::dark, 2 * band}, {MenuRun::mixed, 13}}, {16, 16, 16}},
      {{{MenuRun::kept, 2 * band}, {MenuRun::mixed, 1}}, {0, 0}},
      {{{MenuRun::mixed, 21}}, {16, 20}},
      {{{MenuRun::dark, 1}}, {16}},
      {{{MenuRun::mixed, 2 * band + 5}}, {16, 16, 16, 16}},
  };
  std::vector<const BlendKernel*> kernels;
  for (int k = 0; k < blend_kernel_count; ++k)
    if (blend_kernels[k].supported()) kernels.push_back(&blend_kernels[k]);
  uint32_t seed = 100;
  for (const Case& c : cases) {
    const std::vector<uint8_t> mask = menu_mask(c.runs, seed++), scene = noise(mask.size(), seed++);
    const size_t pixels = mask.size() / 4;
    const int count = static_cast<int>(c.offsets.size());
    SCOPED_TRACE(testing::Message() << pixels << " pixels, " << count << " targets");
    std::vector<std::vector<uint8_t>> pictures, wants;
    for (int k = 0; k < count; ++k) {
      pictures.push_back(noise(mask.size(), seed++));
      wants.push_back(pictures.back());
      for (size_t i = 0; i < mask.size(); ++i)
        if (i % 4 != 3) wants.back()[i] = menu_blend_reference(mask[i], pictures[k][i], scene[i]);
    }
    const Placed placed_mask(mask, 16), placed_scene(scene, 8);
    for (size_t run = 0; run <= kernels.size(); ++run) {
      // Each kernel, then the choice of blend_menu_pictures.
      SCOPED_TRACE(run < kernels.size() ? kernels[run]->name : "blend_menu_pictures");
      std::vector<Placed> targets;
      std::vector<uint8_t*> pointers;
      targets.reserve(count);
      for (int k = 0; k < count; ++k) targets.emplace_back(pictures[k], c.offsets[k]);
      for (Placed& t : targets) pointers.push_back(t.data);
      if (run < kernels.size())
        kernels[run]->menu_pictures(pointers.data(), count, placed_mask.data, placed_scene.data, pixels);
      else blend_menu_pictures(pointers.data(), count, placed_mask.data, placed_scene.data, pixels);
      for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        for (size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(pointers[k][i], wants[k][i]) << "byte " << i;
      }
    }
  }
}

}  // namespace

namespace {

TEST(AlphaBlend, EveryKernelRoundsToTheNearestForAllInputs) {
  const Pairs pairs;
  int checked = 0;
  for (int k = 0; k < alpha_blend_kernel_count; ++k) {
    const AlphaBlendKernel& kernel = alpha_blend_kernels[k];
    if (!kernel.supported()) continue;
    ++checked;
    SCOPED_TRACE(kernel.name);
    std::vector<uint8_t> want(pairs.top.size());
    for (int a = 0; a < 256; ++a) {
      for (size_t i = 0; i < want.size(); ++i) {
        // Nearest integer of the exact rational value, in integers.
        const int n = pairs.top[i] * a + pairs.bottom[i] * (255 - a);
        want[i] = static_cast<uint8_t>((2 * n + 255) / 510);
      }
      std::vector<uint8_t> out = pairs.bottom;
      kernel.blend(out.data(), pairs.top.data(), a, pair_pixels);
      ASSERT_TRUE(same(out, want, 0x5A)) << "alpha " << a;
    }
  }
  EXPECT_GE(checked, 1);
}

}  // namespace
