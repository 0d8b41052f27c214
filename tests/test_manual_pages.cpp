// The manual pages say what --help says: every option of each program, in
// the synopsis as in the usage lines, every verb of kvo and every event of
// velmora-replay, both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "support/fixture.h"

namespace {

void replace_all(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// A page's text with the escapes, font changes and quotes of groff taken
// out, and the font requests at the start of its lines.
std::string plain(const std::string& page) {
  std::istringstream lines(page);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    for (const char* request : {".BI ", ".BR ", ".RB ", ".IR ", ".RI ", ".B ", ".I "})
      if (line.rfind(request, 0) == 0) line.erase(0, std::string(request).size());
    text += line + "\n";
  }
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"\\-", "-"},
                                 {"\\fB", ""},
                                 {"\\fI", ""},
                                 {"\\fR", ""},
                                 {"\\fP", ""},
                                 {"\\(mu", "x"},
                                 {"\\|", ""},
                                 {"\\ ", " "},
                                 {"\"", ""}})
    replace_all(&text, from, to);
  return text;
}

bool is_lower_word(const std::string& word) {
  if (word.empty()) return false;
  for (const char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// The part of a page under `.SH NAME`, up to the next section.
std::string section(const std::string& page, const std::string& name) {
  const size_t at = page.find(".SH " + name + "\n");
  if (at == std::string::npos) return "";
  const size_t end = page.find("\n.SH ", at + 1);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every "--name" of a text.
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> options;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    if (end >= text.size() || text[end] < 'a' || text[end] > 'z') continue;
    while (end < text.size() &&
           ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= '0' && text[end] <= '9') || text[end] == '-'))
      ++end;
    options.insert(text.substr(at, end - at));
  }
  return options;
}

// The leading lines of --help that give the usage.
std::string usage_of(const std::string& help) {
  std::istringstream lines(help);
  std::string usage;
  for (std::string line; std::getline(lines, line) && (line.rfind("usage:", 0) == 0 || line.rfind(" ", 0) == 0);)
    usage += line + "\n";
  return usage;
}

// The first word of each part of an entry's head ("move X Y, click X Y").
void add_names(const std::string& head, std::set<std::string>* names) {
  std::istringstream parts(head);
  for (std::string part; std::getline(parts, part, ',');) {
    std::istringstream words(part);
    std::string word;
    if (words >> word) names->insert(word);
  }
}

// velmora-replay's events: the entries under "Events:" of --help, and the
// items of the page's EVENTS.
std::set<std::string> help_events(const std::string& help) {
  std::set<std::string> events;
  std::istringstream lines(help.substr(help.find("Events:\n") + 8));
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
    if (line.size() > 2 && line[2] != ' ') add_names(line.substr(2, line.find("  ", 2) - 2), &events);
  return events;
}

std::set<std::string> page_events(const std::string& page) {
  std::set<std::string> events;
  std::istringstream lines(section(page, "EVENTS"));
  bool item = false;
  for (std::string line; std::getline(lines, line); item = line == ".TP")
    if (item) add_names(plain(line), &events);
  return events;
}

// kvo's verbs ("script build"): the lowercase words after "kvo" in the
// usage lines, and in the lines of the page's synopsis.
std::set<std::string> verbs_in(const std::string& lines_text) {
  std::set<std::string> verbs;
  std::istringstream lines(lines_text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("kvo ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 4));
    std::string verb;
    for (std::string word; words >> word && is_lower_word(word);) verb += (verb.empty() ? "" : " ") + word;
    if (!verb.empty()) verbs.insert(verb);
  }
  return verbs;
}

// The flags until tests: the words after "one of:" in the continuation
// lines of --help's until entry, and the bold words after "is one of" in
// the page's until item.
std::set<std::string> help_until_flags(const std::string& help) {
  std::set<std::string> flags;
  const size_t entry = help.find("\n  until ");
  if (entry == std::string::npos) return flags;
  std::istringstream lines(help.substr(entry + 1));
  std::string line;
  std::getline(lines, line);
  bool listing = line.find("one of:") != std::string::npos;
  for (; std::getline(lines, line) && line.rfind("   ", 0) == 0;) {
    if (!listing) {
      listing = line.find("one of:") != std::string::npos;
      continue;
    }
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word.back() == ',') word.pop_back();
      flags.insert(word);
    }
  }
  return flags;
}

std::set<std::string> page_until_flags(const std::string& page) {
  std::set<std::string> flags;
  std::istringstream lines(section(page, "EVENTS"));
  std::string line;
  while (std::getline(lines, line) && line.rfind(".BI until", 0) != 0) {
  }
  while (std::getline(lines, line) && line != "is one of" && line != ".TP") {
  }
  // ".BR name ," and the last, ".BR name ."
  while (std::getline(lines, line) && line.rfind(".BR ", 0) == 0) {
    std::istringstream words(line.substr(4));
    std::string flag;
    words >> flag;
    flags.insert(flag);
  }
  return flags;
}

std::string listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += " " + n;
  return text;
}

// What `a` has that `b` has not.
std::set<std::string> beyond(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> more;
  for (const std::string& n : a)
    if (!b.count(n)) more.insert(n);
  return more;
}

