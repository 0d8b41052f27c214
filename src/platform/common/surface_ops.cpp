// Surfaces and block copies: plain memory operations shared by both backends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int row_bytes = screen_width * 4;

inline uint8_t* row(uint8_t* pixels, int y) { return pixels + (screen_height - 1 - y) * row_bytes; }
inline const uint8_t* row(const uint8_t* pixels, int y) { return pixels + (screen_height - 1 - y) * row_bytes; }

// Where a start lies before 0, both starts move on by as much and the
// length shrinks by it.
void clip_start(int& start, int& other, int& length) {
  if (start >= 0) return;
  other -= start;
  length += start;
  start = 0;
}

// Clips a w x h copy from (sx, sy) to (dx, dy) to both 800x600 areas.
bool clip(int& dx, int& dy, int& w, int& h, int& sx, int& sy) {
  clip_start(sx, dx, w);
  clip_start(sy, dy, h);
  clip_start(dx, sx, w);
  clip_start(dy, sy, h);
  w = std::min({w, screen_width - dx, screen_width - sx});
  h = std::min({h, screen_height - dy, screen_height - sy});
  return w > 0 && h > 0;
}

}  // namespace

namespace {

// The address sanitiser watches the bounds of the allocator's blocks only,
// and a browser's memory has no pages to map: both take the allocator's.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool allocator_blocks = true;
#elif defined(__has_feature)
constexpr bool allocator_blocks = __has_feature(address_sanitizer);
#else
constexpr bool allocator_blocks = false;
#endif

constexpr size_t mapped_block_bytes = (pixel_block_bytes + pixel_page_bytes - 1) / pixel_page_bytes * pixel_page_bytes;

}  // namespace

uint8_t* plat_alloc_pixel_block() {
  if (allocator_blocks) return static_cast<uint8_t*>(std::calloc(1, pixel_block_bytes));
  // A mapping of its own, which the system fills with zero pages only as
  // they are written, and which goes back whole when it is freed.
  void* mapped = mmap(nullptr, mapped_block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
}

void plat_free_pixel_block(uint8_t* block) {
  if (!block) return;
  if (allocator_blocks) std::free(block);
  else munmap(block, mapped_block_bytes);
}

namespace {

bool all_zero(const uint8_t* p, size_t n) {
  static const uint8_t zeros[pixel_page_bytes] = {};
  return std::memcmp(p, zeros, n) == 0;
}

// The system's page table entries of this process, which say of a page
// whether anything was ever mapped there (present, bit 63) or put in swap
// (bit 62); -1 where they cannot be read or the pages are not of
// pixel_page_bytes.
int pagemap_fd() {
  static const int fd = allocator_blocks || sysconf(_SC_PAGESIZE) != static_cast<long>(pixel_page_bytes)
                            ? -1
                            : open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  return fd;
}

// Of the destination's pages, those that were never touched: they read as
// zero without being looked at. The entries are read a run of pages at a
// time, as the copy first needs them.
struct UntouchedPages {
  static constexpr size_t run = 64;
  uintptr_t first = 0;
  size_t count = 0;
  uint64_t entries[run] = {};

  bool contains(const uint8_t* p) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(p) / pixel_page_bytes;
    if (page < first || page >= first + count) {
      const int fd = pagemap_fd();
      if (fd < 0) return false;
      const ssize_t got = pread(fd, entries, sizeof entries, static_cast<off_t>(page * sizeof(uint64_t)));
      first = page;
      count = got > 0 ? static_cast<size_t>(got) / sizeof(uint64_t) : 0;
      if (count == 0) return false;
    }
    return (entries[page - first] >> 62) == 0;
  }
};

}  // namespace

