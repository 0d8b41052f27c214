// The names of the commands inside a page's text.
#include <cstring>

#include "language/language.h"

InlineCommand inline_command(const char* name, size_t length) {
  const auto is = [&](const char* command) {
    return length == std::strlen(command) && std::memcmp(name, command, length) == 0;
  };
  if (is("R")) return InlineCommand::line_break;
  if (is("FONT_M_CHANGE")) return InlineCommand::font_size;
  if (is("WAIT")) return InlineCommand::wait;
  return InlineCommand::unknown;
}
