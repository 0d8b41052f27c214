// Test support: fixture games in temporary folders, and runs of
// velmora-replay over them.
#pragma once

#include <string>
#include <vector>

// A temporary game folder, removed with the object.
class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& path() const { return path_; }
  // Builds a script file from UTF-8 source with the project's own builder.
  void script(const std::string& name, const std::string& utf8_source) const;
  void file(const std::string& name, const std::string& bytes) const;
  // Writes SYS.kvo from NAME=VALUE settings separated by spaces, as
  // kvo sys write does.
  void system_data(const std::string& settings) const;
  // An archive of file_size bytes holding nothing but the index records
  // (the text of "file" records) in its last index area; the rest is a hole
  // that takes no room on disk and reads as zeros.
  void sparse_archive(const std::string& name, long long file_size, const std::string& records) const;
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

// Makes a folder the current directory for the object's life, as the game
// runs in its folder.
class InFolder {
 public:
  explicit InFolder(const std::string& path);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string previous_;
};

struct ReplayOutcome {
  int exit_code = -1;
  std::string out_dir;
  std::string error_output;
  std::vector<std::string> log;  // the lines of log.jsonl
  long long peak_kb = -1;        // the run's peak resident memory

  // The log lines of one event kind.
  std::vector<std::string> events(const std::string& event) const;
  std::string output(const std::string& file) const;
};

// Reads the lines of out_dir/log.jsonl into the outcome's log.
void read_log(ReplayOutcome* outcome);

// The files of folder whose names end in ".tmp": temporary files a write
// left behind.
std::vector<std::string> temporary_files(const std::string& folder);

// Runs velmora-replay on the folder with the given event script (and extra
// command-line arguments); the outputs go to a fresh folder.
ReplayOutcome run_replay(const GameFolder& game, const std::string& events, const std::string& arguments = "");

// Runs a shell command line. Returns its exit status (-1 if it did not exit)
// and sets *peak_kb to the peak resident memory, in KiB, of the shell and the
// programs it waited for. The child starts in this process's memory,
// so the figure is never below what this process held when it started it.
int run_measured(const std::string& command, long long* peak_kb);

// A word the shell reads back as `s`, whatever it holds.
std::string shell_quote(const std::string& s);
// The bytes of a file; empty when it cannot be read.
std::string slurp(const std::string& path);

// Runs a shell command line; returns its standard output, and its exit
// status (-1 if it did not exit) in *status.
std::string shell_output(const std::string& command, int* status = nullptr);

// The number that follows the first "key": in a JSON text (after `from`).
long long json_number(const std::string& json, const std::string& key, size_t from = 0);
// The integers of a JSON array member.
std::vector<long long> json_int_array(const std::string& json, const std::string& key);
// The text of a JSON string member (UTF-8, escapes left as they are).
std::string json_text(const std::string& json, const std::string& key);

// Checks that a message_box log line is the short quit question: its text,
// caption, Yes and No, the question icon, owned by the window.
void expect_quit_question(const std::string& box);

// In-process helpers: loads UTF-8 script text (converted to CP932, not
// scrambled) straight into the script buffer at cursor 0.
void set_script_text(const std::string& utf8);
// CP932 bytes of UTF-8 text.
std::string cp932(const std::string& utf8);
