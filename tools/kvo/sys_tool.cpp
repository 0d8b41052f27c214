// kvo sys write / dump: the system-data file SYS.kvo.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "kvo.h"
#include "persist/sysdata.h"
#include "script/script.h"

namespace {

// The settings that have a meaning, by name; the other entries go by number.
struct NamedSetting {
  // The name as typed before the "=", and the index of its value in the settings array.
  const char* name;
  int entry;
};
constexpr NamedSetting named_settings[] = {
    {"text_speed_choice", 0}, {"effect_choice", 1}, {"audio_off", 2}, {"window_mode", 3}};

// The entry a NAME of NAME=VALUE stands for: 0-49, or 50 for the slot; -1 if
// none.
int entry_of(const std::string& name) {
  for (const NamedSetting& s : named_settings)
    if (name == s.name) return s.entry;
  if (name == "newest_save_slot") return system_setting_count;
  // At most two digits and no sign, so atoi cannot overflow; "07" means entry 7, and "50" is
  // refused below because the slot is reached only by its name.
  if (name.empty() || name.size() > 2 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int entry = std::atoi(name.c_str());
  return entry < system_setting_count ? entry : -1;
}

// The whole text must be a decimal number that fits 32 bits. strtoll clamps larger input to the
// ends of long long, which the range check refuses too. *value changes only on success.
bool parse_int(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Options and settings may come in any order, and the last -o wins. A final -o with nothing after
// it is taken as a setting. Status 2 means a bad command line, 1 a failed write.
int sys_write(const std::vector<std::string>& args) {
  std::vector<std::string> settings;
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
    else settings.push_back(args[i]);
  }
  if (out.empty()) {
    std::cerr << "kvo sys write: no output file (-o SYS.kvo)\n";
    return 2;
  }
  std::string bytes, error;
  if (!build_system_data(settings, &bytes, &error)) {
    std::cerr << "kvo sys write: " << error << "\n";
    return 2;
  }
  if (!write_file(out, bytes, &error)) {
    std::cerr << "kvo sys write: " << error << "\n";
    return 1;
  }
  return 0;
}

int sys_dump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: kvo sys dump SYS.kvo\n";
    return 2;
  }
  std::string bytes, error;
  if (!read_file(args[0], sys_read_limit, &bytes, &error)) {
    std::cerr << "kvo sys dump: " << error << "\n";
    return 1;
  }
  // scramble_text is given no length, so the bytes need a zero at their end before the call.
  bytes.push_back(0);
  scramble_text(reinterpret_cast<uint8_t*>(bytes.data()));
  int32_t values[system_setting_count + 1] = {};
  // The length is measured after unscrambling, up to the first zero; the slot goes into the place
  // after the last setting.
  const int fields = parse_system_data(bytes.data(), std::strlen(bytes.data()), values, &values[system_setting_count]);
  // NAME=VALUE lines, as kvo sys write takes them: the named settings and
  // the slot always, the other entries where they are not 0.
  for (const NamedSetting& s : named_settings) std::cout << s.name << "=" << values[s.entry] << "\n";
  // Entries 0 to 3 are the named ones, already printed above.
  for (int e = 4; e < system_setting_count; ++e)
    if (values[e] != 0) std::cout << e << "=" << values[e] << "\n";
  std::cout << "newest_save_slot=" << values[system_setting_count] << "\n";
  // A short file still has its values printed; the message and status 1 come afterwards.
  if (fields < system_setting_count + 1) {
    std::cerr << "kvo sys dump: " << args[0] << " holds " << fields << " of 51 fields\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Starts from the defaults and applies the settings in order, so a later one for the same entry
// wins. *out is set only if all of them are accepted.
bool build_system_data(const std::vector<std::string>& settings, std::string* out, std::string* error) {
  // The values the game takes when it finds no file.
  int32_t values[system_setting_count + 1] = {3, 1, 0, 0};
  for (const std::string& setting : settings) {
    const size_t eq = setting.find('=');
    const int entry = eq == std::string::npos ? -1 : entry_of(setting.substr(0, eq));
    if (entry < 0 || !parse_int(setting.substr(eq + 1), &values[entry])) {
      *error = "not a setting: " + setting;
      return false;
    }
  }
  char text[system_data_text_size];
  // The length is taken before scrambling and the bytes are copied by that count, so the copy does
  // not depend on where a zero stands in the scrambled text.
  const size_t length = format_system_data(values, values[system_setting_count], text);
  scramble_text(reinterpret_cast<uint8_t*>(text));
  out->assign(text, length);
  return true;
}

int kvo_sys_main(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "write") return sys_write({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "dump") return sys_dump({args.begin() + 1, args.end()});
  std::cerr << "usage: kvo sys write -o SYS.kvo [NAME=VALUE...] | kvo sys dump "
               "SYS.kvo\n";
  return 2;
}
