// kvo script build / dump.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "kvo.h"
#include "platform/common/encoding.h"
#include "platform/common/files.h"
#include "script/script.h"

namespace {

// Line and column (1-based, in characters) of a byte offset.
void position_of(const std::string& text, size_t offset, int* line, int* column) {
  *line = 1;
  *column = 1;
  // An offset beyond the text stops at its end and gives the position after the last character.
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++*line;
      *column = 1;
    } else if ((c & 0xC0) != 0x80) {
      // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a three-byte
      // character moves the column by one.
      ++*column;
    }
  }
}

// In "ab\ncd" offset 4 is the d, which is reported as NAME:2:2.
std::string located(const std::string& name, const std::string& text, size_t offset, const std::string& message) {
  int line, column;
  position_of(text, offset, &line, &column);
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

}  // namespace

int open_input(const std::string& path, const std::string& root, long long* size, std::string* error) {
  const auto refuse = [&](const std::string& why) {
    *error = "cannot read " + path + ": " + why;
    return -1;
  };
  // Without O_NONBLOCK opening a FIFO waits for a writer; only a regular
  // file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("not a regular file");
  }
  // The place is the one of the file opened, so that a link swapped in
  // after a check of the path still reads nothing from outside.
  if (!root.empty()) {
    const std::string place = opened_place(fd, path);
    if (place.empty() || !lies_inside(root, place)) {
      ::close(fd);
      return refuse(place.empty() ? "its place cannot be told" : "it lies outside the source folder, at " + place);
    }
  }
  *size = static_cast<long long>(st.st_size);
  return fd;
}

bool read_file(const std::string& path, size_t limit, std::string* out, std::string* error, const std::string& root) {
  const auto refuse = [&](const std::string& why) {
    *error = "cannot read " + path + ": " + why;
    return false;
  };
  long long size = 0;
  const int fd = open_input(path, root, &size, error);
  if (fd < 0) return false;
  // Never more of the file than the limit.
  const auto too_large = [&]() {
    return refuse("larger than the " + std::to_string(limit) + " bytes that this input can hold");
  };
  if (static_cast<unsigned long long>(size) > limit) {
    ::close(fd);
    return too_large();
  }
  // The file may grow while it is read: one byte beyond the limit shows it.
  const size_t most = limit + 1;
  std::string bytes(static_cast<size_t>(size) + 1, '\0');
  size_t total = 0;
  int failure = 0;
  while (total < most) {
    if (total == bytes.size()) bytes.resize(std::min(most, bytes.size() * 2));
    const ssize_t n = ::read(fd, bytes.data() + total, bytes.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : 0;
      break;
    }
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failure != 0) return refuse(std::strerror(failure));
  if (total > limit) return too_large();
  bytes.resize(total);
  *out = std::move(bytes);
  return true;
}

bool write_file(const std::string& path, const std::string& data, std::string* error) {
  ReplaceFile file = replace_begin(path.c_str());
  const bool made = file.fd >= 0;
  if (made && replace_end(file, path.c_str(), replace_write(file, data.data(), data.size(), path.c_str()))) return true;
  *error = "cannot write " + path + (!made ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

namespace {

bool is_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F; }
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes of the UTF-8 character that starts at text[i]: as many as its
// lead byte says, as far as continuation bytes follow; a byte that starts
// no character takes the continuation bytes behind it.
size_t utf8_length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const size_t wanted = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : c >= 0x80 ? text.size() : 1;
  size_t n = 1;
  while (n < wanted && i + n < text.size() && is_continuation(static_cast<unsigned char>(text[i + n]))) ++n;
  return n;
}

// What stands in the CP932 text for a character that has none: the geta
// mark, one full-width character, so that lines and columns stay as in
// the source.
constexpr char no_form_stand_in[] = "\x81\xAC";

}  // namespace

