// Test support: a private PulseAudio server whose only sink plays into
// nothing, so that what a game sends to it can be recorded from the sink's
// monitor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class PulseSink {
 public:
  // Starts the server in a folder of its own and waits for it to answer.
  PulseSink();
  ~PulseSink();
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;

  bool ok() const { return ok_; }
  // The address a client takes in PULSE_SERVER.
  std::string server() const { return "unix:" + folder_ + "/native"; }
  // What the server said, for a failure's message.
  std::string log() const;

  // Starts recording the sink (44100 Hz, 16-bit, stereo) into a file.
  void start_recording();
  // Ends the recording; returns its left channel.
  std::vector<int16_t> stop_recording();

 private:
  std::string folder_;
  pid_t server_ = -1;
  pid_t recorder_ = -1;
  bool ok_ = false;
};

// A stretch of the recording whose samples all stay within a hundredth of
// full scale: as good as silence.
struct QuietStretch {
  size_t start;   // first sample
  size_t length;  // in samples
};

// The quiet stretches of at least min_length samples that lie between the
// first and the last sounding samples.
std::vector<QuietStretch> quiet_stretches_inside(const std::vector<int16_t>& samples, size_t min_length);
// The number of samples from the first sounding sample to the last.
size_t sounding_span(const std::vector<int16_t>& samples);
