// Files of the current directory, on POSIX.
#include "platform/common/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

void (*file_write_observer)(const char* name, size_t bytes);

namespace {

constexpr int open_file_capacity = 64;
char open_names[open_file_capacity][256];
int open_fds[open_file_capacity];
bool open_used[open_file_capacity];

int fd_of(int file) { return file >= 0 && file < open_file_capacity && open_used[file] ? open_fds[file] : -1; }

}  // namespace

int plat_file_open(const char* name, int mode) {
  int slot = 0;
  while (slot < open_file_capacity && open_used[slot]) ++slot;
  if (slot == open_file_capacity || std::strlen(name) >= sizeof open_names[0]) return -1;
  const int fd =
      mode == file_write ? ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  open_used[slot] = true;
  open_fds[slot] = fd;
  std::strcpy(open_names[slot], name);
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
  if (file_write_observer) file_write_observer(open_names[file], total);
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

int plat_file_delete(const char* name) { return ::unlink(name) == 0 ? 1 : 0; }
