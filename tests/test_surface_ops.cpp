// Block copies keep `generation` as a change counter: it moves exactly when
// pixels change, and a whole copy that repeats the last one is skipped.
// Surfaces live for the process, as in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

void fill(Surface* s, uint8_t value) {
  std::memset(s->pixels, value, pixel_bytes);
  surface_touch(s);
}

DibHeader header() {
  DibHeader h{};
  h.header_size = 40;
  h.width = screen_width;
  h.height = screen_height;
  h.planes = 1;
  h.bit_count = 32;
  return h;
}

}  // namespace

TEST(SurfaceOps, GenerationMovesOnlyWhenPixelsChange) {
  static Surface* const a = surface_create();
  static Surface* const b = surface_create();
  fill(a, 7);
  fill(b, 7);
  const uint32_t before = b->generation;
  surface_blit(b, 10, 10, 50, 50, a, 0, 0);  // same bytes
  EXPECT_EQ(b->generation, before);
  a->pixels[0] = 9;  // bottom-left pixel
  surface_touch(a);
  surface_blit(b, 0, 599, 1, 1, a, 0, 599);
  EXPECT_EQ(b->generation, before + 1);
  EXPECT_EQ(b->pixels[0], 9);

  static uint8_t buffer[pixel_block_bytes];
  std::memset(buffer, 9, sizeof buffer);
  const DibHeader h = header();
  const uint32_t drawn = b->generation;
  surface_draw_pixels(b, 100, 100, 16, 16, buffer, &h, 100, 0);
  EXPECT_EQ(b->generation, drawn + 1);
  surface_draw_pixels(b, 100, 100, 16, 16, buffer, &h, 100, 0);
  EXPECT_EQ(b->generation, drawn + 1);
}

TEST(SurfaceOps, RepeatedWholeCopyIsSkippedUntilEitherSideChanges) {
  static Surface* const src = surface_create();
  static Surface* const dst = surface_create();
  fill(src, 1);
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  ASSERT_EQ(dst->pixels[1234], 1);
  const uint32_t copied = dst->generation;
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  EXPECT_EQ(dst->generation, copied);

  fill(src, 2);  // the source changed: copied again
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  EXPECT_EQ(dst->pixels[1234], 2);

  fill(dst, 3);  // the destination changed: copied again
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  EXPECT_EQ(dst->pixels[1234], 2);

  static Surface* const other = surface_create();  // another source
  fill(other, 4);
  surface_blit(dst, 0, 0, screen_width, screen_height, other, 0, 0);
  EXPECT_EQ(dst->pixels[1234], 4);
}

// The changed rectangle covers exactly the pixels a copy changed, whatever
// the copy's own rectangle, and grows over successive copies.
TEST(SurfaceOps, ChangedRectangleCoversThePixelsThatChanged) {
  static Surface* const src = surface_create();
  static Surface* const dst = surface_create();
  auto put = [](Surface* s, int x, int y, uint8_t v) { s->pixels[((599 - y) * 800 + x) * 4 + 1] = v; };
  auto empty = [](Surface* s) { s->changed_left = s->changed_top = s->changed_right = s->changed_bottom = 0; };
  auto rect = [](const Surface* s) {
    return std::vector<int>{s->changed_left, s->changed_top, s->changed_right, s->changed_bottom};
  };
  fill(src, 5);
  fill(dst, 5);
  empty(dst);
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);  // nothing differs
  EXPECT_EQ(rect(dst), (std::vector<int>{0, 0, 0, 0}));

  put(src, 30, 40, 1);  // a glyph's worth: two pixels far apart on two rows
  put(src, 57, 67, 1);
  surface_touch(src);
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  EXPECT_EQ(rect(dst), (std::vector<int>{30, 40, 58, 68}));
  EXPECT_EQ(std::memcmp(dst->pixels, src->pixels, pixel_bytes), 0);

  put(src, 799, 599, 2);  // a second copy widens it
  surface_touch(src);
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  EXPECT_EQ(rect(dst), (std::vector<int>{30, 40, 800, 600}));

  empty(dst);  // an overlapping copy within the surface, one pixel right
  for (int x = 100; x < 105; ++x) put(dst, x, 10, static_cast<uint8_t>(x - 90));
  surface_blit(dst, 101, 10, 20, 1, dst, 100, 10);
  EXPECT_EQ(rect(dst), (std::vector<int>{101, 10, 106, 11}));
  for (int x = 100; x < 107; ++x)
    EXPECT_EQ(dst->pixels[((599 - 10) * 800 + x) * 4 + 1], x == 100 ? 10 : x < 106 ? x - 91 : 5) << x;

  empty(dst);
  surface_touch(dst);  // a direct write may have changed anything
  EXPECT_EQ(rect(dst), (std::vector<int>{0, 0, 800, 600}));
}

