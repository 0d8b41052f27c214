// A music piece decoded ahead of the hook on a thread of its own.
#include "platform/desktop/music_feed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// A decoder that gives nothing this many times in a row has ended.
constexpr int empty_reads_at_end = 1000;

// The ring's bytes free with `r` taken.
size_t room_in(const MusicFeed* f, uint64_t r) {
  return f->capacity - static_cast<size_t>(f->written.load(std::memory_order_relaxed) - r);
}

// A fresh decoder for the next pass: one rewound would carry the
// converter's state from the end into the start of a resampled piece.
// The old one is kept when no new one can be made.
void renew_decoder(MusicFeed* f) {
  MusicDecoder* d = music_decoder_open_memory(f->bytes.data(), f->bytes.size(), f->format);
  if (!d) return music_decoder_rewind(f->decoder);
  music_decoder_free(f->decoder);
  f->decoder = d;
}

// Decodes one block into the ring, or moves on to the next pass; false when
// there is nothing to do until the hook takes more or moves on.
bool write_some(MusicFeed* f, int* empty) {
  if (f->pass_written) {
    if (f->writing_pass > f->reading_pass.load(std::memory_order_acquire)) return false;
    ++f->writing_pass;
    f->pass_written = false;
    renew_decoder(f);
  }
  const size_t room = room_in(f, f->read.load());
  if (!f->filling && room < f->capacity / 2) return false;
  f->filling = room >= f->format.frame_bytes;
  if (!f->filling) return false;
  uint8_t block[music_decode_block];
  bool done = false;
  const size_t got = music_decoder_read(f->decoder, f->format, block, room, &done);
  const uint64_t w = f->written.load(std::memory_order_relaxed);
  const size_t at = static_cast<size_t>(w % f->capacity);
  const size_t run = std::min(got, f->capacity - at);
  std::memcpy(f->ring.get() + at, block, run);
  std::memcpy(f->ring.get(), block + run, got - run);
  f->written.store(w + got, std::memory_order_release);
  *empty = got > 0 ? 0 : *empty + 1;
  if (done || *empty >= empty_reads_at_end) {
    *empty = 0;
    // The slot of the pass after next, which no one reads now, first.
    f->ends[(f->writing_pass + 1) % 4].store(MusicFeed::no_end, std::memory_order_relaxed);
    f->ends[f->writing_pass % 4].store(w + got, std::memory_order_release);
    f->pass_written = true;
  }
  return true;
}

void run(MusicFeed* f) {
  for (int empty = 0;;) {
    const uint32_t seen = f->wake.load(std::memory_order_acquire);
    if (f->halt.load(std::memory_order_relaxed)) return;
    if (write_some(f, &empty)) continue;
    f->asleep.store(true);
    if (!write_some(f, &empty)) f->wake.wait(seen, std::memory_order_acquire);
    f->asleep.store(false);
  }
}

// Decodes the first `first` bytes of the piece, or as far as it goes.
void write_first(MusicFeed* f, size_t first) {
  for (int empty = 0; f->written.load(std::memory_order_relaxed) < first && !f->pass_written;)
    if (!write_some(f, &empty)) break;
}

void reset(MusicFeed* f) {
  f->written = 0;
  f->read = 0;
  for (auto& end : f->ends) end = MusicFeed::no_end;
  f->reading_pass = 0;
  f->writing_pass = 0;
  f->pass_written = false;
  f->filling = true;
  f->halt = false;
}

bool start_thread(MusicFeed* f, size_t first) {
  write_first(f, first);
  try {
    f->thread = std::thread(run, f);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool same_file(const MusicFeed* f, const struct stat& st) {
  return st.st_dev == f->device && st.st_ino == f->inode && st.st_size == f->size &&
         st.st_mtim.tv_sec == f->changed.tv_sec && st.st_mtim.tv_nsec == f->changed.tv_nsec;
}

// Reads `size` bytes from the start of the file; false when it holds fewer.
bool read_all(int fd, uint8_t* out, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The file holds the bytes read, compared a block at a time.
bool same_bytes(const MusicFeed* f, int fd) {
  uint8_t block[65536];
  for (size_t at = 0; at < f->bytes.size();) {
    const size_t n = std::min(sizeof block, f->bytes.size() - at);
    const ssize_t got = pread(fd, block, n, static_cast<off_t>(at));
    if (got <= 0 || std::memcmp(block, f->bytes.data() + at, static_cast<size_t>(got)) != 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

void music_feed_wake(MusicFeed* f) {
  f->asleep.store(false);
  f->wake.fetch_add(1, std::memory_order_release);
  f->wake.notify_one();
}

MusicFeed* music_feed_start(const char* path, const MusicFormat& format, size_t capacity, size_t first) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  MusicFeed* f = new MusicFeed;
  bool read = fstat(fd, &st) == 0 && st.st_size > 0;
  if (read) {
    f->bytes.resize(static_cast<size_t>(st.st_size));
    read = read_all(fd, f->bytes.data(), f->bytes.size());
  }
  close(fd);
  if (read) f->decoder = music_decoder_open_memory(f->bytes.data(), f->bytes.size(), format);
  if (!read || !f->decoder) {
    delete f;
    return nullptr;
  }
  f->path = path;
  f->device = st.st_dev;
  f->inode = st.st_ino;
  f->size = st.st_size;
  f->changed = st.st_mtim;
  f->format = format;
  f->capacity = std::max(capacity / format.frame_bytes, size_t{1}) * format.frame_bytes;
  // Left uninitialised: the pages are taken as the samples fill them.
  f->ring.reset(new uint8_t[f->capacity]);
  reset(f);
  if (!start_thread(f, first)) {
    music_feed_free(f);
    return nullptr;
  }
  return f;
}

bool music_feed_is_of(const MusicFeed* f, const char* path) {
  if (f->path != path) return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool same = fstat(fd, &st) == 0 && same_file(f, st) && same_bytes(f, fd);
  close(fd);
  return same;
}

void music_feed_next_pass(MusicFeed* f) {
  f->reading_pass.fetch_add(1, std::memory_order_release);
  music_feed_wake(f);
}

bool music_feed_restart(MusicFeed* f, size_t first) {
  music_feed_halt(f);
  renew_decoder(f);
  reset(f);
  return start_thread(f, first);
}

size_t music_feed_ready(const MusicFeed* f) {
  const uint64_t w = f->written.load(std::memory_order_acquire);
  if (f->ends[f->reading_pass.load(std::memory_order_relaxed) % 4].load(std::memory_order_acquire) <= w)
    return SIZE_MAX;
  return static_cast<size_t>(w - f->read.load(std::memory_order_relaxed));
}

void music_feed_halt(MusicFeed* f) {
  f->halt = true;
  music_feed_wake(f);
  if (f->thread.joinable()) f->thread.join();
}

void music_feed_free(MusicFeed* f) {
  if (!f) return;
  music_feed_halt(f);
  music_decoder_free(f->decoder);
  delete f;
}
