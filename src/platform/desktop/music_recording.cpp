// A music piece recorded whole, on a thread of its own.
#include "platform/desktop/music_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace {

// A decoder that gives nothing this many times in a row has ended.
constexpr int empty_reads_at_end = 1000;

// Decodes until `until` bytes are recorded, the piece has been decoded to
// its end, the room is full or the recording is halted.
void record_until(MusicRecording* r, size_t until) {
  size_t at = r->recorded.load(std::memory_order_relaxed);
  for (int empty = 0; at < until;) {
    if (r->halt.load(std::memory_order_relaxed) || r->capacity - at < music_decode_block) {
      r->state.store(RecordingState::stopped_short, std::memory_order_release);
      return;
    }
    bool done = false;
    const size_t got = music_decoder_read(r->decoder, r->format, r->samples.get() + at, music_decode_block, &done);
    at += got;
    r->recorded.store(at, std::memory_order_release);
    empty = got > 0 ? 0 : empty + 1;
    if (done || empty >= empty_reads_at_end) {
      r->state.store(RecordingState::complete, std::memory_order_release);
      return;
    }
  }
}

void record_rest(MusicRecording* r) { record_until(r, SIZE_MAX); }

bool same_file(const MusicRecording* r, const struct stat& st) {
  return st.st_dev == r->device && st.st_ino == r->inode && st.st_size == r->size &&
         st.st_mtim.tv_sec == r->changed.tv_sec && st.st_mtim.tv_nsec == r->changed.tv_nsec;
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

// The file holds the recorded bytes, compared a block at a time.
bool same_bytes(const MusicRecording* r, int fd) {
  uint8_t block[65536];
  for (size_t at = 0; at < r->bytes.size();) {
    const size_t n = std::min(sizeof block, r->bytes.size() - at);
    const ssize_t got = pread(fd, block, n, static_cast<off_t>(at));
    if (got <= 0 || std::memcmp(block, r->bytes.data() + at, static_cast<size_t>(got)) != 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

MusicRecording* music_recording_start(const char* path, MusicDecoder* decoder, const MusicFormat& format,
                                      size_t capacity, size_t first) {
  struct stat st {};
  const int fd = fileno(decoder->file);
  if (fstat(fd, &st) != 0 || st.st_size < 0) return nullptr;
  MusicRecording* r = new MusicRecording;
  r->path = path;
  r->device = st.st_dev;
  r->inode = st.st_ino;
  r->size = st.st_size;
  r->changed = st.st_mtim;
  r->bytes.resize(static_cast<size_t>(st.st_size));
  if (!read_all(fd, r->bytes.data(), r->bytes.size())) {
    delete r;
    return nullptr;
  }
  r->format = format;
  r->decoder = decoder;
  // Left uninitialised: the pages are taken only as the samples fill them.
  r->samples.reset(new uint8_t[capacity]);
  r->capacity = capacity;
  record_until(r, first);
  if (r->state.load() != RecordingState::decoding) return r;
  try {
    r->thread = std::thread(record_rest, r);
  } catch (const std::system_error&) {
    // The hook decodes the rest.
    r->state = RecordingState::stopped_short;
  }
  return r;
}

bool music_recording_is_of(const MusicRecording* r, const char* path) {
  if (r->state.load(std::memory_order_acquire) == RecordingState::stopped_short || r->path != path) return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool same = fstat(fd, &st) == 0 && same_file(r, st) && same_bytes(r, fd);
  close(fd);
  return same;
}

const uint8_t* music_recording_samples(const MusicRecording* r, size_t at, size_t* available, RecordingState* state) {
  // The state first: once it is not decoding, `recorded` is final.
  *state = r->state.load(std::memory_order_acquire);
  const size_t recorded = r->recorded.load(std::memory_order_acquire);
  *available = recorded > at ? recorded - at : 0;
  return r->samples.get() + at;
}

void music_recording_halt(MusicRecording* r) {
  r->halt = true;
  if (r->thread.joinable()) r->thread.join();
}

void music_recording_free(MusicRecording* r) {
  if (!r) return;
  music_recording_halt(r);
  music_decoder_free(r->decoder);
  delete r;
}
