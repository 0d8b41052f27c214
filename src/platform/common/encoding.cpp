// CP932 <-> UTF-8 through iconv.
#include "platform/common/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts text both ways with one iconv descriptor per direction, opened on first use and kept.
// Each call resets its descriptor, then repeats convert, which moves the input position on and
// appends up to 256 bytes, until nothing is left or a sequence fails. A failure becomes a
// replacement character on the way to UTF-8 but ends the conversion the other way. Two threads
// must not convert in the same direction at once, since they would share a descriptor.
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// Converts one step; returns false on an unconvertible input sequence.
bool convert(iconv_t cd, const char*& in, size_t& in_left, std::string* out) {
  char buffer[256];
  char* out_ptr = buffer;
  size_t out_left = sizeof buffer;
  char* in_ptr = const_cast<char*>(in);
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  out->append(buffer, static_cast<size_t>(out_ptr - buffer));
  in = in_ptr;
  // E2BIG only means the buffer filled up; the caller's loop goes on with the remaining input.
  return result != static_cast<size_t>(-1) || errno == E2BIG;
}

}  // namespace

const char* cp932_charset() {
  static const char* const name = [] {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "SHIFT_JIS";
    iconv_close(cd);
    return "CP932";
  }();
  return name;
}

std::string cp932_to_utf8(const char* text, size_t length) {
  static Converter converter("UTF-8", cp932_charset());
  std::string out;
  if (converter.cd == reinterpret_cast<iconv_t>(-1)) return std::string(text, length);
  iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
  const char* in = text;
  size_t left = length;
  while (left > 0) {
    if (!convert(converter.cd, in, left, &out)) {
      // An invalid or incomplete sequence: one byte becomes U+FFFD.
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the byte after a bad lead byte is tried again as a start of
      // its own.
      ++in;
      --left;
      iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string cp932_to_utf8(const std::string& text) { return cp932_to_utf8(text.data(), text.size()); }

bool utf8_to_cp932(const std::string& text, std::string* out, size_t* bad_offset) {
  static Converter converter(cp932_charset(), "UTF-8");
  out->clear();
  if (converter.cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
  const char* in = text.data();
  size_t left = text.size();
  while (left > 0) {
    // On failure in has stopped at the start of the failing character, and out keeps what came
    // before it.
    if (!convert(converter.cd, in, left, out)) {
      *bad_offset = static_cast<size_t>(in - text.data());
      return false;
    }
  }
  return true;
}
