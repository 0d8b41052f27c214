// Hooks of the shared file layer.
#pragma once

#include <cstddef>
#include <string>

// The steps of plat_file_replace, for a file written in parts: the bytes
// go to a new regular file of the replacement's own in name's folder (one
// of no name, O_TMPFILE, given the name NAME.RANDOM.tmp just before the
// rename; where the file system cannot, a new NAME.RANDOM.tmp at once),
// made with mode (less the umask), which is flushed to the disk and
// renamed over name, and the folder holding name is flushed after the
// rename. Two writers replacing one file never touch each other's
// temporary files. replace_begin returns the temporary file (its fd -1
// when it could not be made); replace_end, told whether every write
// succeeded, closes it and returns 1 when the new file is in place, else 0
// with the temporary file gone and the old file as it was. Names are paths
// of the system's own.
struct ReplaceFile {
  int fd = -1;
  std::string temporary;  // its name; empty while it has none (O_TMPFILE)
};
ReplaceFile replace_begin(const char* name, unsigned mode = 0644);
bool replace_write(const ReplaceFile& file, const void* data, size_t size, const char* name);
int replace_end(ReplaceFile& file, const char* name, bool written);

// Called after every write with the file's name and the bytes written; for
// a replaced file, once with its own name and all its bytes when the new
// file is in place.
extern void (*file_write_observer)(const char* name, size_t bytes);

// Faults injected into the writes of plat_file_replace, for tests. Every
// write counts its bytes; each flush to the disk and each rename (with the
// naming of a temporary file of no name just before it) is a step of its
// own that counts as a write of 0 bytes. Once `write_fault_limit`
// bytes are written in all, the next write or step does not happen: with
// write_crash the process ends at once (after write_crash_hook, exit status
// 9, nothing cleaned up); with write_stall it calls write_crash_hook and then
// waits, writing nothing, until it is killed (after a minute it ends as a
// crash); with write_disk_full that write and every later one fail as on a
// full disk, a short write first.
enum WriteFault { write_fault_none, write_crash, write_disk_full, write_stall };
extern WriteFault write_fault;
extern long long write_fault_limit;
// Told the step that was stopped ("write", "flush" or "rename") and the file
// it was for.
extern void (*write_crash_hook)(const char* step, const char* name);
// Called as each plat_file_replace begins, before it touches the disk.
extern void (*file_replace_hook)(const char* name);
