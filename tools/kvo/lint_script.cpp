// kvo lint's script checker: reads a script token by token as the
// interpreter does, through every branch, and reports what would go wrong
// when it runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "graphics/archive.h"
#include "kvo.h"
#include "language/language.h"
#include "platform/common/encoding.h"
#include "script/script.h"

namespace {

constexpr size_t page_limit = page_text_limit;
constexpr size_t choice_line_limit = choice_text_size - 1;
constexpr size_t two_page_limit = two_line_page_limit;
constexpr size_t two_line_limit = two_line_size - 1;
constexpr size_t token_limit = int_token_size - 1;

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

class Linter : CommandLint {
 public:
  Linter(const std::string& text, const FileCheck& exists, const KeyCheck& keys, EntryNames entry_names)
      : t_(text),
        text_{reinterpret_cast<const uint8_t*>(text.data()), text.size()},
        exists_(exists),
        keys_(keys),
        entry_names_(entry_names) {}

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
  const EntryNames entry_names_;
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
          if (at(p) == '{' || at(p) == '}') forget_unshown();
          ++p;
          break;
        case Token::branch_skip:
          if (block_at(p) < 0) error(p, "'/' stands outside every { } block");
          forget_unshown();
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
    forget_unshown();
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
    const int found = find_command(read);
    if (found < 0) {
      error(start, "unknown command #" + name);
      return p;
    }
    const CommandRow& row = command_rows[found];
    ends_in_handoff_ = false;
    switch (row.reading) {
      case Reading::page_end:
        return p;
      case Reading::arguments:
        return arguments(row, start, p);
      case Reading::choices:
        return select(row, start, p);
      case Reading::label:
        return label_jump(start, p);
      case Reading::file_name:
        return file_jump(start, p);
      case Reading::two_line_page:
        return two_line_page(start, p);
    }
    return p;
  }

  // A command whose handler the table gives its arguments: they are read
  // as the interpreter reads them and checked by the row.
  size_t arguments(const CommandRow& row, size_t start, size_t p) {
    std::vector<int> v;
    for (int k = 0; k < row.kind_count; ++k) {
      if (!ints(&p, row.name, 1, &v)) return p;
      if (arguments_end_after(row.kinds[k], v.back())) break;
    }
    Args args{};
    args.count = static_cast<int>(v.size());
    std::copy(v.begin(), v.end(), args.values);
    at_ = start;
    name_ = row.name;
    lint_arguments(row, args, *this);
    rest_of_line(p, row.name);
    return p;
  }

  // What the rows' rules tell and ask, about the command at at_.
  size_t at_ = 0;
  std::string name_;
  void error(const std::string& text) override { error(at_, text); }
  void warning(const std::string& text) override { warning(at_, text); }
  bool has_file(const std::string& file) override { return exists_(file); }
  void need_entry(int archive, int key, const char* what) override { need(at_, name_, archive, key, what); }
  void hands_off() override {
    ends_in_handoff_ = true;
    forget_unshown();
  }
  void branches(int count) override {
    branch(at_, at_, count, name_);
    forget_unshown();
  }
  void scene_changed() override {
    if (unshown_at_ == std::string::npos) unshown_at_ = at_, unshown_name_ = name_;
  }
  void scene_shown() override { forget_unshown(); }

  // The first change of the scene since the last CG_COPY, which the next
  // page would be drawn without; npos when there is none. Where the script
  // may go elsewhere (a jump, a branch, a label) the walk no longer knows
  // which page comes next and forgets it.
  size_t unshown_at_ = std::string::npos;
  std::string unshown_name_;
  void forget_unshown() { unshown_at_ = std::string::npos; }
  void page_begins() {
    if (unshown_at_ != std::string::npos)
      warning(unshown_at_, unshown_name_ + " changes the scene, but no CG_COPY shows it before the next page");
    forget_unshown();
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
    if (answer != key_held && entry_names_ == EntryNames::sources) {
      error(at, name + ": " + source_entry_file(archive, key) + " is not in the source folder" +
                    (std::strcmp(what, "mask picture") == 0 ? " (the mask of the archive's pictures)" : ""));
    } else if (answer == archive_missing) {
      error(at, name + ": archive " + archive_file_name(archive) + " is not in the folder (" + what + " " +
                    std::to_string(key) + ")");
    } else if (answer == key_missing) {
      error(at, name + ": archive " + archive_file_name(archive) + " holds no " + what + " " + std::to_string(key));
    }
  }

  size_t select(const CommandRow& row, size_t start, size_t p) {
    forget_unshown();
    std::vector<int> v;
    if (!ints(&p, row.name, row.kind_count, &v)) return p;
    const int n = v[0];
    if (first_select_ == std::string::npos) first_select_ = start;
    if (n < 1 || n > choice_capacity) {
      error(start, "SELECT " + std::to_string(n) + ": the number of choices is 1-" + std::to_string(choice_capacity));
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
      if (end - p > choice_line_limit)
        error(p, "choice line is " + std::to_string(end - p) + " bytes; at most " + std::to_string(choice_line_limit) +
                     " fit");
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
    forget_unshown();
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
    forget_unshown();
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
    page_begins();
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
    page_begins();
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
    int x = page_left_x, font = start_font_size, breaks = 0;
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
        const InlineCommand command = inline_command(name.data(), name.size());
        if (command == InlineCommand::line_break) {
          x = page_left_x;
          ++breaks;
          wide_reported = false;
        } else if (inline_takes_number(command)) {
          const int n = inline_number(page, &q, name);
          if (command == InlineCommand::font_size && n > 0) font = n;
        } else {
          warning(src, "inline command $" + name + " is unknown and ignored");
        }
        i = q - 1;
        continue;
      } else if (b > 0x20) {
        x += font / 2;
      }
      if (x > message_buttons_x && !wide_reported) {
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

std::vector<LintMessage> lint_script(const std::string& cp932, const FileCheck& exists, const KeyCheck& keys,
                                     EntryNames entry_names) {
  return Linter(cp932, exists, keys, entry_names).run();
}
