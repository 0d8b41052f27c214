/*
 * Builds throwaway game folders, runs the replay program over them through a shell and picks
 * values out of what it logs. GameFolder deletes its folder when it goes, while run_replay writes
 * events, error output and results into a separate temporary folder, whose path the outcome keeps
 * so that output() can read from it later. The log is read once the run has ended. The JSON
 * helpers search the text rather than parse it, so they rely on exactly one space after the colon
 * and take the first match.
 */
#include "support/fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/archive.h"
#include "kvo.h"
#include "platform/common/encoding.h"
#include "script/script.h"

extern char** environ;

namespace {

std::string make_temp_dir() {
  char pattern[] = "/tmp/velmora-test-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir) std::abort();
  return dir;
}

}  // namespace

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes the word, adds a
  // backslashed quote and opens the word again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string slurp(const std::string& path) {
  std::string out;
  read_file(path, &out);
  return out;
}

GameFolder::GameFolder() : path_(make_temp_dir()) {}

GameFolder::~GameFolder() {
  std::error_code error;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the whole test process.
  std::filesystem::remove_all(path_, error);
  if (error) std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
}

void GameFolder::script(const std::string& name, const std::string& utf8_source) const {
  std::string built, error;
  // A failed ASSERT returns from this function only: the file is not written, but the calling test
  // runs on unless it checks for the failure.
  ASSERT_TRUE(build_script(utf8_source, name, &built, &error)) << error;
  file(name, built);
}

void GameFolder::system_data(const std::string& settings) const {
  std::vector<std::string> list;
  std::istringstream in(settings);
  // Any run of whitespace separates settings, so a value cannot itself contain a space.
  for (std::string s; in >> s;) list.push_back(s);
  std::string bytes, error;
  ASSERT_TRUE(build_system_data(list, &bytes, &error)) << error;
  file("SYS.kvo", bytes);
}

void GameFolder::file(const std::string& name, const std::string& bytes) const {
  ASSERT_TRUE(write_file(path_ + "/" + name, bytes)) << name;
}

void GameFolder::sparse_archive(const std::string& name, long long file_size, const std::string& records) const {
  ASSERT_LE(records.size(), index_area_bytes);
  ASSERT_GE(file_size, static_cast<long long>(index_area_bytes));
  std::string area = records;
  // Records shorter than the index area are padded with spaces, so the write below covers the
  // whole area and ends exactly at file_size.
  area.resize(index_area_bytes, ' ');
  const int fd = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  // Setting the length first makes the file one hole; only the last index_area_bytes are then
  // written. A short write counts as failure, and the descriptor is closed before the assertion
  // can return.
  const bool ok = ::ftruncate(fd, file_size) == 0 &&
                  ::pwrite(fd, area.data(), area.size(), file_size - static_cast<long long>(index_area_bytes)) ==
                      static_cast<ssize_t>(area.size());
  ::close(fd);
  ASSERT_TRUE(ok) << name;
}

bool GameFolder::exists(const std::string& name) const { return ::access((path_ + "/" + name).c_str(), F_OK) == 0; }

std::string GameFolder::read(const std::string& name) const { return slurp(path_ + "/" + name); }

InFolder::InFolder(const std::string& path) {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer)) previous_ = buffer;
  if (::chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
}

InFolder::~InFolder() {
  // Later tests would run in the wrong folder if the way back failed, so the process stops. An
  // empty previous_ means the old folder was never learned, and nothing is restored.
  if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
}

std::vector<std::string> ReplayOutcome::events(const std::string& event) const {
  std::vector<std::string> out;
  const std::string tag = "\"event\": \"" + event + "\"";
  for (const std::string& line : log)
    if (line.find(tag) != std::string::npos) out.push_back(line);
  return out;
}

std::string ReplayOutcome::output(const std::string& file) const { return slurp(out_dir + "/" + file); }

void read_log(ReplayOutcome* outcome) {
  outcome->log.clear();
  std::istringstream log(slurp(outcome->out_dir + "/log.jsonl"));
  for (std::string line; std::getline(log, line);) outcome->log.push_back(line);
}

