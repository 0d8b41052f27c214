// Writes pictures as PNG files.
#pragma once

#include <cstdint>
#include <vector>

// pixels: 800x600, blue-green-red-spare, rows bottom-up. Returns 1 on success.
int write_surface_png(const char* path, const uint8_t* pixels);
// The same picture's PNG file in *png; false when it cannot be packed.
bool surface_png(const uint8_t* pixels, std::vector<uint8_t>* png);
// width x height pixels of red, green, blue and alpha, rows top-down.
// Returns 1 on success.
int write_rgba_png(const char* path, int width, int height, const uint8_t* rgba);
