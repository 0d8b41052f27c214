// Writes an 800x600 surface as a PNG file.
#pragma once

#include <cstdint>

// pixels: 800x600, blue-green-red-spare, rows bottom-up. Returns 1 on success.
int write_surface_png(const char* path, const uint8_t* pixels);