// A whole copy that follows the last one after only the source changed
// copies the source's changes alone; whatever else happened in between, the
// destination ends up equal to the source.
TEST(SurfaceOps, CopyAfterOnlyTheSourceChangedTakesItsChangesAndNothingIsLost) {
  static Surface* const src = surface_create();
  static Surface* const first = surface_create();
  static Surface* const second = surface_create();
  static Surface* const patch = surface_create();
  fill(patch, 9);
  auto copy_whole = [](Surface* dst) { surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0); };
  auto same = [](const Surface* a) { return std::memcmp(a->pixels, src->pixels, pixel_bytes) == 0; };
  fill(src, 1);
  copy_whole(first);
  copy_whole(second);
  const struct {
    const char* what;
    void (*change)();
  } steps[] = {
      {"a small copy into the source", [] { surface_blit(src, 10, 20, 5, 3, patch, 0, 0); }},
      {"two copies far apart",
       [] {
         surface_blit(src, 0, 0, 1, 1, patch, 0, 0);
         surface_blit(src, 799, 599, 1, 1, patch, 0, 0);
       }},
      {"a direct write",
       [] {
         src->pixels[4 * 1234] = 77;
         surface_touch(src);
       }},
      {"the destination changed too",
       [] {
         fill(patch, 3);
         surface_blit(first, 100, 100, 8, 8, patch, 0, 0);
         surface_blit(src, 300, 300, 8, 8, patch, 0, 0);
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    copy_whole(first);  // resets the source's trail: the second copy finds it changed since
    EXPECT_TRUE(same(first));
    copy_whole(second);
    EXPECT_TRUE(same(second));
  }
}

#ifndef NDEBUG
TEST(SurfaceOpsDeathTest, DirectWriteWithoutTouchIsCaught) {
  static Surface* const src = surface_create();
  static Surface* const dst = surface_create();
  surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0);
  src->pixels[0] = 5;  // no surface_touch
  EXPECT_DEATH(surface_blit(dst, 0, 0, screen_width, screen_height, src, 0, 0), "surface_touch");
}
#endif

// A pixel copy looks at the source page by page and skips writing zeros
// where the destination holds zeros already: whatever either held, the
// destination ends with the source's bytes and nothing past them changes.
TEST(SurfaceOps, PixelCopiesLeaveTheSourcesBytes) {
  struct Case {
    const char* name;
    size_t offset, bytes;  // into a fresh block
    uint8_t source_fill, destination_fill;
    bool source_noise;                // every third page of the source noise, the rest source_fill
    bool destination_sparse = false;  // destination_fill on every other page only, the rest never touched
  };
  const Case cases[] = {
      {"noise and zeros into a fresh block", 0, pixel_bytes, 0, 0, true},
      {"zeros over a picture", 0, pixel_bytes, 0, 0x5A, false},
      {"noise over a picture, from inside a page to inside another", 100, 3 * pixel_page_bytes + 17, 0, 0x5A, true},
      {"a picture over itself", 0, pixel_bytes, 0x5A, 0x5A, false},
      {"one byte", 4095, 1, 7, 0, false},
      {"zeros over a block written on every other page", 0, pixel_bytes, 0, 0x5A, false, true},
      {"noise over a block written on every other page", 50, pixel_bytes - 50, 0, 0x5A, true, true},
  };
  for (const Case& c : cases) {
    uint8_t* block = plat_alloc_pixel_block();
    ASSERT_NE(block, nullptr);
    if (c.destination_sparse) {
      for (size_t page = 0; page * pixel_page_bytes < pixel_block_bytes; page += 2)
        std::memset(block + page * pixel_page_bytes, c.destination_fill,
                    std::min(pixel_page_bytes, pixel_block_bytes - page * pixel_page_bytes));
    } else {
      std::memset(block, c.destination_fill, pixel_block_bytes);
    }
    std::vector<uint8_t> source(c.bytes, c.source_fill);
    uint32_t seed = 99;
    for (size_t i = 0; i < c.bytes; ++i) {
      seed = seed * 1664525u + 1013904223u;
      if (c.source_noise && (c.offset + i) / pixel_page_bytes % 3 == 0) source[i] = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> expect(block, block + pixel_block_bytes);
    std::copy(source.begin(), source.end(), expect.begin() + static_cast<std::ptrdiff_t>(c.offset));
    plat_copy_pixels(block + c.offset, source.data(), c.bytes);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), block)) << c.name;
    plat_free_pixel_block(block);
  }
}
