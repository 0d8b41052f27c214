// Arbitrary bytes as the file of slot 3, read as the save and load screens
// label it. The label is the time stamp of a whole save or "データ破損",
// terminated inside its buffer; the slots without a file say "データ無し";
// and each label of the screen is its mark or eight spaces followed by
// that, cut to the label size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/texts.h"
#include "engine_setup.h"
#include "persist/save_check.h"
#include "persist/savefile.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/shell.h"

namespace {

constexpr int fuzz_slot = 3;
// What the label should say, worked out from the file: the time stamp of a
// whole save, the bytes before its first ',' cut to the label buffer, and
// "データ破損" for anything else, a stored or an unscrambled zero included.
std::string expected_label(const uint8_t* data, size_t size) {
  std::string plain;
  for (size_t i = 0; i < size && data[i] != 0; ++i) {
    const char c = static_cast<char>(data[i] ^ save_key[i % save_key_size]);
    if (c == 0) break;
    plain += c;
  }
  if (plain.size() != size || size > save_text_limit || !save_text_whole(plain.data(), plain.size()))
    return text_damaged_save;
  return plain.substr(0, plain.find(',')).substr(0, slot_label_size - 1);
}

// A label read into a buffer of exactly its size, filled beforehand so
// that a missing terminator shows.
std::string read_label(int slot) {
  const std::unique_ptr<char[]> label(new char[slot_label_size]);
  std::memset(label.get(), 0x55, slot_label_size);
  read_slot_label(slot, label.get());
  if (!std::memchr(label.get(), 0, slot_label_size)) __builtin_trap();
  return label.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_engine_in_scratch_folder();
  (void)ready;
  InScratchFolder in;
  char name[slot_file_name_size];
  slot_file_name(fuzz_slot, name);
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  const std::string expected = expected_label(data, size);
  if (read_label(fuzz_slot) != expected) __builtin_trap();
  if (read_label(fuzz_slot + 1) != text_no_data) __builtin_trap();

  newest_save_slot = static_cast<int>(size % (save_slot_count + 1));
  std::memset(slot_labels, 0x55, sizeof slot_labels);
  build_slot_labels();
  for (int slot = 1; slot <= save_slot_count; ++slot) {
    const char* label = slot_labels[slot - 1];
    if (!std::memchr(label, 0, slot_label_size)) __builtin_trap();
    const std::string prefix = slot == newest_save_slot ? text_new_mark : "        ";
    const std::string stamp = slot == fuzz_slot ? expected : text_no_data;
    if (label != (prefix + stamp).substr(0, slot_label_size - 1)) __builtin_trap();
  }
  std::remove(name);
  return 0;
}
