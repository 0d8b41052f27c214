// Writes pictures as PNG files.
#pragma once

#include <cstdint>

// pixels: 800x600, blue-green-red-spare, rows bottom-up. Returns 1 on success.
int write_surface_png(const char* path, const uint8_t* pixels);
// width x height pixels of red, green, blue and alpha, rows top-down.
// Returns 1 on success.
int write_rgba_png(const char* path, int width, int height, const uint8_t* rgba);
