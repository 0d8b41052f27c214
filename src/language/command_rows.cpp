// The command rows and what kvo lint checks in a command's arguments: each
// argument kind's range and the entries it needs, and the rules of the rows
// that need more.
#include <cstring>

#include "language/language.h"

namespace {

std::string number_text(int n) { return std::to_string(n); }

// FLAG_CHECK_EVEN / FLAG_CHECK_BIG: the branch taken when the test fails.
void lint_condition(const CommandRow&, const Args&, CommandLint& lint) { lint.branches(1); }

// The loads, the filter and the moves change the scene record alone: the
// next page is drawn over the screen as it was until a CG_COPY shows it.
void lint_scene(const CommandRow&, const Args&, CommandLint& lint) { lint.scene_changed(); }
void lint_cg_copy(const CommandRow&, const Args&, CommandLint& lint) { lint.scene_shown(); }

void lint_move(const CommandRow& row, const Args& args, CommandLint& lint) {
  if (args[1] != args[2] && args[3] <= 0)
    lint.error(std::string(row.name) + ": a step of " + number_text(args[3]) + " never reaches its target");
  lint.scene_changed();
}

void lint_map_select(const CommandRow& row, const Args& args, CommandLint& lint) {
  const int n = args[0];
  if (n < 1 || n > map_count) {
    lint.warning(std::string(row.name) + " " + number_text(n) + " opens no map; the script goes on");
    return;
  }
  lint.hands_off();
  const MapTable& map = map_tables[n - 1];
  for (int p = 0; p < map.place_count; ++p) {
    const MapPlace& place = map.places[p];
    if (lint.has_file(place.script)) continue;
    const std::string missing =
        std::string(row.name) + " " + number_text(n) + " starts " + place.script + ", which is not in the folder";
    // A place that a flag closes may be closed before it is ever clicked.
    if (place.closing_flag >= 0)
      lint.warning(missing + " (unless flag " + number_text(place.closing_flag) + " closes the place first)");
    else lint.error(missing);
  }
  lint.need_entry(screen_picture_archive, map.base_key, "picture");
  for (int p = 0; p < map.place_count; ++p) lint.need_entry(screen_picture_archive, map.places[p].hover_key, "picture");
  lint.need_entry(sound_archive, map_hover_sound, "sound");
}

void lint_title_check(const CommandRow& row, const Args&, CommandLint& lint) {
  lint.hands_off();
  if (!lint.has_file(first_script_file))
    lint.error(std::string(row.name) + " starts " + first_script_file + ", which is not in the folder");
  for (int key : title_picture_keys) lint.need_entry(screen_picture_archive, key, "picture");
  lint.need_entry(sound_archive, title_hover_sound, "sound");
}

template <class... Kinds>
constexpr CommandRow row(const char* name, Reading reading, LintRule rule, Kinds... kinds) {
  static_assert(sizeof...(Kinds) <= argument_limit);
  return {name, reading, rule, {kinds...}, static_cast<int>(sizeof...(Kinds))};
}

// "0, 3, 10-14, 20-24": the transition numbers, as runs.
std::string transition_numbers() {
  std::string text;
  for (int n = 0; n < 100; ++n) {
    if (!is_transition_number(n) || (n > 0 && is_transition_number(n - 1))) continue;
    int last = n;
    while (is_transition_number(last + 1)) ++last;
    text += (text.empty() ? "" : ", ") + number_text(n) + (last > n ? "-" + number_text(last) : "");
  }
  return text;
}

// The range of each argument, told in the order of the arguments.
void lint_range(const CommandRow& row, ArgKind kind, int v, CommandLint& lint) {
  const std::string name = row.name;
  switch (kind) {
    case ArgKind::flag:
      if (v < 0 || v >= game_flag_count)
        lint.error(name + ": flag " + number_text(v) + " is outside 0-" + number_text(game_flag_count - 1));
      break;
    case ArgKind::frame:
      if (v != 0 && v != 1) lint.warning(name + ": the frame argument is 0 or 1");
      break;
    case ArgKind::transition:
      if (!is_transition_number(v))
        lint.error(name + " " + number_text(v) + " is no transition (" + transition_numbers() + ")");
      break;
    case ArgKind::colour:
      if (v < 0 || v > 255) lint.warning(name + ": colour components are 0-255; only the low byte is used");
      break;
    case ArgKind::strength:
      if (v < 0 || v > 255) lint.warning(name + ": the strength is 0-255");
      break;
    case ArgKind::effect:
      if (v >= effect_count)
        lint.warning(name + " " + number_text(v) + " draws nothing (effects are 0-" + number_text(effect_count - 1) +
                     ")");
      break;
    case ArgKind::picture_archive:
      if (v < 2 || v > 99 || (v >= 10 && v <= 14))
        lint.warning(name + ": archive " + number_text(v) + " is not a picture archive of characters or events");
      break;
    default:
      break;
  }
}

// The entries each argument needs, told after every range.
void lint_entries(ArgKind kind, int v, int before, CommandLint& lint) {
  switch (kind) {
    case ArgKind::back_picture:
      lint.need_entry(back_archive, v, "picture");
      break;
    case ArgKind::day_picture:
      lint.need_entry(day_archive, v, "picture");
      lint.need_entry(day_archive, 0, "picture");
      break;
    case ArgKind::music:
      lint.need_entry(music_archive, v, "music");
      break;
    case ArgKind::sound:
      lint.need_entry(sound_archive, v, "sound");
      break;
    case ArgKind::character_picture:
      lint.need_entry(before, v, "picture");
      lint.need_entry(before, 0, "mask picture");
      break;
    case ArgKind::event_picture:
      lint.need_entry(before, v, "picture");
      break;
    default:
      break;
  }
}

// The list's readings and kinds, unqualified.
namespace columns {
using enum Reading;
using enum ArgKind;
}  // namespace columns
using namespace columns;

}  // namespace

const CommandRow command_rows[command_count] = {
#define COMMAND(name, handler, reading, rule, ...) row(#name, reading, rule __VA_OPT__(, ) __VA_ARGS__),
#include "language/command_list.h"
#undef COMMAND
};

int find_command(const char* name) {
  // The first letter tells most rows apart before a whole comparison.
  for (int i = 0; i < command_count; ++i)
    if (command_rows[i].name[0] == name[0] && std::strcmp(command_rows[i].name, name) == 0) return i;
  return -1;
}

void lint_arguments(const CommandRow& row, const Args& args, CommandLint& lint) {
  for (int i = 0; i < args.count; ++i) lint_range(row, row.kinds[i], args[i], lint);
  for (int i = 0; i < args.count; ++i) lint_entries(row.kinds[i], args[i], i > 0 ? args[i - 1] : 0, lint);
  if (row.rule) row.rule(row, args, lint);
}
