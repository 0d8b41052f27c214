// Arbitrary bytes as an archive file: the index scan over its end, then the
// entry loader and the decoder over the first entries it names. Offsets and
// sizes from the index must never lead outside the file or the block.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "engine_setup.h"
#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

namespace {

constexpr int fuzz_archive = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_engine_in_scratch_folder();
  (void)ready;
  InScratchFolder in;
  // The bytes as an index area of any length.
  int32_t keys[archive_slot_count], offsets[archive_slot_count], sizes[archive_slot_count];
  const int n = scan_archive_index(data, size, keys, offsets, sizes);
  if (n < 0 || n > archive_slot_count) __builtin_trap();
  for (int i = n; i < archive_slot_count; ++i)
    if (keys[i] || offsets[i] || sizes[i]) __builtin_trap();
  // The bytes as a whole archive file.
  char name[8];
  archive_file_name(fuzz_archive, name);
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  read_archive_index(fuzz_archive);
  static uint8_t block[4096];
  int loads = 0;
  for (int slot = 0; slot < archive_slot_count && loads < 4; ++slot) {
    std::memset(block, 0, sizeof block);
    const size_t got = read_archive_entry(fuzz_archive, slot, block, sizeof block);
    const long long offset = archive_offsets[fuzz_archive][slot];
    if (got > sizeof block || (got > 0 && (offset < 0 || static_cast<unsigned long long>(offset) + got > size)))
      __builtin_trap();
    if (got == 0) continue;
    load_entry_picture(fuzz_archive, slot);
    ++loads;
  }
  std::remove(name);
  return 0;
}
