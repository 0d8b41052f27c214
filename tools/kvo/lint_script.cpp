// kvo lint's script checker: reads a script token by token as the
// interpreter does, through every branch, and reports what would go wrong
// when it runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "commands/commands.h"
#include "graphics/archive.h"
#include "kvo.h"
#include "platform/common/encoding.h"
#include "script/script.h"

namespace {

constexpr size_t page_limit = 254;      // a page must fit a backlog line
constexpr size_t two_page_limit = 253;  // a two-line page keeps "#A" behind it
constexpr size_t two_line_limit = 255;  // each line of a two-line page
constexpr size_t token_limit = int_token_size - 1;
constexpr int text_right_edge = 755;  // the message buttons start here

// The scripts a map starts, by map number 1-4 (as the map screen names them).
const char* const map_scripts[4][5] = {
    {"s_03", "s_04", "s_02", "s_05", nullptr},
    {"s_07", "s_08", "s_09", nullptr, nullptr},
    {"s_11", "s_12", "s_13", nullptr, nullptr},
    {"s_16", "s_17", "s_18", "s_19", "s_20"},
};
// The pictures of archive 13 a map shows (its base, then its places), by
// map number 1-4; 0 ends a list.
const int map_pictures[4][6] = {
    {8, 9, 10, 11, 12, 0},
    {13, 14, 15, 16, 0, 0},
    {13, 14, 15, 16, 0, 0},
    {17, 18, 19, 20, 21, 22},
};
constexpr int title_pictures[] = {28, 29, 30, 31};
constexpr int music_archive = 0, sound_archive = 1, back_archive = 11, day_archive = 12, screen_picture_archive = 13;
constexpr int map_hover_sound = 5, title_hover_sound = 6;

bool is_number(const std::string& token) {
  size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  return true;
}

// A conditional or a choice: it needs `needed` separators of its block
// (-1: none) after its own place; `separators_before` of them come before.
struct BranchUse {
  size_t at;
  int needed;
  std::string what;
  long block;
  uint32_t separators_before;
};

class Linter {
 public:
  Linter(const std::string& text, const FileCheck& exists, const KeyCheck& keys)
      : t_(text), text_{reinterpret_cast<const uint8_t*>(text.data()), text.size()}, exists_(exists), keys_(keys) {}

  std::vector<LintMessage> run() {
    const size_t opens = static_cast<size_t>(std::count(t_.begin(), t_.end(), '{'));
    open_.reserve(opens);
    separators_.reserve(opens);
    walk();
    read_braces(t_.size());
    for (const Open& o : open_) report(o.at, true, "'{' is never closed", true);
    check_branches();
    check_labels();
    return in_text_order();
  }

 private:
  const std::string& t_;
  const ScriptText text_;  // t_ for the token readers
  const FileCheck& exists_;
  const KeyCheck& keys_;
  // What the passes found. Each record is a message found `count` times,
  // `step` bytes apart, with nothing else found between: a fault repeated
  // over and over costs one record. `text` indexes texts_.
  struct Found {
    size_t offset, step, count;
    uint32_t text;
    bool error;
    bool brace;  // about a brace: told first among messages at one offset
  };
  std::vector<Found> found_;
  std::vector<std::string> texts_;
  // The braces and separators before braces_read_, read as the skips count
  // them: every byte but one behind a byte of 0x80 or more. The blocks are
  // numbered in the order of their '{'.
  struct Open {
    size_t at;
    uint32_t block;
  };
  std::vector<Open> open_;            // the blocks still open, the innermost last
  std::vector<uint32_t> separators_;  // of each block, read so far
  size_t braces_read_ = 0;
  std::vector<BranchUse> branches_;
  struct Label {
    std::string name;
    size_t at;
    bool found;  // false on the first line, where no jump finds it
  };
  std::vector<Label> labels_;
  std::vector<std::pair<std::string, size_t>> jumps_;
  size_t first_select_ = std::string::npos;
  bool ends_in_handoff_ = false;