// The `what` (options, verbs, events) of --help and those of the page (or
// of its part `page` names) are the same: none is given by one alone.
void expect_same_sets(const std::set<std::string>& in_help, const std::set<std::string>& in_page,
                      const std::string& what, const std::string& page = "the page") {
  EXPECT_EQ(listed(beyond(in_help, in_page)), "") << what << " of --help " << page << " does not give";
  EXPECT_EQ(listed(beyond(in_page, in_help)), "") << what << " of " << page << " --help does not give";
}

struct Program {
  const char* name;
  std::string binary;
  const char* page;
};

}  // namespace

TEST(ManualPages, SayWhatHelpSaysBothWays) {
  std::vector<Program> programs = {{"velmora-replay", VELMORA_REPLAY, "velmora-replay.1"}, {"kvo", KVO_TOOL, "kvo.1"}};
#ifdef VELMORA_GAME
  programs.push_back({"velmora", VELMORA_GAME, "velmora.6"});
#endif
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    const std::string help = shell_output("'" + p.binary + "' --help 2>&1");
    const std::string page = slurp(std::string(VELMORA_SOURCE_DIR) + "/dist/" + p.page);
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(section(page, "SYNOPSIS").empty());
    const std::set<std::string> in_help = options_in(help), in_page = options_in(plain(page));
    expect_same_sets(in_help, in_page, "options");
    const std::set<std::string> usage = options_in(usage_of(help));
    std::set<std::string> synopsis = options_in(plain(section(page, "SYNOPSIS")));
    EXPECT_EQ(listed(beyond(usage, synopsis)), "") << "options of the usage lines the synopsis leaves out";
    synopsis.erase("--version");
    synopsis.erase("--help");
    EXPECT_EQ(listed(beyond(synopsis, in_help)), "") << "options of the synopsis --help does not give";
  }
}

TEST(ManualPages, KvoVerbsAndReplayEventsAreTheSameBothWays) {
  const std::string kvo_help = shell_output(std::string("'") + KVO_TOOL + "' --help 2>&1");
  const std::string kvo_page = slurp(std::string(VELMORA_SOURCE_DIR) + "/dist/kvo.1");
  const std::set<std::string> help_verbs = verbs_in(usage_of(kvo_help));
  const std::set<std::string> page_verbs = verbs_in(plain(section(kvo_page, "SYNOPSIS")));
  ASSERT_TRUE(help_verbs.count("script build")) << listed(help_verbs);
  expect_same_sets(help_verbs, page_verbs, "verbs", "the synopsis");
  const std::string description = plain(section(kvo_page, "DESCRIPTION"));
  for (const std::string& verb : help_verbs)
    EXPECT_NE(description.find(verb), std::string::npos) << "the description says nothing of " << verb;

  const std::string replay_help = shell_output(std::string("'") + VELMORA_REPLAY + "' --help 2>&1");
  const std::string replay_page = slurp(std::string(VELMORA_SOURCE_DIR) + "/dist/velmora-replay.1");
  const std::set<std::string> in_help = help_events(replay_help), in_page = page_events(replay_page);
  ASSERT_TRUE(in_help.count("until")) << listed(in_help);
  expect_same_sets(in_help, in_page, "events");
}

// One line of --help for each way of running kvo: none given twice.
TEST(ManualPages, KvoHelpGivesEachUsageOnce) {
  const std::string usage = usage_of(shell_output(std::string("'") + KVO_TOOL + "' --help 2>&1"));
  std::set<std::string> seen;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("kvo ");
    if (at == std::string::npos) continue;
    const std::string form = line.substr(at, line.find("  ", at) - at);
    EXPECT_TRUE(seen.insert(form).second) << "given twice: " << form;
  }
}

// The flags until tests are listed by --help and the page alike, and are
// those of the engine's mode table that the event script takes.
TEST(ManualPages, ReplayUntilFlagsAreTheEnginesAndTheSameBothWays) {
  const std::string replay = std::string("'") + VELMORA_REPLAY + "'";
  const std::set<std::string> in_help = help_until_flags(shell_output(replay + " --help 2>&1"));
  const std::set<std::string> in_page =
      page_until_flags(slurp(std::string(VELMORA_SOURCE_DIR) + "/dist/velmora-replay.1"));
  ASSERT_TRUE(in_help.count("message_waiting")) << listed(in_help);
  expect_same_sets(in_help, in_page, "flags");
  // An event script from a file is read before the game's folder is looked
  // for: a script it takes ends at the folder, one it refuses at its line.
  GameFolder scratch;
  const auto parse = [&](const std::string& events) {
    const std::string path = scratch.path() + "/events.txt";
    return shell_output("printf '" + events + "' > '" + path + "' && " + replay + " --events '" + path +
                        "' --game /nonexistent/game 2>&1");
  };
  std::string every;
  for (const std::string& name : in_help) every += "until " + name + " 0\\nuntil not " + name + " 0\\n";
  EXPECT_NE(parse(every).find("cannot enter"), std::string::npos) << parse(every);
  for (const ModeFlag& m : mode_flags) {
    if (in_help.count(m.name)) continue;
    EXPECT_NE(parse(std::string("until ") + m.name + "\\n").find("unknown condition"), std::string::npos)
        << m.name << " is taken by until but not listed";
  }
}