void plat_copy_pixels(uint8_t* destination, const uint8_t* source, size_t bytes) {
  // The first page may be cut short where the destination does not start
  // at a page's boundary. Only where the source holds zeros is the
  // destination looked at: a page never touched is left so (the page
  // table says so), any other is read and cleared if it is not zero. A
  // page never written but read maps the system's one zero page, and
  // writing it later costs a second fault and a flush of every thread's
  // translations, so a page is never read only to be found untouched, and
  // a page the source writes anyway is written without looking.
  UntouchedPages untouched;
  const size_t into_page = reinterpret_cast<uintptr_t>(destination) % pixel_page_bytes;
  size_t step = pixel_page_bytes - into_page;
  for (size_t at = 0; at < bytes; at += step, step = pixel_page_bytes) {
    const size_t n = std::min(step, bytes - at);
    if (!all_zero(source + at, n)) std::memcpy(destination + at, source + at, n);
    else if (!untouched.contains(destination + at) && !all_zero(destination + at, n))
      std::memset(destination + at, 0, n);
  }
}

Surface* surface_create() {
  Surface* s = static_cast<Surface*>(std::calloc(1, sizeof(Surface)));
  s->pixels = plat_alloc_pixel_block();
  return s;
}

void surface_release(Surface* s) {
  if (!s) return;
  plat_free_pixel_block(s->pixels);
  std::free(s);
}

namespace {

// What a copy changed: the bounding rectangle of the pixels it changed.
struct Change {
  int left = screen_width, top = screen_height, right = 0, bottom = 0;
  bool any() const { return right > left; }
  // Returns whether a pixel changed.
  int note(Surface* dst) const {
    if (!any()) return 0;
    surface_next_generation(dst);
    surface_note_change(dst, left, top, right, bottom);
    return 1;
  }
};

// Where two byte runs of equal length first differ, from the start; bytes
// if they do not.
inline size_t first_difference(const uint8_t* a, const uint8_t* b, size_t bytes) {
  constexpr size_t step = 64;
  size_t i = 0;
  while (i + step <= bytes && std::memcmp(a + i, b + i, step) == 0) i += step;
  while (i < bytes && a[i] == b[i]) ++i;
  return i;
}

// One past where they last differ, given that they differ at or after from.
inline size_t last_difference_end(const uint8_t* a, const uint8_t* b, size_t from, size_t bytes) {
  constexpr size_t step = 64;
  size_t i = bytes;
  while (i - from >= step && std::memcmp(a + i - step, b + i - step, step) == 0) i -= step;
  while (a[i - 1] == b[i - 1]) --i;
  return i;
}

// Copies row y (x0 its first pixel) unless it already holds those bytes
// (`held`: the row itself, or zeros for a surface never written); only the
// bytes between the first and the last that differ are moved, and change
// covers their pixels. Rows that overlap are read before any byte is
// moved, as memmove reads them.
inline void copy_row(uint8_t* to, const uint8_t* held, const uint8_t* from, size_t bytes, int x0, int y,
                     Change& change) {
  if (std::memcmp(held, from, bytes) == 0) return;
  const size_t first = first_difference(held, from, bytes);
  const size_t end = last_difference_end(held, from, first, bytes);
  std::memmove(to + first, from + first, end - first);
  change.left = std::min(change.left, x0 + static_cast<int>(first / 4));
  change.right = std::max(change.right, x0 + static_cast<int>((end + 3) / 4));
  change.top = std::min(change.top, y);
  change.bottom = std::max(change.bottom, y + 1);
}

// The last whole-surface copy into each destination: its source, the
// source's generation then and the destination's generation after it. A
// copy that would repeat it changes nothing and is skipped, which keeps a
// loop presenting an unchanged screen every millisecond nearly free. It
// relies on every write bumping the generation (surface_touch after direct
// writes); debug builds check that it holds, at the first repeat and at
// every 64th after it: a write that skipped the bump stays until a check
// sees it, and a check of every repeat would compare the whole screen at
// every tick. A copy that follows the last one after only the source
// changed copies the source's trail alone (debug builds check every such
// copy).
struct CopyRecord {
  const Surface* dst;
  const Surface* src;
  uint32_t src_generation;
  uint32_t dst_generation;
  uint32_t repeats;
};
CopyRecord copy_records[8];
size_t next_record;

CopyRecord* record_of(const Surface* dst) {
  for (CopyRecord& r : copy_records)
    if (r.dst == dst) return &r;
  return nullptr;
}

bool repeats_last_copy(const Surface* dst, const Surface* src) {
  CopyRecord* r = record_of(dst);
  if (!r || r->src != src || r->src_generation != src->generation || r->dst_generation != dst->generation) return false;
#ifndef NDEBUG
  if (r->repeats++ % 64 == 0 && std::memcmp(dst->pixels, src->pixels, pixel_bytes) != 0) {
    std::fprintf(stderr, "surface written without surface_touch: a repeated copy would leave it stale\n");
    std::abort();
  }
#endif
  return true;
}

// After the last whole copy into dst, only src changed, and its trail holds
// every change since: the copy needs to cover the trail alone.
bool follows_last_copy(const Surface* dst, const Surface* src) {
  const CopyRecord* r = record_of(dst);
  return r && r->src == src && r->dst_generation == dst->generation && src->trail_generation == r->src_generation;
}

void note_copy(const Surface* dst, const Surface* src) {
  CopyRecord* r = record_of(dst);
  if (!r) {
    r = &copy_records[next_record];
    next_record = (next_record + 1) % (sizeof copy_records / sizeof copy_records[0]);
  }
  *r = CopyRecord{dst, src, src->generation, dst->generation, 0};
  src->trail_generation = src->generation;
  src->trail_left = src->trail_top = src->trail_right = src->trail_bottom = 0;
}

}  // namespace

