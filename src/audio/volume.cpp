// The volumes of music and sounds, set in the mixer.
#include "audio/audio.h"
#include "core/preferences.h"
#include "platform/platform.h"

int window_focused = 1;

void apply_volumes() {
  const bool silent = mute_unfocused && !window_focused;
  plat_set_volumes(silent ? 0 : music_volume, silent ? 0 : sound_volume);
}
