// Arbitrary bytes as the text of the pages-read file. Every page taken in
// comes from a line of it, the pages go out one "FILE OFFSET" line each, and
// what goes out comes back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "text/read_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly sized, so that a read past the text meets the address sanitiser.
  const std::unique_ptr<char[]> text(new char[size]);
  std::memcpy(text.get(), data, size);
  forget_read_pages();
  take_read_pages_text(text.get(), size);
  size_t lines = size == 0 ? 0 : 1;
  for (size_t i = 0; i + 1 < size; ++i) lines += data[i] == '\n';
  if (static_cast<size_t>(read_page_count()) > lines) __builtin_trap();

  const std::string out = read_pages_text();
  size_t out_lines = 0;
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) __builtin_trap();  // every line ends
    const std::string line = out.substr(start, end - start);
    const size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 >= line.size()) __builtin_trap();
    for (size_t i = space + 1; i < line.size(); ++i)
      if (line[i] < '0' || line[i] > '9') __builtin_trap();
    ++out_lines;
    start = end + 1;
  }
  if (out_lines != static_cast<size_t>(read_page_count())) __builtin_trap();

  forget_read_pages();
  take_read_pages_text(out.data(), out.size());
  if (read_pages_text() != out) __builtin_trap();
  return 0;
}
