// The text log's readers cannot stop the game: one that goes away, one that
// falls behind, a FIFO that no one reads and a full disk each cost the log
// lines at most, and stderr says so once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/fixture.h"

namespace {

// Pages that go on by themselves, for ever: about two hundred in the five
// minutes of virtual time each run lets pass.
const char* const endless_pages = "#WAIT 1;\n*LOOP:\nかなの頁です。かなの頁です。#RA\n#LABEL_JUMP *LOOP:\n";

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class TextLogReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    game.script("s_00.kvo", endless_pages);
    out = game.path() + "/out";
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    std::ofstream(out + "/events.txt") << "run 300000\n";
  }

  // Runs the replay with `log` as its text log, the standard output going
  // into `tail` (a shell command line's end); its exit status. The run
  // is ended after 20 s of real time if it is stuck (status 124).
  int run(const std::string& log, const std::string& tail = "> /dev/null") {
    const std::string command = "set -o pipefail; timeout 20 " + std::string(VELMORA_REPLAY) + " --game " +
                                shell_quote(game.path()) + " --events " + shell_quote(out + "/events.txt") + " --out " +
                                shell_quote(out) + " --text-log " + shell_quote(log) + " 2>" +
                                shell_quote(out + "/stderr.txt") + " " + tail;
    int status = -1;
    shell_output("bash -c " + shell_quote(command), &status);
    errors = slurp(out + "/stderr.txt");
    return status;
  }

  GameFolder game;
  std::string out, errors;
};

}  // namespace

TEST_F(TextLogReaders, AReaderThatGoesAwayClosesTheLogAndTheGameGoesOn) {
  EXPECT_EQ(run("-", "| head -c 50 > /dev/null"), 0) << errors;
  EXPECT_EQ(occurrences(errors, "has lost its reader"), 1u) << errors;
}

TEST_F(TextLogReaders, AReaderThatFallsBehindLosesLinesAndTheGameGoesOn) {
  const std::string fifo = out + "/log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that never reads, with the smallest buffer a pipe has.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  EXPECT_EQ(run(fifo), 0) << errors;
  close(reader);
  EXPECT_EQ(occurrences(errors, "lines are lost"), 1u) << errors;
  EXPECT_EQ(occurrences(errors, "lines of the text log " + fifo + " were lost"), 1u) << errors;
}

TEST_F(TextLogReaders, AFifoNoOneReadsIsRefusedAtOnce) {
  const std::string fifo = out + "/log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int status = run(fifo);
  EXPECT_NE(status, 124) << "the start waited for a reader";
  EXPECT_NE(status, 0);
  EXPECT_NE(errors.find("cannot open " + fifo), std::string::npos) << errors;
}

TEST_F(TextLogReaders, AFullDiskIsToldOnceAndTheGameGoesOn) {
  EXPECT_EQ(run("/dev/full"), 0) << errors;
  EXPECT_EQ(occurrences(errors, "cannot be written (No space left on device)"), 1u) << errors;
}
