// The name a game gives itself in game.ini, for its window's title.
#include <cstring>

#include "shell/shell.h"

namespace {

// game.ini is a few short lines; anything larger is not one.
constexpr long long game_ini_limit = 4096;

}  // namespace

bool read_game_title(char* title, size_t size) {
  if (size == 0) return false;
  title[0] = '\0';
  const int file = plat_game_file_open("game.ini");
  if (file < 0) return false;
  char text[game_ini_limit + 1];
  const long long length = plat_file_seek(file, 0, seek_end);
  size_t got = 0;
  if (length > 0 && length <= game_ini_limit && plat_file_seek(file, 0, seek_begin) == 0) {
    while (got < static_cast<size_t>(length)) {
      const size_t n = plat_file_read(file, text + got, static_cast<size_t>(length) - got);
      if (n == 0) break;
      got += n;
    }
  }
  plat_file_close(file);
  if (length <= 0 || got != static_cast<size_t>(length)) return false;
  text[got] = '\0';
  // Lines of NAME=VALUE, ended by CR LF or LF; the first title= counts.
  for (const char* line = text; line < text + got;) {
    const char* end = line;
    while (end < text + got && *end != '\n') ++end;
    const char* value_end = end > line && end[-1] == '\r' ? end - 1 : end;
    if (value_end - line > 6 && std::strncmp(line, "title=", 6) == 0) {
      const char* value = line + 6;
      const size_t n = static_cast<size_t>(value_end - value);
      if (n >= size) return false;
      for (const char* c = value; c < value_end; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
      std::memcpy(title, value, n);
      title[n] = '\0';
      return true;
    }
    line = end + 1;
  }
  return false;
}
