// Decimal conversion in the manner of atoi: leading white space, an optional
// sign, then digits; conversion stops at the first other character; no
// digits gives 0. Overflow wraps modulo 2^32 instead of being undefined.
#pragma once

#include <cstdint>

inline int32_t decimal_value(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}
