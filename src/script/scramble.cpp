// The byte-wise XOR scramble of script and system-data text.
#include <cstring>

#include "script/script.h"

// Key bytes are chosen from values that never occur in CP932 text: 0xFD-0xFF
// are neither lead nor trail bytes, and 0x1E, 0x1F are control bytes that
// scripts and system data do not hold.
const uint32_t script_key[script_key_count] = {0xFD, 0x1E, 0xFE, 0x1F, 0xFF, 0x1D};
const int32_t script_key_entries = script_key_count;

void scramble_bytes(uint8_t* bytes, size_t size) {
  int k = 0;
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(bytes[i] ^ (script_key[k] & 0xFF));
    // The cycle ends one entry early: entries 0-4 repeat, 5 is never used.
    if (++k == script_key_entries - 1) k = 0;
  }
}

void scramble_text(uint8_t* text) { scramble_bytes(text, std::strlen(reinterpret_cast<char*>(text))); }
