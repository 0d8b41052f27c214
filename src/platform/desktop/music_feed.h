// A music piece kept compressed and decoded about a second ahead of the
// mixer's hook by a thread of its own.
//
// The piece's MP3 is read into memory at the open and decoded from there
// into a ring of about a second of samples. The thread fills the ring, then
// sleeps until the hook has taken half of it. The piece is decoded in
// passes: at the end of one the thread marks where it ends and decodes the
// start of the next right behind it, so a loop that plays the piece again
// finds its first second decoded. The thread stays at most one pass ahead
// of the hook.
//
// The hook reads the ring without a lock: the thread raises `written` as it
// writes, the hook raises `read` as it takes, and each only reads the other.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/music_decoder.h"

struct MusicFeed {
  // The file read: a file is the same while its name, place on disk, size,
  // time of change and bytes are.
  std::string path;
  dev_t device;
  ino_t inode;
  off_t size;
  timespec changed;
  std::vector<uint8_t> bytes;  // the MP3, which the decoder reads

  MusicFormat format;
  MusicDecoder* decoder;  // the thread's while it runs
  std::unique_ptr<uint8_t[]> ring;
  size_t capacity;  // bytes, whole frames
  // Bytes written and taken since the start of the first pass.
  std::atomic<uint64_t> written{0}, read{0};
  // Where pass n ends, in ends[n % 4]; no_end until it is known.
  static constexpr uint64_t no_end = UINT64_MAX;
  std::atomic<uint64_t> ends[4];
  std::atomic<uint32_t> reading_pass{0};  // the hook's
  uint32_t writing_pass = 0;              // the thread's
  bool pass_written = false;              // the thread's: writing_pass is decoded to its end
  bool filling = true;                    // the thread's: the ring is not full since it was half empty
  std::atomic<uint32_t> wake{0};          // raised, and waited on, to wake the thread
  std::atomic<bool> asleep{false};        // the thread waits for half the ring to be free
  std::atomic<bool> halt{false};
  std::thread thread;
};

// Reads the MP3 at `path` and decodes its first `first` bytes at once, the
// rest on a thread; `capacity` bytes of samples are held ahead. Null when
// the file cannot be read or holds no audio the decoder can play, or the
// thread cannot be started.
MusicFeed* music_feed_start(const char* path, const MusicFormat& format, size_t capacity, size_t first);
// True when `path` is the file read, unchanged.
bool music_feed_is_of(const MusicFeed* f, const char* path);
// The hook's side. Copies up to `room` bytes of the pass it reads into
// `out` (through `push`), and says with *ended when the pass has been
// taken to its end.
template <class Push>
size_t music_feed_take(MusicFeed* f, size_t room, bool* ended, Push push);
// The hook moves on to the next pass (the one that follows the pass it has
// taken to its end).
void music_feed_next_pass(MusicFeed* f);
// Back to the start of the piece, the first `first` bytes decoded at once;
// the hook must not read meanwhile.
bool music_feed_restart(MusicFeed* f, size_t first);
// Bytes ready for the hook in its pass, or SIZE_MAX once the pass's end has
// been decoded.
size_t music_feed_ready(const MusicFeed* f);
// Stops the thread and waits for it.
void music_feed_halt(MusicFeed* f);
// Halts the thread and frees the feed with its decoder.
void music_feed_free(MusicFeed* f);

void music_feed_wake(MusicFeed* f);

template <class Push>
size_t music_feed_take(MusicFeed* f, size_t room, bool* ended, Push push) {
  // `written` first: the end of the pass is stored before any sample of
  // the next one.
  const uint64_t w = f->written.load(std::memory_order_acquire);
  const uint64_t end = f->ends[f->reading_pass.load(std::memory_order_relaxed) % 4].load(std::memory_order_acquire);
  const uint64_t r = f->read.load(std::memory_order_relaxed);
  const uint64_t limit = std::min(w, end);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(limit > r ? limit - r : 0, room));
  const size_t at = static_cast<size_t>(r % f->capacity);
  const size_t run = std::min(n, f->capacity - at);
  push(f->ring.get() + at, run);
  push(f->ring.get(), n - run);
  // Stored, and `asleep` read, in one order with the thread's store of
  // `asleep` and read of `read`: either it sees the room, or the hook sees
  // it asleep.
  f->read.store(r + n);
  if (n > 0 && f->capacity - (w - r - n) >= f->capacity / 2 && f->asleep.load()) music_feed_wake(f);
  *ended = r + n == end;
  return n;
}
