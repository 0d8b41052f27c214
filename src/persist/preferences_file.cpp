// The player's preferences file, read at start-up and written at every
// change on the preferences screen.
#include "persist/preferences_file.h"

#include <cctype>

#include "audio/audio.h"
#include "core/preferences.h"
#include "platform/platform.h"

namespace {

// The file's lines as read (without their line ends), and the line each
// row's value came from.
std::vector<std::string> lines;
std::vector<int> origin(static_cast<size_t>(preference_row_count), -1);
bool file_unreadable;

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The section header a line is, or false.
bool header_of(const std::string& line, std::string* name) {
  const std::string t = trimmed(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = trimmed(t.substr(1, t.size() - 2));
  return true;
}

}  // namespace

void take_preferences_text(const std::string& text, const std::string& bare, const std::string& full) {
  lines.clear();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // Which part each value comes from: 0 every game's, 1 the game's by its
  // name, 2 by its name and hash; a later line of a part wins in it.
  std::vector<int> rank(static_cast<size_t>(preference_row_count), -1);
  origin.assign(static_cast<size_t>(preference_row_count), -1);
  int part = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (header_of(lines[i], &name)) {
      part = !full.empty() && name == full ? 2 : !bare.empty() && name == bare ? 1 : -1;
      continue;
    }
    const std::string t = trimmed(lines[i]);
    const size_t equals = t.find('=');
    if (part < 0 || t.empty() || t[0] == '#' || t[0] == ';' || equals == std::string::npos) continue;
    const int row = preference_row_of(lower(trimmed(t.substr(0, equals))).c_str());
    if (row < 0 || part < rank[static_cast<size_t>(row)]) continue;
    int value;
    if (!preference_value(row, lower(trimmed(t.substr(equals + 1))), &value)) continue;
    rank[static_cast<size_t>(row)] = part;
    origin[static_cast<size_t>(row)] = static_cast<int>(i);
    if (!preference_from_command_line[row]) *preference_rows[row].value = value;
  }
}

std::string preferences_text_with(int row) {
  const std::string line = std::string(preference_rows[row].key) + " = " + preference_text(row);
  int& at = origin[static_cast<size_t>(row)];
  if (at >= 0) {
    lines[static_cast<size_t>(at)] = line;
  } else {
    if (lines.empty()) lines.push_back("# velmora: the player's preferences; see velmora(6)");
    // At the end of the part for every game: before the first header, and
    // before the blank lines that end the part.
    size_t place = 0;
    std::string name;
    while (place < lines.size() && !header_of(lines[place], &name)) ++place;
    while (place > 0 && trimmed(lines[place - 1]).empty() && place < lines.size()) --place;
    lines.insert(lines.begin() + static_cast<long>(place), line);
    for (int& o : origin)
      if (o >= static_cast<int>(place)) ++o;
    at = static_cast<int>(place);
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

void load_preferences() {
  char path[4096];
  if (plat_preferences_path(path, sizeof path)) {
    const int file = plat_file_open(path, file_read);
    if (file < 0) {
      file_unreadable = plat_file_exists(path) != 0;
    } else {
      std::string text;
      char chunk[16384];
      for (size_t n; text.size() <= preferences_file_limit && (n = plat_file_read(file, chunk, sizeof chunk)) > 0;)
        text.append(chunk, n);
      plat_file_close(file);
      file_unreadable = text.size() > preferences_file_limit;
      char bare[256], full[256];
      if (!plat_game_names(bare, sizeof bare, full, sizeof full)) bare[0] = full[0] = 0;
      if (!file_unreadable) take_preferences_text(text, bare, full);
    }
  }
  apply_preferences();
}

void save_preference(int row) {
  char path[4096];
  if (file_unreadable || !plat_preferences_path(path, sizeof path)) return;
  const std::string text = preferences_text_with(row);
  plat_file_replace(path, text.data(), text.size());
}

void apply_preferences() {
  apply_volumes();
  plat_set_smooth_scaling(smooth_scaling);
}
