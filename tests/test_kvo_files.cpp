// kvo's own files: every output replaces its file as the game does, never
// through a link, and every input is read only when it is a regular file
// no larger than its kind can be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "graphics/archive.h"
#include "kvo.h"
#include "support/fixture.h"
#include "support/pictures.h"

namespace {

// Runs kvo in the current directory, bounded in time so that an input it
// waits on shows as a failure (exit 124), not as a test that hangs.
int kvo(const std::string& arguments, std::string* output) {
  const std::string command = "timeout 20 " + std::string(KVO_TOOL) + " " + arguments + " >kvo-out.txt 2>&1";
  const int status = std::system(command.c_str());
  read_file("kvo-out.txt", output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The inputs every verb below may take, built by kvo itself.
void write_inputs(const GameFolder& game) {
  game.file("s.txt", "#WAIT 1\n");
  game.file("save.json", "{\"time_stamp\": \"08/03(14:05)\"}");
  game.file("a.bmp", flat_bmp(1, 1, 1, 2, 3));
  std::string out;
  ASSERT_EQ(kvo("archive pack -o 50.kvo 1=a.bmp", &out), 0) << out;
  ASSERT_EQ(kvo("save write save.json -o SAVE01.kvo", &out), 0) << out;
  ASSERT_EQ(kvo("sys write -o SYS.kvo", &out), 0) << out;
  ASSERT_EQ(kvo("script build s.txt -o s.kvo", &out), 0) << out;
  ::mkdir("x", 0755);
}

// A link at NAME.tmp, a name an older writer used for its temporary file,
// is neither written through nor taken away: each writer's temporary file
// has a name of its own. The file the link points to keeps its bytes and
// the output is a new regular file.
TEST(KvoFiles, OutputsReplaceTheirFilesAndNeverFollowALinkAtTheTemporaryName) {
  GameFolder game;
  InFolder in(game.path());
  write_inputs(game);
  const struct {
    const char* arguments;
    const char* output;
  } cases[] = {
      {"script build s.txt -o out.kvo", "out.kvo"}, {"archive pack -o out.kvo 1=a.bmp", "out.kvo"},
      {"archive extract 50.kvo x", "x/1.bmp"},      {"save write save.json -o out.kvo", "out.kvo"},
      {"sys write -o out.kvo", "out.kvo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    game.file("victim", "keep");
    ::unlink(c.output);
    ::unlink((std::string(c.output) + ".tmp").c_str());
    ASSERT_EQ(::symlink((game.path() + "/victim").c_str(), (std::string(c.output) + ".tmp").c_str()), 0);
    std::string out;
    EXPECT_EQ(kvo(c.arguments, &out), 0) << out;
    EXPECT_EQ(game.read("victim"), "keep");
    EXPECT_TRUE(is_regular_file(c.output));
    struct stat st;
    EXPECT_TRUE(::lstat((std::string(c.output) + ".tmp").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_NE(game.read(c.output), "keep");
  }
}

// A FIFO is refused at once, without waiting for a writer; a file larger
// than any input can be (a hole of 3 GiB) is refused without reading it.
// Each refusal says why, writes nothing and exits 1.
TEST(KvoFiles, InputsThatAreNoRegularFileOrTooLargeAreRefused) {
  GameFolder game;
  InFolder in(game.path());
  write_inputs(game);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  game.sparse_archive("huge", 3ll << 30, "");
  const char* verbs[] = {
      "script build IN -o out.kvo",
      "script dump IN",
      "archive pack -o out.kvo 1=IN",
      "save write IN -o out.kvo",
      "save dump IN",
      "sys dump IN",
      "lint IN",
  };
  for (const auto& [input, reason] : {std::pair{"fifo", "not a regular file"}, std::pair{"huge", "larger than"}}) {
    for (std::string verb : verbs) {
      verb.replace(verb.find("IN"), 2, input);
      SCOPED_TRACE(verb);
      std::string out;
      EXPECT_EQ(kvo(verb, &out), 1) << out;
      EXPECT_NE(out.find(std::string("cannot read ") + input + ": " + reason), std::string::npos) << out;
      EXPECT_FALSE(game.exists("out.kvo"));
    }
  }
}

// The bound is the most that the kind can hold: a save file of that many
// bytes is read, one more byte is refused.
TEST(KvoFiles, TheLimitOfAnInputIsWhatItsKindHolds) {
  GameFolder game;
  std::string bytes, error;
  game.file("full", std::string(65535, 'x'));
  EXPECT_TRUE(read_file(game.path() + "/full", 65535, &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), 65535u);
  game.file("over", std::string(65536, 'x'));
  EXPECT_FALSE(read_file(game.path() + "/over", 65535, &bytes, &error));
  EXPECT_NE(error.find("larger than the 65535 bytes"), std::string::npos) << error;
}

}  // namespace
