// A small JSON reader for the tool's inputs: objects, arrays, strings,
// integers, true, false and null.
#include <cstdlib>

#include "kvo.h"

namespace {

// Parses JSON text by recursive descent into a tree of JsonValue. The parsing methods share the
// cursor at, which each moves past what it has accepted, and value calls itself for members and
// items. Once a method returns false the whole parse is over, and error holds the reason.
// parse_json starts the reader at depth 0 and also refuses text left after the value;
// JsonValue::member then looks up the results by name.
struct Reader {
  explicit Reader(const std::string& text) : s(text) {}
  const std::string& s;
  size_t at = 0;
  std::string error;

  void space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  bool fail(const std::string& what) {
    // The first message stays, so a caller that fails in turn, as the surrogate check after hex4
    // does, cannot hide the original cause.
    if (error.empty()) error = what + " at byte " + std::to_string(at);
    return false;
  }
  bool literal(const char* word) {
    const std::string w(word);
    if (s.compare(at, w.size(), w) != 0) return fail("unexpected text");
    at += w.size();
    return true;
  }
  static void put_utf8(std::string* out, unsigned c) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  bool hex4(unsigned* c) {
    if (at + 4 > s.size()) return fail("short \\u escape");
    char digits[5] = {s[at], s[at + 1], s[at + 2], s[at + 3], 0};
    char* end = nullptr;
    *c = static_cast<unsigned>(std::strtoul(digits, &end, 16));
    if (*end != 0) return fail("bad \\u escape");
    at += 4;
    return true;
  }
  bool string(std::string* out) {
    ++at;  // the opening quote
    while (at < s.size() && s[at] != '"') {
      const char c = s[at++];
      // Where char is signed, bytes of UTF-8 text are negative and would count as control
      // characters without the cast.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      // A backslash as the last byte leaves the loop and is reported below as an unterminated
      // string.
      if (at >= s.size()) break;
      const char e = s[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          unsigned c1 = 0;
          if (!hex4(&c1)) return false;
          if (c1 >= 0xD800 && c1 < 0xDC00) {
            unsigned c2 = 0;
            if (s.compare(at, 2, "\\u") != 0) return fail("lone surrogate");
            at += 2;
            if (!hex4(&c2) || c2 < 0xDC00 || c2 >= 0xE000) return fail("lone surrogate");
            // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200 = 1F600, all in
            // hex.
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          } else if (c1 >= 0xDC00 && c1 < 0xE000) {
            return fail("lone surrogate");
          }
          put_utf8(out, c1);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    if (at >= s.size()) return fail("unterminated string");
    ++at;
    return true;
  }
  bool value(JsonValue* v, int depth) {
    // The outermost value has depth 0, so 65 levels pass. The limit bounds the recursion and with
    // it the stack.
    if (depth > 64) return fail("nesting too deep");
    space();
    if (at >= s.size()) return fail("value expected");
    const char c = s[at];
    if (c == '{') {
      v->kind = JsonValue::object;
      ++at;
      space();
      if (at < s.size() && s[at] == '}') return ++at, true;
      for (;;) {
        space();
        // This also refuses a comma before the closing brace, since a name must follow each comma.
        if (at >= s.size() || s[at] != '"') return fail("member name expected");
        std::string name;
        if (!string(&name)) return false;
        space();
        if (at >= s.size() || s[at] != ':') return fail("':' expected");
        ++at;
        JsonValue member;
        if (!value(&member, depth + 1)) return false;
        // Both lists grow together, and only after the member has parsed, so names[i] keeps
        // matching values[i]. Repeated names are all kept.
        v->names.push_back(std::move(name));
        v->values.push_back(std::move(member));
        space();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == '}') return ++at, true;
        return fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v->kind = JsonValue::array;
      ++at;
      space();
      if (at < s.size() && s[at] == ']') return ++at, true;
      for (;;) {
        JsonValue item;
        if (!value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        space();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == ']') return ++at, true;
        return fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v->kind = JsonValue::string;
      return string(&v->text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = at;
      if (s[at] == '-') ++at;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
      if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E')) return fail("not an integer");
      const std::string digits = s.substr(start, at - start);
      // Twenty characters just hold -9223372036854775808. A 20-digit number beyond the range is
      // clamped by strtoll, while text keeps the digits as written.
      if (digits == "-" || digits.size() > 20) return fail("bad number");
      v->kind = JsonValue::integer;
      v->number = std::strtoll(digits.c_str(), nullptr, 10);
      v->text = digits;
      return true;
    }
    // literal does not look past the word, so in "truex" the caller meets the x and fails there.
    if (c == 't') return v->kind = JsonValue::boolean, v->number = 1, literal("true");
    if (c == 'f') return v->kind = JsonValue::boolean, v->number = 0, literal("false");
    if (c == 'n') return v->kind = JsonValue::null, literal("null");
    return fail("unexpected character");
  }
};

}  // namespace

bool parse_json(const std::string& text, JsonValue* out, std::string* error) {
  Reader r(text);
  *out = JsonValue{};
  if (r.value(out, 0)) {
    r.space();
    if (r.at == text.size()) return true;
    r.fail("text after the value");
  }
  *error = r.error;
  return false;
}

// The first of several equal names wins. A value that is not an object has no names and gives
// nullptr. The pointer leads into values and lasts only as long as that vector is unchanged.
const JsonValue* JsonValue::member(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return &values[i];
  return nullptr;
}
