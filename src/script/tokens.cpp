// The token readers over any text; the engine's wrappers are in reader.cpp.
#include "script/tokens.h"

#include "core/decimal.h"
#include "script/script.h"

// Steps through a script text by byte position: each reader takes a position and gives back the
// one to go on from, leaving the text unchanged. They share no state and rely on at() giving 0
// past the end, so a text that breaks off still stops every loop.
size_t comment_end(const ScriptText& t, size_t p) {
  while (t.at(p) != 0 && t.at(p) != '\r') ++p;
  return t.at(p) == '\r' ? p + 1 : p;
}

// size must be at least 1, since size - 1 would wrap at 0. The scan goes on once the buffer is
// full, so the returned end does not depend on size.
size_t copy_word(const ScriptText& t, size_t p, char* buffer, size_t size) {
  size_t length = 0;
  for (; t.at(p) > 0x20; ++p) {
    const uint8_t b = t.at(p);
    if (b != ';' && length < size - 1) buffer[length++] = static_cast<char>(b);
  }
  buffer[length] = 0;
  return p;
}

ArgumentSpan argument_at(const ScriptText& t, size_t p) {
  while (t.at(p) != 0 && t.at(p) <= 0x20) ++p;
  const size_t end = word_end(t, p);
  return {p, end, t.at(end) != 0 ? end + 1 : end};
}

int read_int_at(const ScriptText& t, size_t* p) {
  const ArgumentSpan span = argument_at(t, *p);
  char token[int_token_size];
  copy_word(t, span.start, token, sizeof token);
  *p = span.next;
  return decimal_value(token);
}

LabelRead read_label_at(const ScriptText& t, size_t* p, char* buffer) {
  size_t kept = 0;
  size_t q = *p;
  for (;; ++q) {
    const uint8_t b = t.at(q);
    if (b == ':') break;
    // The colon is tested first, so a name of exactly label_size - 2 bytes still fits, with room
    // for ':' and the zero. On failure the buffer is left unterminated.
    if (b == 0 || kept >= label_size - 2) {
      *p = q;
      return b == 0 ? LabelRead::no_colon : LabelRead::too_long;
    }
    if (b > 0x20) buffer[kept++] = static_cast<char>(b);
  }
  buffer[kept] = ':';
  buffer[kept + 1] = 0;
  *p = q + 1;
  return LabelRead::label_read;
}

size_t label_line_end(const ScriptText& t, size_t p) {
  const uint8_t before = t.before(p);
  if (before != '\r' && before != '\n') return p + 1;
  while (t.at(p) != 0 && t.at(p) != ':') ++p;
  return t.at(p) == ':' ? p + 1 : p;
}

size_t branch_end(const ScriptText& t, size_t p, bool* closed) {
  int depth = 0;
  for (; t.at(p) != 0; ++p) {
    if (!is_structure_byte(t, p)) continue;
    const uint8_t b = t.at(p);
    // In "a{b/c}/d" from 0, the '/' at 3 has depth 1 and is passed over; the one at 6 has depth 0,
    // so 7 is returned.
    if (b == '/' && depth == 0) {
      *closed = true;
      return p + 1;
    }
    if (b == '{') ++depth;
    if (b == '}') --depth;
  }
  *closed = false;
  return p;
}

size_t block_end(const ScriptText& t, size_t p, bool* closed) {
  int depth = 0;
  for (; t.at(p) != 0; ++p) {
    if (!is_structure_byte(t, p)) continue;
    const uint8_t b = t.at(p);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (depth == 0) {
        *closed = true;
        return p + 1;
      }
      --depth;
    }
  }
  *closed = false;
  return p;
}

size_t file_name_at(const ScriptText& t, size_t p, char* buffer, size_t size, bool* too_long) {
  size_t length = 0;
  *too_long = false;
  for (; t.at(p) != 0 && t.at(p) != ';'; ++p) {
    if (t.at(p) <= 0x20) continue;
    if (length < size - 1) buffer[length++] = static_cast<char>(t.at(p));
    else *too_long = true;
  }
  buffer[length] = 0;
  // The ';' is not passed, so the caller can tell a finished name from a text that ended.
  return p;
}
