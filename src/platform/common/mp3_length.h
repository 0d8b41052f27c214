// The decoded length of an MPEG audio file, found by walking its frame
// headers without decoding anything.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Length {
  int frames;            // audio frames (an Xing/Info frame not counted)
  uint64_t samples;      // decoded samples per channel, encoder delay and padding removed
  uint32_t sample_rate;  // of the first frame
  uint64_t ms;           // samples in milliseconds, rounded up
};

// Returns 1 and fills out when data holds at least one MPEG audio frame
// (after an optional ID3v2 tag), else 0.
int mp3_length(const uint8_t* data, size_t size, Mp3Length* out);
