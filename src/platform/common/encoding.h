// Text conversion at the platform boundary.
#pragma once

#include <string>

// CP932 bytes to UTF-8. Bytes that do not convert become U+FFFD.
std::string cp932_to_utf8(const char* text, size_t length);
std::string cp932_to_utf8(const std::string& text);

// UTF-8 to CP932. Returns false if a character has no CP932 form; then
// *bad_offset is the byte offset of that character in the input.
bool utf8_to_cp932(const std::string& text, std::string* out, size_t* bad_offset);

// The name iconv knows CP932 by: "CP932", or where the C library has only
// plain Shift_JIS (the browser's), "SHIFT_JIS", which lacks CP932's
// extensions (the NEC and IBM rows).
const char* cp932_charset();
