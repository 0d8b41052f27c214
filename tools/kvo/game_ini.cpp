// game.ini: the name and the icon a game gives itself.
#include <algorithm>
#include <filesystem>

#include "kvo.h"
#include "platform/common/encoding.h"

namespace fs = std::filesystem;

namespace {

// Reads a source folder's game.ini into a GameIdentity, and turns that identity into a built
// game's own game.ini and into a desktop entry. read_game_ini checks each value before it sets
// title or icon, so a field left empty means "not named". The two writers test just these fields
// for emptiness and repeat no checks, so they rely on an identity for which the reader returned
// true. The helpers above them judge text and icon paths, and escape strings for the desktop
// entry.
constexpr size_t game_ini_limit = 4096;
constexpr size_t title_limit = 254;  // CP932 bytes
constexpr size_t icon_limit = 1 << 20;

// Whether UTF-8 text holds a control character: a byte below 0x20, DEL, or
// one of U+0080-U+009F.
bool holds_control(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080-U+009F are C2 80 to C2 9F in UTF-8: U+0085 (C2 85) is caught, while U+00A9 (C2 A9)
    // passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// Why an icon path is not one of a picture of the source folder, or "".
std::string icon_path_fault(const std::string& path) {
  if (holds_control(path)) return "the icon's path holds a control character";
  const fs::path p(path);
  if (p.is_absolute() || path.compare(0, 9, "pictures/") != 0) return "the icon is named by its path in pictures/";
  // A trailing slash makes the last part empty, so "pictures/" alone is refused here.
  for (const fs::path& part : p)
    if (part.empty() || part == "." || part == "..") return "the icon's path holds an empty, . or .. part";
  std::string extension = p.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  if (extension != ".png") return "the icon is a .png picture";
  return "";
}

// A desktop entry's string value.
std::string entry_value(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// An argument of a desktop entry's Exec line: quoted, with the characters
// that are special inside the quotes escaped, and % doubled.
std::string exec_argument(const std::string& text) {
  // Escaping happens twice, first for the quotes and then by entry_value for the string value. A $
  // becomes \$ and then \\$, and one backslash ends as four.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return entry_value(quoted + "\"");
}

}  // namespace

bool read_game_ini(const std::string& source, const std::string& root, GameIdentity* out, const Tell& tell) {
  *out = GameIdentity();
  const std::string path = (fs::path(source) / "game.ini").string();
  std::error_code ec;
  // symlink_status does not follow links, so a dangling game.ini link goes on to read_file and is
  // told as an error instead of passing for a missing file.
  if (!fs::exists(fs::symlink_status(path, ec)) || ec) return true;
  std::string text, problem;
  if (!read_file(path, game_ini_limit, &text, &problem, root)) {
    tell(path + ": error: " + problem);
    return false;
  }
  out->present = true;
  bool ok = true;
  // Reading goes on after a fault, so one run tells the faults of all lines; a warning leaves the
  // result true.
  auto fault = [&](int line, const std::string& why, bool error = true) {
    tell(path + ":" + std::to_string(line) + (error ? ": error: " : ": warning: ") + why);
    if (error) ok = false;
  };
  // With the byte-order mark left in, a title= on the first line would be taken for an unknown
  // name.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  bool have_title = false, have_icon = false;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      fault(number, "a line of NAME=VALUE (title= or icon=), or a # comment");
      continue;
    }
    // The first = splits the line and nothing is trimmed: "title=A=B" gives "A=B", but "title =A"
    // has the unknown name "title ".
    const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "title") {
      if (have_title) fault(number, "a second title=");
      have_title = true;
      // title_cp932 is written before its length is known, and title only once every check has
      // passed; the two surely belong together only after a true return. The limit counts bytes,
      // so 127 double-byte characters (254) fit and 128 (256) do not.
      size_t bad = 0;
      if (value.empty()) fault(number, "the title is empty");
      else if (holds_control(value)) fault(number, "the title holds a control character");
      else if (!utf8_to_cp932(value, &out->title_cp932, &bad))
        fault(number, "the title holds a character with no CP932 form, at byte " + std::to_string(bad + 1));
      else if (out->title_cp932.size() > title_limit)
        fault(number, "the title takes " + std::to_string(out->title_cp932.size()) + " bytes; it holds at most " +
                          std::to_string(title_limit));
      else out->title = value;
    } else if (name == "icon") {
      if (have_icon) fault(number, "a second icon=");
      have_icon = true;
      const std::string why = icon_path_fault(value);
      // Joining an absolute value would drop source, but the path is used only when
      // icon_path_fault found nothing. The link check comes before the read so that the message
      // can name the part that leads out, and the content must be PNG whatever the extension says.
      const std::string icon = (fs::path(source) / value).string();
      std::string part;
      if (!why.empty()) {
        fault(number, why);
      } else if (const std::string leak = link_fault(root, icon, &part); !leak.empty()) {
        fault(number, part + ": " + leak);
      } else if (!read_file(icon, icon_limit, &out->icon_bytes, &problem, root)) {
        fault(number, problem);
      } else if (std::string(detect_format(out->icon_bytes)) != "png") {
        fault(number, value + " is no PNG picture");
      } else {
        out->icon = value;
      }
    } else {
      fault(number, "unknown name " + name + " (game.ini names title= and icon=); not used", false);
    }
  }
  return ok;
}

std::string built_game_ini(const GameIdentity& game) {
  std::string text;
  // The UTF-8 title decides whether there is a line, the CP932 form is what gets written.
  if (!game.title.empty()) text += "title=" + game.title_cp932 + "\r\n";
  if (!game.icon.empty()) text += std::string("icon=") + game_icon_file + "\r\n";
  return text;
}

std::string desktop_entry(const GameIdentity& game, const std::string& folder) {
  // A folder with a trailing slash has an empty filename, which would leave the entry without a
  // name.
  const std::string name = game.title.empty() ? fs::path(folder).filename().string() : game.title;
  const std::string icon = game.icon.empty() ? "velmora" : (fs::path(folder) / game_icon_file).string();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" +
         entry_value(name) +
         "\n"
         "Exec=velmora " +
         exec_argument(folder) +
         "\n"
         "Icon=" +
         entry_value(icon) +
         "\n"
         "Terminal=false\n"
         "Categories=Game;AdventureGame;\n";
}
