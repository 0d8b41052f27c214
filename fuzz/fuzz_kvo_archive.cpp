// Arbitrary bytes as an archive file for kvo: its index as kvo reads it
// must be the index the game reads from the same file, every entry's bytes
// the unscrambled part of the file it names, and kvo archive list and
// extract must read the file without fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "graphics/archive.h"
#include "kvo.h"

namespace {

constexpr int fuzz_archive = 51;
const char* folder;
std::string archive_path;
std::string extract_folder;

// kvo's messages (a key that appears again) go nowhere while it runs.
struct Quiet {
  std::ofstream sink{"/dev/null"};
  std::streambuf* previous = std::cerr.rdbuf(sink.rdbuf());
  ~Quiet() { std::cerr.rdbuf(previous); }
};

bool set_up() {
  folder = make_scratch_folder();
  char name[8];
  archive_file_name(fuzz_archive, name);
  archive_path = std::string(folder) + "/" + name;
  extract_folder = std::string(folder) + "/out";
  // kvo archive list writes its table to standard output.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = set_up();
  (void)ready;
  InScratchFolder in;
  const std::string image(reinterpret_cast<const char*>(data), size);
  if (!write_file(archive_path, image)) std::abort();

  const std::vector<ArchiveEntry> entries = read_archive(image);
  if (entries.size() > static_cast<size_t>(archive_slot_count)) __builtin_trap();
  read_archive_index(fuzz_archive);
  for (int slot = 0; slot < archive_slot_count; ++slot) {
    const bool listed = static_cast<size_t>(slot) < entries.size();
    const ArchiveEntry none{0, 0, 0, {}};
    const ArchiveEntry& e = listed ? entries[static_cast<size_t>(slot)] : none;
    if (e.key != archive_keys[fuzz_archive][slot] || e.offset != archive_offsets[fuzz_archive][slot] ||
        e.size != archive_sizes[fuzz_archive][slot])
      __builtin_trap();
    if (!listed) continue;
    // The bytes are all of the entry that lies inside the file, unscrambled.
    if (e.bytes.size() != archive_entry_size(fuzz_archive, slot)) __builtin_trap();
    for (size_t i = 0; i < e.bytes.size(); ++i)
      if (static_cast<uint8_t>(e.bytes[i] + entry_scramble_constant) != data[static_cast<size_t>(e.offset) + i])
        __builtin_trap();
  }

  {
    Quiet quiet;
    if (kvo_archive_main({"list", archive_path}) != 0) __builtin_trap();
    if (kvo_archive_main({"extract", archive_path, extract_folder}) != 0) __builtin_trap();
  }
  // The first entry of each key is written, the later ones skipped.
  std::set<int> seen;
  for (const ArchiveEntry& e : entries) {
    if (!seen.insert(e.key).second) continue;
    std::string ext = detect_format(e.bytes);
    if (ext == "jpeg") ext = "jpg";
    if (ext == "data") ext = "bin";
    const std::string path = extract_folder + "/" + std::to_string(e.key) + "." + ext;
    std::string written;
    if (!read_file(path, &written) || written != e.bytes) __builtin_trap();
    std::remove(path.c_str());
  }
  ::rmdir(extract_folder.c_str());
  return 0;
}
