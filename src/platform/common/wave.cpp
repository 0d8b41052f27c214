/*
 * Measures how long a WAVE image plays and, by the same walk, tells whether it can be played.
 * pcm_wave_ms steps from chunk to chunk after the 12-byte header, has pcm_format check the first
 * "fmt " chunk and takes the length from the "data" chunk after it. That order is required,
 * because the length is the data's size divided by the format's byte rate.
 */
#include "platform/common/wave.h"

#include <cstring>

namespace {

uint32_t little_endian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Whether a "fmt " chunk body of at least 16 bytes describes PCM samples the
// players take; *byte_rate and *frame get their byte rate and frame size.
bool pcm_format(const uint8_t* body, uint32_t* byte_rate, uint32_t* frame) {
  const uint32_t tag = little_endian(body, 2), channels = little_endian(body + 2, 2);
  const uint32_t rate = little_endian(body + 4, 4), align = little_endian(body + 12, 2);
  const uint32_t bits = little_endian(body + 14, 2);
  *byte_rate = little_endian(body + 8, 4);
  *frame = align;
  if (tag != 1 || channels == 0 || channels > 255) return false;
  if (rate == 0 || rate > 0x7FFFFFFF) return false;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (align != channels * bits / 8) return false;
  return static_cast<uint64_t>(rate) * align == *byte_rate;
}

}  // namespace

long long pcm_wave_ms(const uint8_t* image, size_t size) {
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return -1;
  bool have_format = false;
  uint32_t byte_rate = 0, frame = 0;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint32_t chunk = little_endian(image + at + 4, 4);
    const size_t body = at + 8;
    if (!have_format && std::memcmp(image + at, "fmt ", 4) == 0) {
      if (chunk < 16 || body + 16 > size || !pcm_format(image + body, &byte_rate, &frame)) return -1;
      have_format = true;
    } else if (std::memcmp(image + at, "data", 4) == 0) {
      if (!have_format) return -1;
      const size_t data = chunk < size - body ? chunk : size - body;
      if (data < frame) return -1;
      // Adding byte_rate - 1 rounds up: 44101 bytes at 44100 a second give 1001 ms. The byte rate
      // is not zero here, since pcm_format refuses a zero rate or channel count.
      return static_cast<long long>((static_cast<uint64_t>(data) * 1000 + byte_rate - 1) / byte_rate);
    }
    if (chunk > size - body) break;
    // Chunks start at even distances, so a body of 5 bytes takes up 6. The check above keeps this
    // sum from wrapping.
    at = body + chunk + (chunk & 1);
  }
  return -1;
}

int is_pcm_wave(const uint8_t* image, size_t size) { return pcm_wave_ms(image, size) >= 0 ? 1 : 0; }
