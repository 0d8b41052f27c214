// Files of the current directory, on POSIX.
#include "platform/common/files.h"

#include <fcntl.h>
#if defined(__linux__)
#include <linux/openat2.h>
#endif
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/common/encoding.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/platform.h"

void (*file_write_observer)(const char* name, size_t bytes);
WriteFault write_fault = write_fault_none;
long long write_fault_limit;
void (*write_crash_hook)(const char* step, const char* name);
void (*file_replace_hook)(const char* name);

namespace {

constexpr int open_file_capacity = 64;
std::string open_names[open_file_capacity];
int open_fds[open_file_capacity];
bool open_used[open_file_capacity];

int fd_of(int file) { return file >= 0 && file < open_file_capacity && open_used[file] ? open_fds[file] : -1; }

bool is_cp932_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_cp932_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A game file's CP932 name as a path below the game folder, its parts joined
// by '/'. The name is read character by character: a lead byte takes the next
// byte as its trail, so the 0x5C that ends ソ or 十 is part of the name and
// only a single-byte '/' or '\\' separates. Empty when the name could point
// out of the folder: an absolute path, a drive ("X:"), an empty, "." or ".."
// part, or a lead byte without a trail.
std::string game_relative_path(const char* name) {
  std::string path, part;
  const auto end_part = [&]() {
    if (part.empty() || part == "." || part == "..") return false;
    path += part;
    part.clear();
    return true;
  };
  for (size_t i = 0; name[i] != 0; ++i) {
    const uint8_t b = static_cast<uint8_t>(name[i]);
    if (is_cp932_lead(b)) {
      if (!is_cp932_trail(static_cast<uint8_t>(name[i + 1]))) return {};
      part += name[i];
      part += name[++i];
    } else if (b == '/' || b == '\\') {
      if (!end_part()) return {};
      path += '/';
    } else if (b == ':') {
      return {};
    } else {
      part += name[i];
    }
  }
  return end_part() ? path : std::string();
}

// 1 if real (a resolved path) lies inside the resolved folder base.
bool lies_inside(const char* base, const char* real) {
  const size_t n = std::strlen(base);
  if (std::strncmp(base, real, n) != 0) return false;
  return (n > 0 && base[n - 1] == '/') || real[n] == '/';
}

// The forms a game file's name is looked for in, relative to the game
// folder: the CP932 name first, then its UTF-8 form where that differs;
// none for a name that would leave the folder.
std::vector<std::string> game_name_forms(const char* name) {
  const std::string relative = game_relative_path(name);
  if (relative.empty()) return {};
  const std::string utf8 = cp932_to_utf8(relative);
  if (utf8 == relative) return {relative};
  return {relative, utf8};
}

// Finds a game file of folder: its path as folder/part/... in *path, found
// only when the place it resolves to, through every symbolic link, lies
// inside the folder.
bool find_game_file(const char* folder, const char* name, std::string* path) {
  char base[PATH_MAX];
  const std::vector<std::string> forms = game_name_forms(name);
  if (forms.empty() || !::realpath(folder, base)) return false;
  for (const std::string& form : forms) {
    const std::string candidate = std::string(folder) + "/" + form;
    char resolved[PATH_MAX];
    if (::realpath(candidate.c_str(), resolved) && lies_inside(base, resolved)) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

// How many of the `size` bytes of the next write the fault in force lets
// through, and whether the write then fails (*fails). A crash comes when
// the limit is reached, a full disk when it would be passed.
long long fault_written;
size_t fault_allowance(size_t size, bool* fails) {
  *fails = false;
  if (write_fault == write_fault_none) return size;
  const long long left = write_fault_limit - fault_written;
  const long long wanted = static_cast<long long>(size);
  if (write_fault == write_crash ? left > 0 && wanted <= left : wanted <= left) {
    fault_written += wanted;
    return size;
  }
  *fails = true;
  const long long allowed = left > 0 ? left : 0;
  fault_written += allowed;
  return static_cast<size_t>(allowed);
}

// A write or step the fault stopped: a crash ends the process, a stall
// waits to be killed; a full disk returns false.
bool fault_stops(const char* step, const char* name) {
  if (write_fault == write_crash || write_fault == write_stall) {
    if (write_crash_hook) write_crash_hook(step, name);
    if (write_fault == write_stall)
      for (int tenth = 0; tenth < 600; ++tenth) ::usleep(100000);
    ::_exit(9);
  }
  return false;
}

// Writes all of data to fd under the fault in force. Returns true when every
// byte was written.
bool write_all(int fd, const char* data, size_t size, const char* name) {
  bool fails;
  const size_t allowed = fault_allowance(size, &fails);
  size_t total = 0;
  while (total < allowed) {
    const ssize_t n = ::write(fd, data + total, allowed - total);
    if (n <= 0) return false;
    total += static_cast<size_t>(n);
  }
  return fails ? fault_stops("write", name) : true;
}

// A step of 0 bytes under the fault in force: false when it must fail.
bool step_allowed(const char* step, const char* name) {
  bool fails;
  fault_allowance(0, &fails);
  return fails ? fault_stops(step, name) : true;
}

// Flushes fd to the disk; the flush is the fault model's step, so that a
// replacement without it shows in every count of its steps.
bool flush_to_disk(int fd, const char* step, const char* name) { return step_allowed(step, name) && ::fsync(fd) == 0; }

// The folder that holds the file path.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside target no other file is likely to have: target, a dot,
// twelve random letters or digits and ".tmp".
std::string random_name_beside(const std::string& target) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t bytes[12];
  if (::getentropy(bytes, sizeof bytes) != 0) {
    static unsigned counter;
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<uint8_t>((::getpid() >> (i % 4 * 8)) ^ (++counter * 131) ^ ::time(nullptr) >> i);
  }
  std::string name = target + ".";
  for (const uint8_t b : bytes) name += letters[b % (sizeof letters - 1)];
  return name + ".tmp";
}

// Gives the unnamed file open on fd a name of its own beside target, in
// *temporary. The name is new: a file that has it already is never touched.
bool link_beside(int fd, const std::string& target, std::string* temporary) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = random_name_beside(target);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *temporary = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Whether the file open on fd lies inside the resolved folder base. The
// kernel names the place of an open descriptor in /proc/self/fd; where
// that cannot be read, the path is opened again by openat2, which refuses
// to leave the current directory (through "..", an absolute path or a
// symbolic link that leads out; an absolute link is refused wherever it
// leads), and the file it finds must be the one open on fd.
bool opened_inside(int fd, const char* path, const char* base) {
  char link[64], place[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, place, sizeof place);
  if (n > 0 && static_cast<size_t>(n) < sizeof place) {
    place[n] = 0;
    return place[0] == '/' && lies_inside(base, place);
  }
#if defined(__linux__)
  struct open_how how = {};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const int beneath = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
  if (beneath < 0) return false;
  struct stat opened, found;
  const bool same = ::fstat(fd, &opened) == 0 && ::fstat(beneath, &found) == 0 && opened.st_dev == found.st_dev &&
                    opened.st_ino == found.st_ino;
  ::close(beneath);
  return same;
#else
  (void)path;
  return false;  // no way to tell: taken for outside
#endif
}

// Whether the file name, found at path, is one of the player's: a save,
// the settings or the music piece, or a file of the player's own folder.
bool is_players_path(const char* name, const std::string& path) {
  const char* slash = std::strrchr(name, '/');
  return is_player_file(slash ? slash + 1 : name) || in_user_folder(path) ||
         (!preferences_file.empty() && path == preferences_file);
}

}  // namespace

int plat_file_open(const char* name, int mode) {
  int slot = 0;
  while (slot < open_file_capacity && open_used[slot]) ++slot;
  if (slot == open_file_capacity) return -1;
  // A game folder that cannot be written has the player's files written in
  // the user's folders, and read there once a copy is there.
  const std::string path = mode == file_read ? user_read_path(name) : user_write_path(name);
  // The player's files are never reached through a symbolic link: a link
  // put in one's place could lead a read or a write anywhere.
  const int own = is_players_path(name, path) ? O_NOFOLLOW : 0;
  int fd;
  if (mode == file_write) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | own, own ? 0600 : 0644);
  } else if (mode == file_create_new) {
    // The unlink takes away a symbolic link, not what it points to; O_EXCL
    // then refuses anything that has taken the name since, a link included,
    // so only a file made here, empty and regular, is ever written.
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, own ? 0600 : 0644);
  } else {
    // Only a regular file is read (a game file's symlink to one is
    // followed): a FIFO would block the open for ever, and a directory would
    // read as empty. Without O_NONBLOCK opening a FIFO waits for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | own);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return -1;
  open_used[slot] = true;
  open_fds[slot] = fd;
  open_names[slot] = name;
  return slot;
}

