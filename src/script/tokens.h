// The tokens of the script language, read from any text at any position:
// the engine reads its script_buffer through them (see script.h), kvo lint
// its own copy of a script. A reader takes the text and a position and
// returns where the token ends; it never reads past the text's size, and a
// zero byte ends the text as the end does.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptText {
  const uint8_t* bytes;
  size_t size;
  uint8_t at(size_t p) const { return p < size ? bytes[p] : 0; }
  // The byte before position p; the byte before the first counts as 0.
  uint8_t before(size_t p) const { return p == 0 ? 0 : at(p - 1); }
};

// Tab, line feed, carriage return, space and the block brackets: bytes the
// interpreter and the reveal pass over without meaning.
inline bool is_layout_byte(uint8_t b) {
  return b == '\t' || b == '\n' || b == '\r' || b == ' ' || b == '{' || b == '}';
}

// What the interpreter does with the byte at p.
enum class Token {
  end,          // a zero byte or the end of the text: stand still
  page,         // text: a message page begins
  layout,       // a layout byte: pass over it
  comment,      // "##" to the end of the line
  command,      // '#' and a command name
  label_line,   // '*': a label line, or layout inside a line
  branch_skip,  // '/': the branch before it ran; skip to its block's end
};

// A '#' is a comment when it is doubled: "##" starts one, and the second
// '#' of a pair is one too.
inline bool is_comment_at(const ScriptText& t, size_t p) {
  return t.at(p) == '#' && (t.at(p + 1) == '#' || t.before(p) == '#');
}

inline Token token_at(const ScriptText& t, size_t p) {
  const uint8_t b = t.at(p);
  if (b == 0) return Token::end;
  if (b >= 0x80) return Token::page;
  if (is_layout_byte(b)) return Token::layout;
  switch (b) {
    case '#':
      return is_comment_at(t, p) ? Token::comment : Token::command;
    case '*':
      return Token::label_line;
    case '/':
      return Token::branch_skip;
    default:
      return Token::page;
  }
}

// A brace or a separator counts in the block structure unless it is the
// second byte of a double-byte character (the byte before is 0x80 or more).
inline bool is_structure_byte(const ScriptText& t, size_t p) {
  const uint8_t b = t.at(p);
  return (b == '{' || b == '}' || b == '/') && t.before(p) < 0x80;
}

// Behind the comment at p: behind the carriage return that ends its line,
// or at the end of the text.
size_t comment_end(const ScriptText& t, size_t p);

// The first byte at or after p that is not above 0x20: the end of a word
// (a command name or an argument).
inline size_t word_end(const ScriptText& t, size_t p) {
  while (t.at(p) > 0x20) ++p;
  return p;
}

// Copies the word at p into buffer, keeping at most size - 1 of its bytes
// that are not ';'; returns the word's end.
size_t copy_word(const ScriptText& t, size_t p, char* buffer, size_t size);

// An integer argument: the blanks before it, its word, and the one byte
// behind the word that separates it from what follows.
struct ArgumentSpan {
  size_t start, end, next;
};
ArgumentSpan argument_at(const ScriptText& t, size_t p);
// Reads the integer argument at *p as the engine does (its first
// int_token_size - 1 bytes, in the manner of atoi) and moves *p behind it.
int read_int_at(const ScriptText& t, size_t* p);

// A label "*NAME:" at p, its bytes above 0x20 up to the ':' kept. On
// success copies it with its ':' into buffer (label_size bytes), moves *p
// behind the ':' and returns label_read.
enum class LabelRead { label_read, no_colon, too_long };
LabelRead read_label_at(const ScriptText& t, size_t* p, char* buffer);

// Behind a label line whose '*' stands at p: behind its ':' (or at the end
// of the text); a '*' inside a line is layout, and only that byte is passed.
size_t label_line_end(const ScriptText& t, size_t p);

// The skips of a branch block, from p inside it: behind the next '/' of
// the block (branch_end) or behind the '}' that closes it (block_end).
// *closed is false when the text ends first; they then return its end.
size_t branch_end(const ScriptText& t, size_t p, bool* closed);
size_t block_end(const ScriptText& t, size_t p, bool* closed);

// A FILE_JUMP name at p: its bytes above 0x20 up to the ';' that ends it.
// Copies at most size - 1 of them into buffer (*too_long when there are
// more) and returns the position of the ';', or the end of the text.
size_t file_name_at(const ScriptText& t, size_t p, char* buffer, size_t size, bool* too_long);
