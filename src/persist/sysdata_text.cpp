// The text of the system-data file: 51 comma-terminated decimal fields.
#include <cstdio>
#include <cstdlib>

#include "persist/sysdata.h"

namespace {

constexpr int field_digits = 9;

// Reads the next field of text[*at..size) into *value, as atoi would read
// its first 9 characters, and steps past its ','. Returns 0, leaving *value
// as it was, when the text ends before the field has its ','.
int read_field(const char* text, size_t size, size_t* at, int32_t* value) {
  size_t i = *at;
  while (i < size && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  char digits[field_digits + 1];
  int n = 0;
  for (; i < size && text[i] != ','; ++i)
    if (n < field_digits) digits[n++] = text[i];
  if (i >= size) return 0;
  digits[n] = 0;
  *value = std::atoi(digits);
  *at = i + 1;
  return 1;
}

}  // namespace

size_t format_system_data(const int32_t settings[system_setting_count], int32_t slot,
                          char text[system_data_text_size]) {
  size_t length = 0;
  for (int i = 0; i <= system_setting_count; ++i) {
    const int32_t value = i < system_setting_count ? settings[i] : slot;
    length += static_cast<size_t>(std::snprintf(text + length, system_data_text_size - length, "%d,", value));
  }
  return length;
}

int parse_system_data(const char* text, size_t size, int32_t settings[system_setting_count], int32_t* slot) {
  size_t at = 0;
  int fields = 0;
  while (fields < system_setting_count && read_field(text, size, &at, &settings[fields])) ++fields;
  if (fields == system_setting_count && read_field(text, size, &at, slot)) ++fields;
  return fields;
}