long long plat_file_seek(int file, long long offset, int from) {
  const int fd = fd_of(file);
  if (fd < 0) return -1;
  const int whence = from == seek_end ? SEEK_END : from == seek_current ? SEEK_CUR : SEEK_SET;
  return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

size_t plat_file_read(int file, void* buffer, size_t size) {
  const int fd = fd_of(file);
  if (fd < 0) return 0;
  size_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + total, size - total);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

size_t plat_file_write(int file, const void* data, size_t size) {
  const int fd = fd_of(file);
  if (fd < 0) return 0;
  size_t total = 0;
  while (total < size) {
    const ssize_t n = ::write(fd, static_cast<const char*>(data) + total, size - total);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  if (file_write_observer) file_write_observer(open_names[file].c_str(), total);
  return total;
}

int plat_file_truncate(int file) {
  const int fd = fd_of(file);
  if (fd < 0) return 0;
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  return here >= 0 && ::ftruncate(fd, here) == 0 ? 1 : 0;
}

void plat_file_close(int file) {
  const int fd = fd_of(file);
  if (fd < 0) return;
  ::close(fd);
  open_used[file] = false;
}

int plat_file_exists(const char* name) {
  struct stat st;
  return ::lstat(user_read_path(name).c_str(), &st) == 0 || errno != ENOENT ? 1 : 0;
}

int plat_file_delete(const char* name) { return ::unlink(user_write_path(name).c_str()) == 0 ? 1 : 0; }

int plat_game_file_path(const char* folder, const char* name, char* path, size_t size) {
  std::string found;
  if (!find_game_file(folder, name, &found) || found.size() >= size) return 0;
  std::memcpy(path, found.c_str(), found.size() + 1);
  return 1;
}

int plat_game_file_open(const char* name) {
  char base[PATH_MAX];
  const std::vector<std::string> forms = game_name_forms(name);
  if (forms.empty() || !::realpath(".", base)) return -1;
  for (const std::string& form : forms) {
    // What is checked is the file the descriptor holds, found after the
    // open: a folder of the path swapped for a link while it was followed
    // shows in the place the descriptor leads to.
    const int file = plat_file_open(form.c_str(), file_read);
    if (file < 0) continue;
    if (opened_inside(fd_of(file), form.c_str(), base)) return file;
    plat_file_close(file);
  }
  return -1;
}

ReplaceFile replace_begin(const char* name, unsigned mode) {
  const std::string target = user_write_path(name);
  // A file of no name in the target's folder, named only when it is whole;
  // where the file system cannot make one, a new regular file of a name of
  // its own (O_EXCL with O_NOFOLLOW: nothing that had the name is touched).
  // Either way no other writer's temporary file is ever in the way.
  static const bool unnamed_files_linkable = ::access("/proc/self/fd", X_OK) == 0;
  ReplaceFile file;
  file.fd = unnamed_files_linkable
                ? ::open(folder_of(target).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, static_cast<mode_t>(mode))
                : -1;
  for (int attempt = 0; file.fd < 0 && attempt < 100; ++attempt) {
    file.temporary = random_name_beside(target);
    file.fd =
        ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file.fd < 0 && errno != EEXIST) return ReplaceFile{};
  }
  if (file.fd < 0) return ReplaceFile{};
  return file;
}

bool replace_write(const ReplaceFile& file, const void* data, size_t size, const char* name) {
  return write_all(file.fd, static_cast<const char*>(data), size, name);
}

int replace_end(ReplaceFile& file, const char* name, bool written) {
  const std::string target = user_write_path(name);
  const int fd = file.fd;
  std::string& temporary = file.temporary;
  file.fd = -1;
  bool ok = written && flush_to_disk(fd, "flush", name);
  // The rename is the step that puts the new file in place; a file of no
  // name is given one just before it.
  ok = ok && step_allowed("rename", name);
  if (ok && temporary.empty()) ok = link_beside(fd, target, &temporary);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return 0;
  }
  // The rename itself reaches the disk with the entry of the folder that
  // holds the file.
  const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    flush_to_disk(folder, "folder flush", name);
    ::close(folder);
  }
  return 1;
}

int plat_file_replace(const char* name, const void* data, size_t size) {
  if (file_replace_hook) file_replace_hook(name);
  // The player's files are the player's to read.
  ReplaceFile file = replace_begin(name, 0600);
  if (file.fd < 0) return 0;
  if (!replace_end(file, name, replace_write(file, data, size, name))) return 0;
  if (file_write_observer) file_write_observer(name, size);
  return 1;
}
int plat_set_current_directory(const char* path) { return ::chdir(path) == 0 ? 1 : 0; }
