// The read-page memory.
#include "text/read_pages.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "script/script.h"

// Remembers message pages shown to their end, keyed by script file and starting cursor. A page is
// looked up as it begins and added as it ends, so page_was_read tells of earlier showings. The set
// is written out as text lines and merged back from them.
int page_was_read;
int pages_begun;

namespace {

using PageKey = std::pair<std::string, unsigned long>;
std::set<PageKey> read_pages;
PageKey current_page;

}  // namespace

// Must run before the page's text is copied, while script_cursor still stands at its start.
void note_page_begun() {
  current_page = {script_file_name, static_cast<unsigned long>(script_cursor)};
  page_was_read = read_pages.count(current_page) ? 1 : 0;
  ++pages_begun;
}

void mark_page_read() {
  if (!current_page.first.empty()) read_pages.insert(current_page);
}

int read_page_count() { return static_cast<int>(read_pages.size()); }

void forget_read_pages() {
  read_pages.clear();
  // Otherwise the page now on screen would be marked read when it ends.
  current_page = {};
  page_was_read = 0;
}

std::string read_pages_text() {
  std::string text;
  for (const PageKey& page : read_pages) text += page.first + " " + std::to_string(page.second) + "\n";
  return text;
}

void take_read_pages_text(const char* text, size_t size) {
  const char* end = text + size;
  while (text < end) {
    const char* line_end = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
    if (!line_end) line_end = end;
    const std::string line(text, line_end);
    const size_t space = line.find(' ');
    if (space != std::string::npos && space > 0 && space + 1 < line.size() && space < script_file_name_size) {
      char* number_end = nullptr;
      const unsigned long offset = std::strtoul(line.c_str() + space + 1, &number_end, 10);
      // strtoul also takes blanks and signs, so a digit must come first: "a 12" gives offset 12,
      // "a -5" is dropped.
      if (*number_end == 0 && line[space + 1] >= '0' && line[space + 1] <= '9')
        read_pages.insert({line.substr(0, space), offset});
    }
    text = line_end + 1;
  }
}
