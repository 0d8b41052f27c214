// Every blend kernel this processor runs against the double-precision
// formula, for all 256 x 256 x 256 (weight, top, bottom) inputs.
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

// The result the formula gives for pair k = top * 256 + bottom.
uint8_t wanted(const std::vector<uint8_t>& want, size_t k) { return want[k / 3 * 4 + k % 3]; }

TEST(Blend, EveryKernelEqualsTheFormulaForAllInputs) {
  const Pairs pairs;
  std::vector<uint8_t> want(pairs.top.size()), frame_want(pairs.top.size()), out(pairs.top.size()),
      mask(pairs.top.size()), mixed_mask(pairs.top.size()), mixed_want(pairs.top.size());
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
    }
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
