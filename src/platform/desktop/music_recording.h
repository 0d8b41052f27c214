// A music piece decoded whole into memory, by a thread of its own, so that
// its loops are played without decoding it again.
//
// The thread writes the samples behind `recorded`, which it raises as it
// goes; the mixer's hook reads the samples before it, without a lock. A
// recording that ran out of room (the decoder judged the piece shorter than
// it is) or was halted stops short, and its decoder is left where it
// stopped, for the hook to decode the rest.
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

enum class RecordingState { decoding, complete, stopped_short };

struct MusicRecording {
  // The file recorded: a file is the same while its name, place on disk,
  // size, time of change and bytes are.
  std::string path;
  dev_t device;
  ino_t inode;
  off_t size;
  timespec changed;
  std::vector<uint8_t> bytes;

  MusicFormat format;
  MusicDecoder* decoder;  // the thread's while it decodes
  std::unique_ptr<uint8_t[]> samples;
  size_t capacity;
  std::atomic<size_t> recorded{0};
  std::atomic<RecordingState> state{RecordingState::decoding};
  std::atomic<bool> halt{false};
  std::thread thread;
};

// Records the piece that `decoder` (opened on `path`) decodes into room for
// `capacity` bytes: the first `first` bytes at once, the rest on a thread.
// Null (and the decoder still the caller's) when the file cannot be read.
MusicRecording* music_recording_start(const char* path, MusicDecoder* decoder, const MusicFormat& format,
                                      size_t capacity, size_t first);
// True when `path` is the file recorded, unchanged, and the recording is
// not stopped short.
bool music_recording_is_of(const MusicRecording* r, const char* path);
// The samples from `at` on, as far as they are recorded: *available bytes.
// When *state is not decoding, nothing more will come.
const uint8_t* music_recording_samples(const MusicRecording* r, size_t at, size_t* available, RecordingState* state);
// Stops the thread and waits for it.
void music_recording_halt(MusicRecording* r);
// Halts the recording and frees it with its decoder.
void music_recording_free(MusicRecording* r);
