// Headless music device and sound player, on the virtual clock.
//
// A music piece "plays" for its decoded length from the moment it is
// started; a sound for the length of its samples. Nothing is heard. Every
// command and every sound goes to the log. While a sound plays the player
// reads its image, so the image must stay valid until the sound stops.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/json.h"
#include "platform/common/media_device.h"
#include "platform/common/mp3_length.h"
#include "platform/common/wave.h"
#include "platform/headless/headless.h"

namespace {

uint64_t piece_ms;
uint64_t piece_started;
bool piece_playing;

int open_piece(const char* file) {
  FILE* f = std::fopen(file, "rb");
  if (!f) return media_file_missing;
  std::vector<uint8_t> bytes;
  // Room for the whole file at once: growing by doubling would hold up to
  // twice the piece.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    if (length > 0) bytes.reserve(static_cast<size_t>(length));
    std::rewind(f);
  }
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  Mp3Length length;
  if (!mp3_length(bytes.data(), bytes.size(), &length)) return media_bad_file;
  piece_ms = length.ms;
  piece_playing = false;
  headless_note_piece(false, 0);
  return media_ok;
}

int play_piece() {
  piece_started = headless_now();
  piece_playing = true;
  headless_note_piece(true, piece_started + piece_ms);
  return media_ok;
}

int piece_is_playing() { return piece_playing && headless_now() < piece_started + piece_ms ? 1 : 0; }

void close_piece() {
  piece_playing = false;
  headless_note_piece(false, 0);
}

const MediaBackend virtual_device = {open_piece, play_piece, piece_is_playing, close_piece};

// The sound that plays: its image and when it ends.
const uint8_t* sound_image;
size_t sound_size;
uint64_t sound_ends;

// Ends the sound that plays. The rest of its samples are read first, as a
// real player would have done by then; returns whether one was playing.
bool end_sound() {
  if (!sound_image) return false;
  const bool playing = headless_now() < sound_ends;
  if (playing) {
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < sound_size; ++i) sum = static_cast<uint8_t>(sum + sound_image[i]);
  }
  sound_image = nullptr;
  return playing;
}

}  // namespace

int plat_media_command(const char* command, char* reply, size_t reply_size, WindowHandle) {
  char answer[256];
  const int error = media_device_command(virtual_device, command, answer, sizeof answer);
  if (reply && reply_size) {
    std::strncpy(reply, answer, reply_size - 1);
    reply[reply_size - 1] = 0;
  }
  if (headless_logging()) {
    std::string fields = "\"command\": " + json_string(command) + ", \"reply\": " + json_string(answer) +
                         ", \"ok\": " + (error == media_ok ? "true" : "false");
    // The media line logged last, so that a quiet log can leave out the
    // keep-alive's queries that only repeat it.
    static std::string last_fields;
    const bool repeat = fields == last_fields && std::strcmp(command, "status mp3 mode") == 0;
    if (!(repeat && headless_quiet_keep_alive())) headless_log("media", fields);
    last_fields = std::move(fields);
  }
  return error;
}

int plat_play_sound(const uint8_t* image, size_t size) {
  end_sound();
  const long long ms = pcm_wave_ms(image, size);
  if (ms >= 0) {
    sound_image = image;
    sound_size = size;
    sound_ends = headless_now() + static_cast<uint64_t>(ms);
  }
  headless_log("sound", "\"action\": \"play\", \"bytes\": " + std::to_string(size) + ", \"ms\": " +
                            std::to_string(ms < 0 ? 0 : ms) + ", \"ok\": " + (ms >= 0 ? "true" : "false"));
  return ms >= 0 ? 1 : 0;
}

void plat_stop_sound() {
  const bool cut = end_sound();
  headless_log("sound", std::string("\"action\": \"stop\", \"cut\": ") + (cut ? "true" : "false"));
}
