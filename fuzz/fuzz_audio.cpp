// The MP3 length finder and the music device's command language on
// arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/common/media_device.h"
#include "platform/common/mp3_length.h"

namespace {

bool open_now, playing_now;
int open_any(const char*) { return media_ok; }
int play_any() {
  playing_now = open_now = true;
  return media_ok;
}
int is_playing() { return playing_now ? 1 : 0; }
void close_any() { playing_now = open_now = false; }
const MediaBackend backend = {open_any, play_any, is_playing, close_any};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mp3Length length;
  if (mp3_length(data, size, &length) && (length.frames <= 0 || length.sample_rate == 0)) __builtin_trap();

  // The bytes as a command, then the commands the engine sends, so that
  // every state of the device meets arbitrary text.
  const std::string command(reinterpret_cast<const char*>(data), size);
  char reply[8];
  for (const char* c : {command.c_str(), "play mp3 notify", command.c_str(), "status mp3 mode", "close mp3"}) {
    const int error = media_device_command(backend, c, reply, sizeof reply);
    // The answer is always terminated, and a failure answers nothing.
    if (!std::memchr(reply, 0, sizeof reply) || (error != media_ok && reply[0] != 0)) __builtin_trap();
  }
  return 0;
}
