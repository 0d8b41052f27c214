// The headless mixer's volumes: kept, and told in the log when they change,
// so that a run that never changes them logs what it always did. A file of
// its own, so that a program linking the desktop's sound device over the
// headless backend takes the device's.
#include <string>

#include "platform/headless/headless.h"

namespace {

int mixer_music = 100, mixer_sound = 100;

}  // namespace

void plat_set_volumes(int music, int sound) {
  if (music == mixer_music && sound == mixer_sound) return;
  mixer_music = music;
  mixer_sound = sound;
  headless_log("volume", "\"music\": " + std::to_string(music) + ", \"sound\": " + std::to_string(sound));
}

void headless_volumes(int* music, int* sound) {
  *music = mixer_music;
  *sound = mixer_sound;
}
