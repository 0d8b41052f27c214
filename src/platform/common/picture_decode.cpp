// Picture decoding.
#include "platform/platform.h"

int plat_decode_picture(const uint8_t*, size_t, Surface*) { return 0; }
