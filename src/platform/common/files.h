// Hooks of the shared file layer.
#pragma once

#include <cstddef>

// Called after every write with the file's name and the bytes written; for
// a replaced file, once with its own name and all its bytes when the new
// file is in place.
extern void (*file_write_observer)(const char* name, size_t bytes);

// Faults injected into the writes of plat_file_replace, for tests. Every
// write counts its bytes, a flush to the disk or a rename counts as a write
// of 0 bytes. Once `write_fault_limit` bytes are written in all, the next
// write does not happen: with write_crash the process ends at once (after
// write_crash_hook, exit status 9, nothing cleaned up), with write_disk_full
// it and every later write fail as on a full disk, a short write first.
enum WriteFault { write_fault_none, write_crash, write_disk_full };
extern WriteFault write_fault;
extern long long write_fault_limit;
extern void (*write_crash_hook)();
