// Test support: a program spawned with its output (and, if asked, its
// input) on pipes, killed and reaped when its holder goes out of scope, so
// that a failing assertion never leaves it running; and the next line of a
// pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The next line read from fd (without its '\n'), *pending keeping what came
// after it; empty when none came within the hang guard (20 s) or the pipe
// ended.
std::string read_line(int fd, std::string* pending);

class Spawned {
 public:
  // args[0] is the program's path; with_input gives it a pipe as its
  // standard input (input()), otherwise it keeps the test's.
  Spawned(const std::vector<std::string>& args, bool with_input);
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int input() const { return input_; }
  int output() const { return output_; }
  // The next line of its output, as read_line.
  std::string next_line() { return read_line(output_, &pending_); }
  // Closes its input.
  void end_input();
  // Waits for it to end; its wait status, -1 if it was not running.
  int wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};
