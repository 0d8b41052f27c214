// The music device's command language over a backend.
#include "platform/common/media_device.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/common/user_folders.h"

namespace {

constexpr int max_words = 12;
constexpr size_t max_command = 512;
constexpr size_t head_bytes = 64;

// Meaningful only while device_open is true; one alias can be open at a time.
char open_alias[128];
bool device_open;

// What identifies a file's content without reading all of it.
struct FileStamp {
  bool exists;
  bool regular;
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  unsigned char head[head_bytes];
  size_t head_length;
};

// The last file the backend refused and its error, so that asking again for the unchanged file
// gets the same answer without another backend open. Both count only while have_failed_stamp is
// true.
FileStamp failed_stamp;
bool have_failed_stamp;
int failed_error;

FileStamp stamp_of(const char* name) {
  FileStamp s{};
  struct stat st;
  if (::stat(name, &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.regular = S_ISREG(st.st_mode);
  if (!s.regular) return s;
  // O_NONBLOCK keeps the open from hanging should the name have become a FIFO since the stat.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    const ssize_t n = ::read(fd, s.head, head_bytes);
    s.head_length = n > 0 ? static_cast<size_t>(n) : 0;
    ::close(fd);
  }
  return s;
}

// Leaves out regular, since only stamps of regular files get this far. Equal head lengths are
// checked before memcmp uses one of them for both.
bool same_stamp(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.head_length == b.head_length && std::memcmp(a.head, b.head, a.head_length) == 0;
}

// Splits text into words in place; a word may be put in double quotes.
int split_words(char* text, char* words[max_words]) {
  int n = 0;
  char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    // A 13th word fails the whole command rather than being dropped.
    if (n == max_words) return -1;
    if (*p == '"') {
      words[n++] = ++p;
      while (*p && *p != '"') ++p;
    } else {
      words[n++] = p;
      while (*p && *p != ' ' && *p != '\t') ++p;
    }
    // Ends the word by overwriting its blank or closing quote: open "a b.mid" alias m becomes the
    // four words open, a b.mid, alias and m.
    if (*p) *p++ = 0;
  }
  return n;
}

bool is(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

bool names_open_alias(const char* alias) { return device_open && is(alias, open_alias); }

int open_file(const MediaBackend& backend, char** words, int n) {
  if (n < 2) return media_bad_parameter;
  // Without an alias option the file name, as written in the command, serves as the alias.
  const char* alias = words[1];
  for (int i = 2; i < n; ++i) {
    // The value after type is skipped unread. Either option as the last word lacks its value and
    // falls through to the bad parameter below.
    if ((is(words[i], "type") || is(words[i], "alias")) && i + 1 < n) {
      if (is(words[i], "alias")) alias = words[i + 1];
      ++i;
    } else if (!is(words[i], "shareable") && !is(words[i], "wait")) {
      return media_bad_parameter;
    }
  }
  if (std::strlen(alias) >= sizeof open_alias) return media_bad_parameter;
  if (device_open) return media_alias_in_use;
  // The file the game wrote, in the user's folders for a game folder that
  // cannot be written.
  const std::string file = user_read_path(words[1]);
  const FileStamp stamp = stamp_of(file.c_str());
  if (!stamp.exists) return media_file_missing;
  if (!stamp.regular) return media_bad_file;
  if (have_failed_stamp && same_stamp(stamp, failed_stamp)) return failed_error;
  const int error = backend.open(file.c_str());
  if (error != media_ok) {
    failed_stamp = stamp;
    have_failed_stamp = true;
    failed_error = error;
    return error;
  }
  // A successful open drops the remembered failure, whichever file it was for.
  have_failed_stamp = false;
  // Fits, as the length was checked above, before the backend opened anything.
  std::strcpy(open_alias, alias);
  device_open = true;
  return media_ok;
}

void answer(char* reply, size_t reply_size, const char* text) {
  if (!reply || reply_size == 0) return;
  // Cuts text that is too long, leaving room for the closing zero.
  const size_t n = std::strlen(text) < reply_size ? std::strlen(text) : reply_size - 1;
  std::memcpy(reply, text, n);
  reply[n] = 0;
}

}  // namespace

int media_device_command(const MediaBackend& backend, const char* command, char* reply, size_t reply_size) {
  // Clears the reply first, so every error returns with an empty one.
  answer(reply, reply_size, "");
  char text[max_command];
  if (std::strlen(command) >= sizeof text) return media_bad_parameter;
  std::strcpy(text, command);
  char* words[max_words];
  // The words point into text, so they last only for this call.
  const int n = split_words(text, words);
  if (n <= 0) return n < 0 ? media_bad_parameter : media_unknown_command;

  if (is(words[0], "open")) return open_file(backend, words, n);
  // Checked before the alias, so an unknown verb is reported as such even with nothing open.
  if (!is(words[0], "play") && !is(words[0], "status") && !is(words[0], "close")) return media_unknown_command;
  if (n < 2 || !names_open_alias(words[1])) return media_not_open;

  if (is(words[0], "close")) {
    if (n != 2) return media_bad_parameter;
    backend.close();
    device_open = false;
    return media_ok;
  }
  if (is(words[0], "status")) {
    if (n != 3 || !is(words[2], "mode")) return media_bad_parameter;
    answer(reply, reply_size, backend.playing() ? "playing" : "stopped");
    return media_ok;
  }
  for (int i = 2; i < n; ++i)
    if (!is(words[i], "notify") && !is(words[i], "wait")) return media_bad_parameter;
  return backend.play();
}
