// Arbitrary bytes as the text of the system-data file. The parser stores
// into the 50 settings and the slot only, leaves the fields the text ends
// before as they were, keeps each value to what 9 characters can spell, and
// what it read comes back the same through the formatter.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/state.h"
#include "persist/sysdata.h"

namespace {

// What a field holds before it is read: values the file can spell.
int32_t untouched(int i) { return 1000 + 7 * i; }

bool spellable(int32_t value) { return value >= -99999999 && value <= 999999999; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly sized, so that a store past the settings or a read past the text
  // meets the address sanitiser.
  const std::unique_ptr<int32_t[]> settings(new int32_t[system_setting_count]);
  const std::unique_ptr<int32_t> slot(new int32_t(untouched(system_setting_count)));
  for (int i = 0; i < system_setting_count; ++i) settings[i] = untouched(i);
  const int fields = parse_system_data(reinterpret_cast<const char*>(data), size, settings.get(), slot.get());
  if (fields < 0 || fields > system_setting_count + 1) __builtin_trap();
  for (int i = 0; i <= system_setting_count; ++i) {
    const int32_t value = i < system_setting_count ? settings[i] : *slot;
    if (i >= fields ? value != untouched(i) : !spellable(value)) __builtin_trap();
  }

  char text[system_data_text_size];
  const size_t length = format_system_data(settings.get(), *slot, text);
  if (length >= system_data_text_size || text[length] != 0) __builtin_trap();
  const std::unique_ptr<int32_t[]> again(new int32_t[system_setting_count]());
  int32_t again_slot = 0;
  if (parse_system_data(text, length, again.get(), &again_slot) != system_setting_count + 1) __builtin_trap();
  for (int i = 0; i < system_setting_count; ++i)
    if (again[i] != settings[i]) __builtin_trap();
  if (again_slot != *slot) __builtin_trap();
  return 0;
}
