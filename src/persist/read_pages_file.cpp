// The read-page memory in the player's own folder for the game: read at
// start-up, written with the settings when it has grown.
#include <string>

#include "persist/sysdata.h"
#include "platform/platform.h"
#include "text/read_pages.h"

namespace {

constexpr const char* read_pages_name = "read_pages.txt";
// A whole play-through of a long game is some thousands of lines; more
// than this is no file of ours.
constexpr size_t read_pages_limit = 4 << 20;
int pages_kept;  // the count the file holds
// A file that is there but could not be read whole: writing it would put
// this run's pages in place of all it holds.
bool file_unreadable;

}  // namespace

void load_read_pages() {
  pages_kept = read_page_count();
  char path[4096];
  if (!plat_user_file_path(read_pages_name, path, sizeof path)) return;
  const int file = plat_file_open(path, file_read);
  if (file < 0) {
    file_unreadable = plat_file_exists(path) != 0;
    return;
  }
  std::string text;
  char chunk[65536];
  for (size_t n; (n = plat_file_read(file, chunk, sizeof chunk)) > 0 && text.size() < read_pages_limit;)
    text.append(chunk, n);
  plat_file_close(file);
  if (text.size() >= read_pages_limit) {
    file_unreadable = true;
    return;
  }
  take_read_pages_text(text.data(), text.size());
  pages_kept = read_page_count();
}

void save_read_pages() {
  if (read_page_count() == pages_kept || file_unreadable) return;
  char path[4096];
  if (!plat_user_file_path(read_pages_name, path, sizeof path)) return;
  const std::string text = read_pages_text();
  if (plat_file_replace(path, text.data(), text.size())) pages_kept = read_page_count();
}
