// Save files: the check that a slot file is a whole save.
#include "persist/save_check.h"

#include <cstring>

#include "persist/savefile.h"
#include "platform/platform.h"
#include "script/script.h"
#include "text/choice.h"

namespace {

enum FieldKind { number_field, mode_field, text_field };

struct FieldRun {
  FieldKind kind;
  int count;
  size_t text_limit;  // bytes, for a text
};

// The fields of a save in file order.
constexpr FieldRun save_layout[] = {
    {text_field, 1, save_time_stamp_size - 1},
    {mode_field, 1, 0},
    {number_field, saved_scene_field_count + 1, 0},  // the scene and map_select_value
    {text_field, 1, script_file_name_size - 1},
    {number_field, 1, 0},  // the script position
    {text_field, 1, restored_page_text_size - 1},
    {number_field, 1, 0},  // choice_count
    {text_field, 4, choice_text_size - 1},
    {number_field, 1 + saved_flag_count, 0},  // current_bgm and the flags
};
constexpr char end_mark[] = "file_end";

bool number_whole(const char* p, const char* end) {
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  if (p == end || end - p > 10) return false;
  long long value = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  return negative ? value <= 2147483648ll : value <= 2147483647ll;
}

// The bytes of a text field once its escapes are undone.
size_t text_length(const char* p, const char* end) {
  size_t n = 0;
  for (; p < end; ++p, ++n)
    if (static_cast<unsigned char>(*p) == text_escape && p + 1 < end) ++p;
  return n;
}

}  // namespace

bool save_text_whole(const char* text, size_t size) {
  const char* p = text;
  const char* const end = text + size;
  for (const FieldRun& run : save_layout) {
    for (int i = 0; i < run.count; ++i) {
      const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
      if (!comma) return false;
      bool ok;
      switch (run.kind) {
        case number_field:
          ok = number_whole(p, comma);
          break;
        case mode_field:
          ok = comma - p == 1 && (*p == '1' || *p == '2');
          break;
        default:
          ok = text_length(p, comma) <= run.text_limit;
          break;
      }
      if (!ok) return false;
      p = comma + 1;
    }
  }
  return static_cast<size_t>(end - p) == sizeof end_mark - 1 && std::memcmp(p, end_mark, sizeof end_mark - 1) == 0;
}

SlotFile check_slot_file(int slot, char* stamp, size_t stamp_size) {
  char name[slot_file_name_size];
  slot_file_name(slot, name);
  return check_save_file(name, stamp, stamp_size);
}

SlotFile check_save_file(const char* name, char* stamp, size_t stamp_size) {
  const int file = plat_file_open(name, file_read);
  if (file < 0) return slot_file_missing;
  // One byte more than a save text can hold shows a file too long to be one.
  static char text[save_text_limit + 2];
  const size_t size = plat_file_read(file, text, save_text_limit + 1);
  plat_file_close(file);
  text[size] = 0;
  save_scramble(text);
  const size_t length = std::strlen(text);
  if (length != size || !save_text_whole(text, length)) return slot_file_damaged;
  if (stamp) {
    const size_t first = static_cast<size_t>(static_cast<const char*>(std::memchr(text, ',', length)) - text);
    const size_t n = first < stamp_size ? first : stamp_size - 1;
    std::memcpy(stamp, text, n);
    stamp[n] = 0;
  }
  return slot_file_whole;
}
