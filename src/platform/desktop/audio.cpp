// Desktop music device and sound player: not yet connected to a sound
// output. Every command fails and no sound is played.
#include "platform/platform.h"

int plat_media_command(const char*, char* reply, size_t reply_size, WindowHandle) {
  if (reply && reply_size) reply[0] = 0;
  return 1;
}

int plat_play_sound(const uint8_t*, size_t) { return 0; }

void plat_stop_sound() {}
