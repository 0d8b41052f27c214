// Headless music device and sound player.
#include <cstring>
#include <string>

#include "platform/common/json.h"
#include "platform/headless/headless.h"

int plat_media_command(const char* command, char* reply, size_t reply_size, WindowHandle) {
  if (reply && reply_size) reply[0] = 0;
  headless_log("media", "\"command\": " + json_string(command) + ", \"reply\": \"\", \"ok\": false");
  return 1;
}

int plat_play_sound(const uint8_t*, size_t size) {
  headless_log("sound", "\"bytes\": " + std::to_string(size) + ", \"ok\": false");
  return 0;
}

void plat_stop_sound() {}
