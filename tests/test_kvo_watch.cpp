// kvo build --watch: the build, then a build after each change of the
// sources, one line a build, until SIGINT.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The watch's next line of output; empty when none came within the hang
// guard.
std::string next_line(int fd, std::string* pending) {
  for (;;) {
    const size_t end = pending->find('\n');
    if (end != std::string::npos) {
      const std::string line = pending->substr(0, end);
      pending->erase(0, end + 1);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return "";
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending->append(buffer, static_cast<size_t>(n));
  }
}

// The lines up to the first build after which `done` holds: a busy machine
// may split one change's events over two builds.
std::string line_when(int fd, std::string* pending, const std::function<bool(const std::string&)>& done) {
  for (std::string line; !(line = next_line(fd, pending)).empty();)
    if (done(line)) return line;
  return "";
}

TEST(KvoWatch, RebuildsOnEachChangeOfTheSourcesAndEndsCleanOnSigint) {
  GameFolder folder;
  const std::string source = folder.path() + "/src", game = folder.path() + "/game";
  ASSERT_EQ(std::system(("'" + std::string(KVO_TOOL) + "' new '" + source + "' >/dev/null").c_str()), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::string args[] = {KVO_TOOL, "build", "--watch", source, "-o", game};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                  args[4].data(), args[5].data(), nullptr};
  pid_t watch = -1;
  ASSERT_EQ(::posix_spawn(&watch, KVO_TOOL, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string pending;

  const std::string first = next_line(out[0], &pending);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find("error"), std::string::npos) << first;
  const std::string built = folder.read("game/s_00.kvo");
  ASSERT_FALSE(built.empty());

  // An edit in a subfolder: the built script follows it.
  const fs::path script = fs::path(source) / "scripts" / "s_00.txt";
  std::ofstream(script, std::ios::app) << "\n書き足した頁#A\n";
  const std::string second =
      line_when(out[0], &pending, [&](const std::string&) { return folder.read("game/s_00.kvo") != built; });
  ASSERT_FALSE(second.empty()) << "no build after the edit";
  EXPECT_EQ(second.find("error"), std::string::npos) << second;
  const std::string rebuilt = folder.read("game/s_00.kvo");

  // A fault: one line with the error; the game stays as it was.
  std::ofstream(script, std::ios::app) << "終わらない頁\n";
  const std::string third =
      line_when(out[0], &pending, [](const std::string& line) { return line.find("error") != std::string::npos; });
  ASSERT_FALSE(third.empty()) << "no line for the fault";
  EXPECT_EQ(folder.read("game/s_00.kvo"), rebuilt);

  // A folder made while the watch runs is watched too.
  fs::create_directories(fs::path(source) / "notes" / "later");
  EXPECT_FALSE(next_line(out[0], &pending).empty()) << "no build for the new folders";
  std::ofstream(fs::path(source) / "notes" / "later" / "note.txt") << "x";
  EXPECT_FALSE(next_line(out[0], &pending).empty()) << "no build for a file in them";

  ::kill(watch, SIGINT);
  int status = -1;
  ASSERT_EQ(::waitpid(watch, &status, 0), watch);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(out[0]);
}

}  // namespace
