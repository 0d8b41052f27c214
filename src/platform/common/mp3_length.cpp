// MPEG audio frame walking: layers I-III of MPEG 1, 2 and 2.5.
#include "platform/common/mp3_length.h"

#include <cstring>

namespace {

struct FrameHeader {
  int version;  // 0: MPEG 1, 1: MPEG 2, 2: MPEG 2.5
  int layer;    // 1-3
  bool mono;
  uint32_t sample_rate;
  uint32_t samples;  // per frame
  size_t length;     // bytes, header included
};

const uint16_t bitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2/2.5 layers II, III
};

const uint32_t sample_rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Parses the four header bytes at p. Free-format frames (bitrate index 0)
// have no length of their own and are refused.
bool parse_header(const uint8_t* p, FrameHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version_bits = (p[1] >> 3) & 3;
  const int layer_bits = (p[1] >> 1) & 3;
  const int bitrate_index = p[2] >> 4;
  const int rate_index = (p[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return false;
  h->version = version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2;
  h->layer = 4 - layer_bits;
  h->mono = (p[3] >> 6) == 3;
  h->sample_rate = sample_rates[h->version][rate_index];
  const int table = h->version == 0 ? h->layer - 1 : (h->layer == 1 ? 3 : 4);
  const uint32_t bitrate = bitrates[table][bitrate_index] * 1000u;
  const uint32_t padding = (p[2] >> 1) & 1;
  if (h->layer == 1) {
    h->samples = 384;
    h->length = (12 * bitrate / h->sample_rate + padding) * 4;
  } else if (h->layer == 3 && h->version != 0) {
    h->samples = 576;
    h->length = 72 * bitrate / h->sample_rate + padding;
  } else {
    h->samples = 1152;
    h->length = 144 * bitrate / h->sample_rate + padding;
  }
  return h->length > 4;
}

bool same_stream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sample_rate == b.sample_rate;
}

// A frame at `at` whose successor, if the data goes on, is a matching frame:
// two headers in a row rule out a chance sync pattern inside other bytes.
bool frame_at(const uint8_t* data, size_t size, size_t at, FrameHeader* h) {
  if (at + 4 > size || !parse_header(data + at, h) || at + h->length > size) return false;
  const size_t next = at + h->length;
  if (next + 4 > size) return true;
  FrameHeader n;
  return parse_header(data + next, &n) && same_stream(*h, n);
}

uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// If the frame at `at` is an Xing/Info frame (it carries no audio), returns
// true and the encoder delay and padding its LAME tag gives, if any.
bool info_frame(const uint8_t* data, const FrameHeader& h, size_t at, uint32_t* delay, uint32_t* padding) {
  if (h.layer != 3) return false;
  const size_t side_info = h.version == 0 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
  size_t p = at + 4 + side_info;
  const size_t end = at + h.length;
  if (p + 8 > end) return false;
  if (std::memcmp(data + p, "Xing", 4) != 0 && std::memcmp(data + p, "Info", 4) != 0) return false;
  const uint32_t flags = big_endian(data + p + 4);
  p += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
  if (p + 24 <= end && std::memcmp(data + p, "LAME", 4) == 0) {
    const uint8_t* d = data + p + 21;
    *delay = static_cast<uint32_t>(d[0]) << 4 | d[1] >> 4;
    *padding = static_cast<uint32_t>(d[1] & 0x0F) << 8 | d[2];
  }
  return true;
}

}  // namespace

int mp3_length(const uint8_t* data, size_t size, Mp3Length* out) {
  size_t at = 0;
  // An ID3v2 tag: "ID3", version, flags, a 28-bit size in four 7-bit bytes.
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    const size_t tag = (static_cast<size_t>(data[6] & 0x7F) << 21) | (static_cast<size_t>(data[7] & 0x7F) << 14) |
                       (static_cast<size_t>(data[8] & 0x7F) << 7) | (data[9] & 0x7F);
    at = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
  }
  FrameHeader first{}, h{};
  bool found = false;
  for (; at + 4 <= size; ++at)
    if (frame_at(data, size, at, &first)) {
      found = true;
      break;
    }
  if (!found) return 0;

  uint32_t delay = 0, padding = 0;
  uint64_t samples = 0;
  int frames = 0;
  if (info_frame(data, first, at, &delay, &padding)) at += first.length;
  while (at + 4 <= size) {
    if (parse_header(data + at, &h) && same_stream(first, h) && at + h.length <= size) {
      samples += h.samples;
      ++frames;
      at += h.length;
      continue;
    }
    // Something else: a trailing tag, or damage. Resynchronise on the next
    // pair of frames.
    if (size - at >= 3 && std::memcmp(data + at, "TAG", 3) == 0 && size - at <= 128 + 227) break;
    ++at;
    while (at + 4 <= size && !(frame_at(data, size, at, &h) && same_stream(first, h))) ++at;
  }
  if (frames == 0) return 0;
  const uint64_t trimmed = delay + padding;
  out->frames = frames;
  out->samples = samples > trimmed ? samples - trimmed : samples;
  out->sample_rate = first.sample_rate;
  out->ms = (out->samples * 1000 + first.sample_rate - 1) / first.sample_rate;
  return 1;
}