ReplayOutcome run_replay(const GameFolder& game, const std::string& events, const std::string& arguments) {
  ReplayOutcome outcome;
  outcome.out_dir = make_temp_dir();
  const std::string events_path = outcome.out_dir + "/events.txt";
  write_file(events_path, events);
  const std::string error_path = outcome.out_dir + "/stderr.txt";
  // The paths are quoted, but arguments goes in as it is, so the shell splits it into several
  // options.
  const std::string command = std::string(VELMORA_REPLAY) + " --game " + shell_quote(game.path()) + " --events " +
                              shell_quote(events_path) + " --out " + shell_quote(outcome.out_dir) + " " + arguments +
                              " 2>" + shell_quote(error_path);
  outcome.exit_code = run_measured(command, &outcome.peak_kb);
  outcome.error_output = slurp(error_path);
  read_log(&outcome);
  return outcome;
}

std::string shell_output(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int code = pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1, the same as a pipe that could not
  // be opened.
  if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return out;
}

int run_measured(const std::string& command, long long* peak_kb) {
  *peak_kb = -1;
  // Output still buffered here is written out first, so that it comes before whatever the child
  // prints to the same place.
  std::fflush(nullptr);
  // Spawned, not forked: a fork would first copy the page tables of this
  // process, large under the sanitisers, for every program a test runs.
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child;
  if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  struct rusage usage;
  pid_t waited;
  do {
    // wait4 reports the usage of this one child, where getrusage would mix in children waited for
    // earlier. A signal can interrupt the wait, which is then repeated.
    waited = ::wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return -1;
  *peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long long json_number(const std::string& json, const std::string& key, size_t from) {
  const std::string tag = "\"" + key + "\": ";
  const size_t at = json.find(tag, from);
  // A missing key gives this marker instead of 0 or -1, which a test might take for a real value.
  if (at == std::string::npos) return -999999;
  return std::strtoll(json.c_str() + at + tag.size(), nullptr, 10);
}

std::vector<long long> json_int_array(const std::string& json, const std::string& key) {
  std::vector<long long> out;
  const std::string tag = "\"" + key + "\": [";
  const size_t at = json.find(tag);
  if (at == std::string::npos) return out;
  const char* p = json.c_str() + at + tag.size();
  while (*p && *p != ']') {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    // Where no number can be read, strtoll leaves end at p; stopping there prevents an endless
    // loop. The text "3, -4]" gives 3 and -4, then ends at the bracket.
    if (end == p) break;
    out.push_back(v);
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return out;
}

std::string json_text(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\": \"";
  const size_t at = json.find(tag);
  if (at == std::string::npos) return "<missing " + key + ">";
  std::string out;
  for (size_t i = at + tag.size(); i < json.size() && json[i] != '"'; ++i) {
    // The backslash and the character after it are copied together, so an escaped quote does not
    // end the text: a\"b" gives a\"b.
    if (json[i] == '\\' && i + 1 < json.size()) out += json[i++];
    out += json[i];
  }
  return out;
}

std::string cp932(const std::string& utf8) {
  std::string out;
  size_t bad = 0;
  if (!utf8_to_cp932(utf8, &out, &bad)) ADD_FAILURE() << "no CP932 form: " << utf8;
  return out;
}

void set_script_text(const std::string& utf8) {
  const std::string text = cp932(utf8);
  std::memcpy(script_buffer, text.data(), text.size());
  script_buffer[text.size()] = 0;
  script_cursor = 0;
}

void expect_quit_question(const std::string& box) {
  EXPECT_EQ(json_text(box, "text"), "終了してもよいですか");
  EXPECT_EQ(json_text(box, "caption"), "終了確認");
  EXPECT_EQ(json_text(box, "buttons"), "yes_no");
  EXPECT_EQ(json_text(box, "icon"), "question");
  // The owner is a bare true, not a quoted string, so json_text cannot read it and the line is
  // searched directly.
  EXPECT_NE(box.find("\"owner\": true"), std::string::npos);
}

std::vector<std::string> temporary_files(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length test keeps size() - 4 from wrapping round on short names, and also leaves out a
    // file called just ".tmp".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
  }
  return found;
}