void surface_forget_copies() {
  for (CopyRecord& r : copy_records) r = CopyRecord{};
  next_record = 0;
}

int surface_blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy) {
  if (!dst || !src) return 0;
  if (!clip(dx, dy, w, h, sx, sy)) return 0;
  const bool whole = dst != src && dx == 0 && dy == 0 && sx == 0 && sy == 0 && w == screen_width && h == screen_height;
  if (whole && repeats_last_copy(dst, src)) return 0;
  const bool trail_only = whole && follows_last_copy(dst, src);
  if (trail_only) {
    // Outside the trail the two still hold the same pixels.
    dx = sx = src->trail_left;
    dy = sy = src->trail_top;
    w = std::max(src->trail_right - src->trail_left, 0);
    h = std::max(src->trail_bottom - src->trail_top, 0);
  }
  const size_t bytes = static_cast<size_t>(w) * 4;
  Change change;
  // A surface never written holds zeros, which are compared instead of its
  // pages: reading a page before it is ever written maps the system's zero
  // page, and the write that follows then costs a second fault and a flush
  // of every thread's translations.
  static const uint8_t zero_row[row_bytes] = {};
  const bool fresh = dst->generation == 0 && dst != src;
  auto held = [&](uint8_t* to) -> const uint8_t* { return fresh ? zero_row : to; };
  if (dst == src && dy > sy) {
    for (int y = h - 1; y >= 0; --y) {
      uint8_t* to = row(dst->pixels, dy + y) + dx * 4;
      copy_row(to, held(to), row(src->pixels, sy + y) + sx * 4, bytes, dx, dy + y, change);
    }
  } else {
    for (int y = 0; y < h; ++y) {
      uint8_t* to = row(dst->pixels, dy + y) + dx * 4;
      copy_row(to, held(to), row(src->pixels, sy + y) + sx * 4, bytes, dx, dy + y, change);
    }
  }
  const int changed = change.note(dst);
#ifndef NDEBUG
  if (trail_only && std::memcmp(dst->pixels, src->pixels, pixel_bytes) != 0) {
    std::fprintf(stderr, "surface written without surface_touch: a copy of its changes alone left it stale\n");
    std::abort();
  }
#endif
  if (whole) note_copy(dst, src);
  return changed;
}

int surface_draw_pixels(Surface* dst, int dx, int dy, int w, int h, const uint8_t* pixels, const DibHeader* header,
                        int sx, int sy_from_bottom) {
  if (!dst || !pixels || !header || header->width != screen_width || header->height != screen_height) return 0;
  // The source rectangle's top line in screen coordinates.
  int sy = screen_height - (sy_from_bottom + h);
  if (!clip(dx, dy, w, h, sx, sy)) return 0;
  Change change;
  for (int y = 0; y < h; ++y)
    copy_row(row(dst->pixels, dy + y) + dx * 4, row(dst->pixels, dy + y) + dx * 4, row(pixels, sy + y) + sx * 4,
             static_cast<size_t>(w) * 4, dx, dy + y, change);
  return change.note(dst);
}