bool convert_source(const std::string& marked_source, const std::string& name, std::string* out,
                    std::vector<SourceFault>* faults) {
  // Some editors start a UTF-8 file with a byte-order mark; it is not part of
  // the script, and positions in messages are counted without it.
  const bool mark = marked_source.starts_with("\xEF\xBB\xBF");
  const std::string source = mark ? marked_source.substr(3) : marked_source;
  std::string cp932;
  size_t start = 0;
  while (start <= source.size()) {
    const size_t newline = source.find('\n', start);
    const size_t end = newline == std::string::npos ? source.size() : newline;
    std::string line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first fault of the line is told, with the number of the others.
    size_t first = std::string::npos, others = 0;
    std::string fault;
    const auto found = [&](size_t at, const std::string& what) {
      if (first == std::string::npos) {
        first = at;
        fault = what;
      } else {
        ++others;
      }
    };
    for (size_t i = 0; i < line.size();) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (is_control(c)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", c);
        found(i, std::string("error: control byte ") + hex + " is not allowed in a script");
        cp932 += ' ';
        ++i;
        continue;
      }
      // A piece of at most some 256 bytes, up to the next control byte and
      // ending on a character's end, converted as far as it goes: a line of
      // many faults is read piece by piece, never from each fault to its end.
      size_t piece_end = i;
      while (piece_end < line.size() && piece_end - i < 256 && !is_control(static_cast<unsigned char>(line[piece_end])))
        ++piece_end;
      while (piece_end < line.size() && is_continuation(static_cast<unsigned char>(line[piece_end]))) ++piece_end;
      const std::string piece = line.substr(i, piece_end - i);
      std::string converted;
      size_t bad = 0;
      const bool whole = utf8_to_cp932(piece, &converted, &bad);
      cp932 += converted;  // on a fault, the characters before it
      if (whole) {
        i = piece_end;
        continue;
      }
      found(i + bad, "error: character has no Shift-JIS (CP932) form");
      cp932 += no_form_stand_in;
      i += bad + utf8_length(piece, bad);
    }
    if (first != std::string::npos) {
      int line_number, column;
      position_of(source, start + first, &line_number, &column);
      faults->push_back({line_number, column,
                         located(name, source, start + first, fault) +
                             (others > 0 ? " (and " + std::to_string(others) + " more on this line)" : "")});
    }
    if (newline == std::string::npos) break;
    cp932 += "\r\n";
    start = newline + 1;
  }
  if (cp932.size() > script_text_limit) {
    faults->push_back({0, 0,
                       name + ": error: script is " + std::to_string(cp932.size()) + " bytes; the game reads at most " +
                           std::to_string(script_text_limit)});
    return false;
  }
  *out = cp932;
  return true;
}

bool source_to_cp932(const std::string& source, const std::string& name, std::string* out, std::string* error) {
  std::vector<SourceFault> faults;
  std::string cp932;
  if (convert_source(source, name, &cp932, &faults) && faults.empty()) {
    *out = cp932;
    return true;
  }
  *error = faults.front().message;
  return false;
}

bool build_script(const std::string& source, const std::string& name, std::string* out, std::string* error) {
  std::string cp932;
  if (!source_to_cp932(source, name, &cp932, error)) return false;
  scramble_bytes(reinterpret_cast<uint8_t*>(cp932.data()), cp932.size());
  *out = cp932;
  return true;
}

std::string unscramble_script(const std::string& file_bytes) {
  std::string text = file_bytes.substr(0, script_text_limit);
  // A zero among the stored bytes ends the script before anything is unscrambled; what follows it
  // is dropped.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  scramble_bytes(reinterpret_cast<uint8_t*>(text.data()), text.size());
  // A byte that unscrambles to zero ends the text, as in the game.
  const size_t plain_zero = text.find('\0');
  if (plain_zero != std::string::npos) text.resize(plain_zero);
  return text;
}

std::string dump_script(const std::string& file_bytes) { return cp932_to_utf8(unscramble_script(file_bytes)); }

int kvo_script_main(const std::vector<std::string>& args) {
  if (args.size() == 4 && args[0] == "build" && args[2] == "-o") {
    std::string source, built, error;
    if (!read_file(args[1], script_source_limit, &source, &error)) {
      std::cerr << "kvo: " << error << "\n";
      return 1;
    }
    std::vector<SourceFault> faults;
    if (!convert_source(source, args[1], &built, &faults) || !faults.empty()) {
      for (const SourceFault& f : faults) std::cerr << f.message << "\n";
      return 1;
    }
    scramble_bytes(reinterpret_cast<uint8_t*>(built.data()), built.size());
    if (!write_file(args[3], built, &error)) {
      std::cerr << "kvo: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "dump") {
    std::string bytes, error;
    if (!read_file(args[1], script_text_limit, &bytes, &error)) {
      std::cerr << "kvo: " << error << "\n";
      return 1;
    }
    std::cout << dump_script(bytes);
    return 0;
  }
  std::cerr << "usage: kvo script build IN -o OUT\n       kvo script dump IN\n";
  return 2;
}
