// Arbitrary bytes as a sound effect's WAVE image on the headless backend,
// which finds the sound's length from the image's chunks. The image is
// copied into a block of exactly its size, so that any read past it meets
// the address sanitiser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<uint8_t[]> image(new uint8_t[size]);
  if (size) std::memcpy(image.get(), data, size);
  const int played = plat_play_sound(image.get(), size);
  // Only a RIFF file of the WAVE form plays.
  if (played != 0 && played != 1) __builtin_trap();
  if (played && (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0))
    __builtin_trap();
  // The backend keeps the image until the sound stops, and reads the rest
  // of it then: stop while the image is still there.
  plat_stop_sound();
  return 0;
}
