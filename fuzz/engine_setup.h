// The engine's own start-up on the headless backend, inside a fresh empty
// folder (no archives, no script), for fuzz targets.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/state.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

// The process's scratch folder, /tmp/velmora-fuzz-XXXXXX once made.
inline char scratch_folder[] = "/tmp/velmora-fuzz-XXXXXX";

inline int remove_scratch_entry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Removes the scratch folder and all it holds; libFuzzer leaves through
// exit(), which runs this.
inline void remove_scratch_folder() { ::nftw(scratch_folder, remove_scratch_entry, 16, FTW_DEPTH | FTW_PHYS); }

// Makes the scratch folder, to be removed when the process ends, and
// returns its path.
inline const char* make_scratch_folder() {
  if (!::mkdtemp(scratch_folder) || std::atexit(remove_scratch_folder) != 0) std::abort();
  return scratch_folder;
}

// Runs a scope in the scratch folder: the engine and kvo open files by bare
// names, and libFuzzer writes its corpus relative to its own directory.
struct InScratchFolder {
  int previous = ::open(".", O_RDONLY | O_DIRECTORY);
  InScratchFolder() {
    if (previous < 0 || ::chdir(scratch_folder) != 0) std::abort();
  }
  ~InScratchFolder() {
    if (::fchdir(previous) != 0) std::abort();
    ::close(previous);
  }
};

// Makes the scratch folder and starts the engine inside it; the process
// stays where it was, and each input enters the folder with InScratchFolder.
inline bool start_engine_in_scratch_folder() {
  make_scratch_folder();
  InScratchFolder in;
  headless_configure(headless_default_config());
  start_up();
  return true;
}
