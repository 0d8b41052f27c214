// The backlog's store of pages.
#include "text/backlog_store.h"

#include <algorithm>
#include <cstring>

#include "core/bounded.h"
#include "core/state.h"

char backlog_store[backlog_lines][backlog_line_size];
int backlog_page;
int backlog_origin;
unsigned backlog_pushes;

void push_backlog_line(const char* text) {
  std::memmove(backlog_store[0], backlog_store[1], sizeof backlog_store - sizeof backlog_store[0]);
  bounded_copy(newest_backlog_line(), backlog_line_size, text);
  ++backlog_pushes;
}

void drop_backlog_lines_after(unsigned pushes) {
  if (pushes >= backlog_pushes) return;
  const unsigned dropped = std::min(backlog_pushes - pushes, static_cast<unsigned>(backlog_lines));
  const size_t kept = backlog_lines - dropped;
  std::memmove(backlog_store[dropped], backlog_store[0], kept * sizeof backlog_store[0]);
  std::memset(backlog_store[0], 0, dropped * sizeof backlog_store[0]);
  backlog_pushes = pushes;
}

void take_loaded_page(const char* text) {
  // An empty line would end the backlog's paging back.
  if (text[0] == 0) return;
  // A two-line page keeps its "#A" for the split into lines; the backlog
  // keeps it as every page, without.
  size_t length = std::strlen(text);
  if (length >= 2 && std::strcmp(text + length - 2, "#A") == 0) length -= 2;
  char line[backlog_line_size];
  bounded_copy(line, std::min(sizeof line, length + 1), text);
  if (std::strcmp(line, newest_backlog_line()) != 0) push_backlog_line(line);
}

int last_backlog_line(int origin) { return origin == resume_choices ? backlog_lines - 1 : backlog_lines - 2; }

void reset_backlog() {
  std::memset(backlog_store, 0, sizeof backlog_store);
  backlog_page = backlog_origin = 0;
  backlog_pushes = 0;
}
