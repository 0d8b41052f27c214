// The sound effects on the mixer's one channel, shared by the desktop's and
// the browser's audio: a new sound stops the one playing.
#pragma once

// Opens the backend's audio device on first use: 1 when it is (or already
// was) open. Each backend's audio file defines it.
bool desktop_audio_ready();

// Takes the mixer's one channel at its volume; called once the device is open.
void sound_channel_open();

// The sounds' volume, 0-100, applied at once where the channel is open.
void sound_channel_set_volume(int percent);