  uint8_t at(size_t p) const { return text_.at(p); }
  uint8_t before(size_t p) const { return text_.before(p); }
  void error(size_t p, std::string_view m) { report(p, true, m, false); }
  void warning(size_t p, std::string_view m) { report(p, false, m, false); }
  void report(size_t p, bool is_error, std::string_view m, bool brace) {
    if (!found_.empty()) {
      Found& f = found_.back();  // its text is texts_.back()
      const size_t last = f.offset + (f.count - 1) * f.step;
      if (f.error == is_error && f.brace == brace && p >= last && (f.count == 1 || p - last == f.step) &&
          texts_.back() == m) {
        f.step = p - last;
        ++f.count;
        return;
      }
    }
    if (texts_.empty() || texts_.back() != m) texts_.emplace_back(m);
    found_.push_back({p, 0, 1, static_cast<uint32_t>(texts_.size() - 1), is_error, brace});
  }

  // The messages by offset, those found first first among equal offsets. A
  // message repeated with no other between is told once, at its first
  // place, with the number of the others.
  std::vector<LintMessage> in_text_order() {
    // Each record is in the order of the text: merge them, taking from the
    // first record as much as comes before the next one's first message.
    const auto first_at_one_offset = [&](size_t a, size_t b) {
      return found_[a].brace != found_[b].brace ? found_[a].brace : a < b;
    };
    const auto after = [&](size_t a, size_t b) {
      return found_[a].offset != found_[b].offset ? found_[a].offset > found_[b].offset : first_at_one_offset(b, a);
    };
    std::vector<size_t> heap(found_.size());
    for (size_t i = 0; i < heap.size(); ++i) heap[i] = i;
    std::make_heap(heap.begin(), heap.end(), after);
    std::vector<LintMessage> told;
    std::vector<size_t> counts;
    size_t told_text = 0;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), after);
      const size_t i = heap.back();
      Found& f = found_[i];
      size_t take = f.count;
      if (heap.size() > 1 && f.step > 0) {
        const size_t j = heap.front(), gap = found_[j].offset - f.offset;
        take = std::min(take, first_at_one_offset(i, j) ? gap / f.step + 1 : (gap + f.step - 1) / f.step);
      }
      if (!told.empty() && told.back().error == f.error &&
          (told_text == f.text || texts_[told_text] == texts_[f.text])) {
        counts.back() += take;
      } else {
        told.push_back({f.offset, f.error, texts_[f.text]});
        counts.push_back(take);
        told_text = f.text;
      }
      f.offset += take * f.step;
      f.count -= take;
      if (f.count == 0) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), after);
      }
    }
    for (size_t i = 0; i < told.size(); ++i)
      if (counts[i] > 1) told[i].text += " (and " + std::to_string(counts[i] - 1) + " more like it)";
    return told;
  }
  size_t line_end(size_t p) const {
    while (p < t_.size() && t_[p] != '\r' && t_[p] != '\n') ++p;
    return p;
  }

  // Reads the braces and separators up to `to`; the walk asks for its
  // positions in the order of the text.
  void read_braces(size_t to) {
    for (; braces_read_ < std::min(to, t_.size()); ++braces_read_) {
      const size_t p = braces_read_;
      const uint8_t b = at(p);
      if (before(p) >= 0x80 || (b != '{' && b != '}' && b != '/')) continue;
      if (b == '{') {
        open_.push_back({p, static_cast<uint32_t>(separators_.size())});
        separators_.push_back(0);
      } else if (b == '}') {
        if (open_.empty()) {
          report(p, true, "'}' closes no block", true);
        } else {
          open_.pop_back();
        }
      } else if (!open_.empty()) {
        ++separators_[open_.back().block];
      }
    }
  }

  // The innermost block around position p (no brace itself), or -1.
  long block_at(size_t p) {
    read_braces(p);
    return open_.empty() ? -1 : static_cast<long>(open_.back().block);
  }

  // A conditional or a choice at `at` whose branches are the separators of
  // its block after `after`.
  void branch(size_t at, size_t after, int needed, const std::string& what) {
    const long block = block_at(at);
    read_braces(after + 1);
    branches_.push_back({at, needed, what, block, block < 0 ? 0 : separators_[block]});
  }

  void check_branches() {
    for (const BranchUse& use : branches_) {
      if (use.block < 0) {
        error(use.at, use.what + " must stand inside a { } block with its branches");
        continue;
      }
      const int have = static_cast<int>(separators_[use.block] - use.separators_before);
      if (have < use.needed)
        error(use.at, use.what + " needs " + std::to_string(use.needed) + " '/' separator" +
                          (use.needed == 1 ? "" : "s") + " in its block, found " + std::to_string(have));
    }
  }

  void check_labels() {
    std::set<std::string> seen;
    for (const Label& l : labels_) {
      if (!l.found) continue;
      if (!seen.insert(l.name).second) warning(l.at, "label " + l.name + " is defined twice; jumps go to the first");
    }
    for (const auto& [target, p] : jumps_) {
      bool found = false, first_line = false;
      for (const Label& l : labels_) {
        if (l.name != target) continue;
        (l.found ? found : first_line) = true;
      }
      if (found) continue;
      if (first_line) error(p, "label " + target + " stands on the first line, where it is never found");
      else error(p, "label " + target + " does not exist");
    }
    if (first_select_ != std::string::npos && !seen.count("*SCR_BACK:"))
      warning(first_select_,
              "SELECT in a script without *SCR_BACK: (a right click while choices wait shows an error box)");
  }

  // Reads the script token by token as the interpreter does, but through
  // every branch of every block.
  void walk() {
    size_t p = 0;
    while (p < t_.size()) {
      switch (token_at(text_, p)) {
        case Token::end:
          p = t_.size();
          break;
        case Token::page:
          p = page(p);
          break;
        case Token::layout:
          ++p;
          break;
        case Token::branch_skip:
          if (block_at(p) < 0) error(p, "'/' stands outside every { } block");
          ++p;
          break;
        case Token::comment:
          p = comment_end(text_, p);
          break;
        case Token::command:
          p = command(p);
          break;
        case Token::label_line:
          p = label_line(p);
          break;
      }
    }
    if (!ends_in_handoff_)
      warning(t_.size(), "the script ends without FILE_JUMP, LABEL_JUMP, TITLE_CHECK or MAP_SELECT; it stops here");
  }

  size_t label_line(size_t p) {
    const size_t next = label_line_end(text_, p);
    if (before(p) != '\r' && before(p) != '\n') {
      if (p == 0) labels_.push_back({label_name(p), p, false});
      warning(p, p == 0 ? "a label on the first line is never found" : "'*' is a label only at the start of a line");
      return next;
    }
    const size_t end = line_end(p);
    if (before(next) != ':' || next > end) {
      error(p, "label line has no ':'");
      return end;
    }
    labels_.push_back({t_.substr(p, next - p), p, true});
    return next;
  }

  std::string label_name(size_t p) const {
    const size_t colon = t_.find(':', p);
    return colon == std::string::npos || colon > line_end(p) ? std::string() : t_.substr(p, colon - p + 1);
  }

  // A command at p ('#'); returns where the walk goes on.
  size_t command(size_t p) {
    const size_t start = p++;
    const size_t end = word_end(text_, p);
    const size_t second = first_hash(start + 2, end);
    if (second < end) {
      error(second, "two commands on one line need a space between them");
      return second;
    }
    char read[command_name_size];  // the name as the interpreter reads it
    p = copy_word(text_, p, read, sizeof read);
    const std::string name = without_semicolons(start + 1, end);
    if (name.empty()) {
      error(start, "'#' without a command name (a comment starts with '##')");
      return p;
    }
    const CommandEntry* command = find_command(read);
    if (!command) {
      error(start, "unknown command #" + name);
      return p;
    }
    ends_in_handoff_ = false;
    std::vector<int> v;
    switch (command->shape) {
      case ArgShape::none:
        if (name == "TITLE_CHECK") title_check(start);
        if (name != "A" && name != "RA") rest_of_line(p, name);
        return p;
      case ArgShape::ints:
        if (!ints(&p, name, command->int_count, &v)) return p;
        check_values(start, name, v);
        if (name == "MAP_SELECT" && v[0] >= 1 && v[0] <= 4) ends_in_handoff_ = true;
        rest_of_line(p, name);
        return p;
      case ArgShape::effect:
        if (!ints(&p, name, 1, &v)) return p;
        if (v[0] <= 1 && !ints(&p, name, 3, &v)) return p;
        if (v[0] >= 6) warning(start, "EFFECT " + std::to_string(v[0]) + " draws nothing (effects are 0-5)");
        rest_of_line(p, name);
        return p;
      case ArgShape::select:
        return select(start, p);
      case ArgShape::label:
        return label_jump(start, p);
      case ArgShape::file_name:
        return file_jump(start, p);
      case ArgShape::two_line:
        return two_line_page(start, p);
    }
    return p;
  }

  // Reads `count` integer arguments as the interpreter reads them.
  bool ints(size_t* p, const std::string& name, int count, std::vector<int>* values) {
    size_t last_end = *p;  // where the name or the previous argument ended
    if (before(last_end) <= 0x20 && last_end > 0) --last_end;
    for (int i = 0; i < count; ++i) {
      const ArgumentSpan span = argument_at(text_, *p);
      const size_t token_start = span.start;
      const size_t second = first_hash(token_start + 1, span.end);
      if (second < span.end) {
        error(second, "two commands on one line need a space between them");
        *p = second;
        return false;
      }
      const std::string which = name + " argument " + std::to_string(values->size() + 1);
      if (token_start >= t_.size() || t_[token_start] == '#' || t_[token_start] == '/' || t_[token_start] == '{' ||
          t_[token_start] == '}') {
        error(last_end, which + " is missing");
        *p = token_start;
        return false;
      }
      const std::string token = without_semicolons(token_start, span.end);
      if (!is_number(token)) {
        error(token_start, which + " is not a number: '" + token + "'");
      } else if (token.size() > token_limit) {
        error(token_start, which + " is longer than " + std::to_string(token_limit) + " characters");
      }
      size_t q = *p;
      values->push_back(read_int_at(text_, &q));
      last_end = span.end;
      *p = span.next;
    }
    return true;
  }

  // The first '#' from `from` on before `to`, or `to`.
  size_t first_hash(size_t from, size_t to) const {
    for (; from < to; ++from)
      if (t_[from] == '#') return from;
    return to;
  }

  // The bytes from `from` to `to` without the ';' that the readers drop.
  std::string without_semicolons(size_t from, size_t to) const {
    std::string kept;
    for (size_t q = from; q < to; ++q)
      if (t_[q] != ';') kept += t_[q];
    return kept;
  }

  // What follows a command's arguments on its line is read as a page.
  void rest_of_line(size_t p, const std::string& name) {
    if (before(p) == '\r' || before(p) == '\n') return;
    while (at(p) == ' ' || at(p) == '\t') ++p;
    if (p >= t_.size()) return;
    const uint8_t b = at(p);
    if (b == '\r' || b == '\n' || b == '#' || b == '{' || b == '}' || b == '/') return;
    warning(p, "text after " + name + " and its arguments starts a message page");
  }

  // A picture, music or sound entry the command reads: it must be in its
  // archive, when the folder's archives are known.
  void need(size_t at, const std::string& name, int archive, int key, const char* what) {
    if (!keys_ || archive < 0 || archive > 99) return;
    const KeyAnswer answer = keys_(archive, key);
    if (answer == archive_missing) {
      error(at, name + ": archive " + archive_file_name(archive) + " is not in the folder (" + what + " " +
                    std::to_string(key) + ")");
    } else if (answer == key_missing) {
      error(at, name + ": archive " + archive_file_name(archive) + " holds no " + what + " " + std::to_string(key));
    }
  }

  void check_values(size_t at, const std::string& name, const std::vector<int>& v) {
    auto flag = [&](int i) {
      if (i < 0 || i >= game_flag_count) error(at, name + ": flag " + std::to_string(i) + " is outside 0-254");
    };
    auto archive = [&](int a) {
      if (a < 2 || a > 99 || (a >= 10 && a <= 14))
        warning(at, name + ": archive " + std::to_string(a) + " is not a picture archive of characters or events");
    };
    auto frame = [&](int f) {
      if (f != 0 && f != 1) warning(at, name + ": the frame argument is 0 or 1");
    };
    if (name == "CG_COPY") {
      const int n = v[0];
      if (!(n == 0 || n == 3 || (n >= 10 && n <= 14) || (n >= 20 && n <= 24)))
        error(at, "CG_COPY " + std::to_string(n) + " is no transition (0, 3, 10-14, 20-24)");
    } else if (name == "FLAG_COPY" || name == "FLAG_COUNT" || name == "FLAG_CHECK_EVEN" || name == "FLAG_CHECK_BIG") {
      flag(v[0]);
      if (name == "FLAG_CHECK_EVEN" || name == "FLAG_CHECK_BIG") branch(at, at, 1, name);
    } else if (name == "LOAD_BACK_CG") {
      frame(v[1]);
      need(at, name, back_archive, v[0], "picture");
    } else if (name == "LOAD_CHAR1_CG" || name == "LOAD_CHAR2_CG") {
      archive(v[0]);
      frame(v[4]);
      need(at, name, v[0], v[1], "picture");
      need(at, name, v[0], 0, "mask picture");
    } else if (name == "LOAD_EVENT_CG") {
      archive(v[0]);
      frame(v[2]);
      need(at, name, v[0], v[1], "picture");
    } else if (name == "LOAD_DAY_CG") {
      need(at, name, day_archive, v[0], "picture");
      need(at, name, day_archive, 0, "picture");
    } else if (name == "BGM_PLAY") {
      need(at, name, music_archive, v[0], "music");
    } else if (name == "WAV_PLAY") {
      need(at, name, sound_archive, v[0], "sound");
    } else if (name == "CHAR_CG_POS_X_MOVE" || name == "CHAR_CG_POS_Y_MOVE") {
      if (v[1] != v[2] && v[3] <= 0)
        error(at, name + ": a step of " + std::to_string(v[3]) + " never reaches its target");
    } else if (name == "MESSAGE_COLOR_CHANGE") {
      for (int c : v)
        if (c < 0 || c > 255) warning(at, name + ": colour components are 0-255; only the low byte is used");
    } else if (name == "FILTER_MODE") {
      if (v[4] < 0 || v[4] > 255) warning(at, name + ": the strength is 0-255");
    } else if (name == "MAP_SELECT") {
      if (v[0] < 1 || v[0] > 4) {
        warning(at, "MAP_SELECT " + std::to_string(v[0]) + " opens no map; the script goes on");
        return;
      }
      for (const char* s : map_scripts[v[0] - 1])
        if (s && !exists_(std::string(s) + ".kvo"))
          error(at, "MAP_SELECT " + std::to_string(v[0]) + " starts " + s + ".kvo, which is not in the folder");
      for (int key : map_pictures[v[0] - 1])
        if (key) need(at, name, screen_picture_archive, key, "picture");
      need(at, name, sound_archive, map_hover_sound, "sound");
    }
  }

  void title_check(size_t at) {
    ends_in_handoff_ = true;
    if (!exists_("test_01.kvo")) error(at, "TITLE_CHECK starts test_01.kvo, which is not in the folder");
    for (int key : title_pictures) need(at, "TITLE_CHECK", screen_picture_archive, key, "picture");
    need(at, "TITLE_CHECK", sound_archive, title_hover_sound, "sound");
  }

  size_t select(size_t start, size_t p) {
    std::vector<int> v;
    if (!ints(&p, "SELECT", 1, &v)) return p;
    const int n = v[0];
    if (first_select_ == std::string::npos) first_select_ = start;
    if (n < 1 || n > 4) {
      error(start, "SELECT " + std::to_string(n) + ": the number of choices is 1-4");
      return p;
    }
    for (int i = 0; i < n; ++i) {
      while (p < t_.size() && at(p) < 0x20) ++p;
      const size_t end = line_end(p);
      const uint8_t b = at(p);
      if (p >= t_.size() || b == '#' || b == '/' || b == '{' || b == '}') {
        error(p, "SELECT " + std::to_string(n) + ": choice line " + std::to_string(i + 1) + " is missing");
        return p;
      }
      if (end - p > page_limit)
        error(p,
              "choice line is " + std::to_string(end - p) + " bytes; at most " + std::to_string(page_limit) + " fit");
      const size_t comma = t_.find(',', p);
      if (comma < end) error(comma, "',' in a choice (a save could not read it back)");
      p = end;
    }
    branch(start, p, n, "SELECT " + std::to_string(n));
    return p;
  }

  // The `stop` that ends an argument on the line of p, or npos. The
  // interpreter reads on over line ends; an author means one line.
  size_t on_line(size_t p, char stop) const {
    const size_t found = t_.find(stop, p);
    return found > line_end(p) ? std::string::npos : found;
  }

  size_t label_jump(size_t start, size_t p) {
    ends_in_handoff_ = true;
    const size_t colon = on_line(p, ':');
    if (colon == std::string::npos) {
      error(start, "the LABEL_JUMP target must end with ':'");
      return line_end(p);
    }
    char target[label_size];
    if (read_label_at(text_, &p, target) != LabelRead::label_read) {
      error(start, "the LABEL_JUMP target is longer than " + std::to_string(label_size - 2) + " bytes");
    } else if (target[0] != '*') {
      error(start, "the LABEL_JUMP target is written with its '*' (" + std::string(target) + ")");
    } else {
      jumps_.push_back({target, start});
    }
    return colon + 1;
  }

  size_t file_jump(size_t start, size_t p) {
    ends_in_handoff_ = true;
    const size_t semicolon = on_line(p, ';');
    if (semicolon == std::string::npos) {
      error(start, "the FILE_JUMP name must end with ';'");
      return line_end(p);
    }
    char read[file_jump_name_limit + 1];
    bool too_long = false;
    file_name_at(text_, p, read, sizeof read, &too_long);
    const std::string name = read;
    if (too_long) {
      error(start, "the FILE_JUMP name is longer than " + std::to_string(file_jump_name_limit) + " bytes");
    } else if (name.empty()) {
      error(start, "FILE_JUMP names no file");
    } else if (!exists_(name + ".kvo")) {
      error(start, "FILE_JUMP target " + cp932_to_utf8(name) + ".kvo is not in the folder");
    }
    return semicolon + 1;
  }

  // The text of a page as the engine stores it, with the source position of each byte.
  struct PageText {
    std::string text;
    std::vector<size_t> from;
    size_t end;  // position of the '#' that ends it, npos if none
  };

  PageText copy_page(size_t p, bool two_line) const {
    PageText page{{}, {}, std::string::npos};
    while (p < t_.size()) {
      if (t_[p] == '#' && at(p + 1) == 'A') break;
      if (!two_line && t_[p] == '#' && at(p + 1) == 'R' && at(p + 2) == 'A') break;
      if (t_[p] == '#' && at(p + 1) == '_') {
        page.text += '|';
        page.from.push_back(p);
        p += 2;
        continue;
      }
      page.text += t_[p];
      page.from.push_back(p);
      ++p;
    }
    if (p < t_.size()) page.end = p;
    return page;
  }

  size_t page(size_t p) {
    ends_in_handoff_ = false;
    const PageText page = copy_page(p, false);
    line_starts(page, "page", page.end != std::string::npos);
    if (page.end == std::string::npos) {
      error(p, "the page never reaches #A or #RA");
      return t_.size();
    }
    check_page(page, p, page_limit, "page");
    return page.end;
  }

  size_t two_line_page(size_t start, size_t p) {
    const PageText page = copy_page(p, true);
    line_starts(page, "two-line page", page.end != std::string::npos);
    if (page.end == std::string::npos) {
      error(start, "the two-line page never reaches #A");
      return t_.size();
    }
    const size_t split = page.text.find("$R");
    if (split == std::string::npos) {
      error(start, "a two-line page needs '$R' between its lines");
    } else {
      const size_t lower = page.text.size() - split;
      if (split > two_line_limit || lower > two_line_limit)
        error(start, "a line of the two-line page is longer than " + std::to_string(two_line_limit) + " bytes");
    }
    const size_t ra = page.text.find("#RA");
    if (ra != std::string::npos) warning(page.from[ra], "#RA in a two-line page is shown as text");
    check_page(page, start, two_page_limit, "two-line page");
    return page.end;
  }

  bool at_line_start(size_t p) const { return p == 0 || before(p) == '\n'; }

  // The lines of a page that start as a command would: with '#' (the page
  // has run on over a command line, as text) or with a full-width '＃'. A
  // page that never ends has swallowed the rest of the script: only its
  // first such line is told.
  void line_starts(const PageText& page, const std::string& what, bool ends) {
    const std::string& s = page.text;
    for (size_t i = 0; i < s.size(); ++i) {
      const size_t src = page.from[i];
      if (!at_line_start(src)) continue;
      if (s[i] == '#') {
        size_t q = i;
        while (q < s.size() && static_cast<uint8_t>(s[q]) > 0x20) ++q;
        error(src, "the " + what + " runs on into the line " + cp932_to_utf8(s.substr(i, q - i)) +
                       " and shows it as text: end the " + what + " with #A or #RA before it");
        if (!ends) return;
      } else if (static_cast<uint8_t>(s[i]) == 0x81 && i + 1 < s.size() && static_cast<uint8_t>(s[i + 1]) == 0x94) {
        error(src, "a full-width '\xEF\xBC\x83' starts this line and is shown as text: commands start with '#'");
      }
    }
  }

  void check_page(const PageText& page, size_t start, size_t limit, const std::string& what) {
    const std::string& s = page.text;
    if (s.size() > limit)
      error(start, what + " is " + std::to_string(s.size()) + " bytes; at most " + std::to_string(limit) + " fit");
    int x = 32, font = 28, breaks = 0;
    bool wide_reported = false;
    for (size_t i = 0; i < s.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(s[i]);
      const size_t src = page.from[i];
      if (b == '#' && at_line_start(src)) {  // told by line_starts
        x += font / 2;
        continue;
      }
      if (b >= 0x80) {
        x += font;
        ++i;
      } else if (b == ',') {
        error(src, "',' in page text (a save could not read it back)");
        x += font / 2;
      } else if ((b == '{' || b == '}' || b == '/') && (i == 0 ? before(src) : static_cast<uint8_t>(s[i - 1])) < 0x80) {
        warning(src, std::string("'") + static_cast<char>(b) + "' in page text counts in the block structure");
      } else if (b == '#' && (i == 0 || s[i - 1] != '#')) {
        warning(src, "'#' inside a page is shown as text (inline commands start with '$')");
        x += font / 2;
      } else if (b == '$') {
        size_t q = i + 1;
        std::string name;
        while (q < s.size() && static_cast<uint8_t>(s[q]) >= 0x21 && static_cast<uint8_t>(s[q]) <= 0x7F) name += s[q++];
        if (name == "R") {
          x = 32;
          ++breaks;
          wide_reported = false;
        } else if (name == "FONT_M_CHANGE" || name == "WAIT") {
          const int n = inline_number(page, &q, name);
          if (name == "FONT_M_CHANGE" && n > 0) font = n;
        } else {
          warning(src, "inline command $" + name + " is unknown and ignored");
        }
        i = q - 1;
        continue;
      } else if (b > 0x20) {
        x += font / 2;
      }
      if (x > text_right_edge && !wide_reported) {
        warning(src, "this line of the " + what + " runs under the message buttons (x " + std::to_string(x) + ")");
        wide_reported = true;
      }
    }
    if (breaks > 3) warning(start, what + " has more than four lines; the fifth falls off the screen");
  }

  int inline_number(const PageText& page, size_t* q, const std::string& name) {
    const std::string& s = page.text;
    size_t i = *q;
    while (i < s.size() && (static_cast<uint8_t>(s[i]) <= 0x20 || static_cast<uint8_t>(s[i]) >= 0x80)) ++i;
    std::string token;
    const size_t token_start = i;
    while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x21 && static_cast<uint8_t>(s[i]) <= 0x7F) {
      if (s[i] != ';') token += s[i];
      ++i;
    }
    const size_t src = page.from[std::min(token_start, s.size() - 1)];
    if (token.empty() || !is_number(token)) {
      warning(src, "$" + name + " needs a number");
    } else if (i < s.size() && static_cast<uint8_t>(s[i]) > 0x20) {
      warning(page.from[i], "the number after $" + name + " must be followed by a space or a line end");
    }
    *q = i < s.size() ? i + 1 : i;
    return std::atoi(token.c_str());
  }
};

}  // namespace

std::vector<LintMessage> lint_script(const std::string& cp932, const FileCheck& exists, const KeyCheck& keys) {
  return Linter(cp932, exists, keys).run();
}
