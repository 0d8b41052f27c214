// Glyph drawing.
#include "platform/platform.h"

void plat_draw_text(Surface*, const char*, int, int, int, int, int, uint8_t, uint8_t, uint8_t) {}
