// Bounded string copy: at most size - 1 bytes and always a terminating zero.
#pragma once

#include <cstddef>

inline void bounded_copy(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t i = 0;
  for (; i + 1 < size && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}
