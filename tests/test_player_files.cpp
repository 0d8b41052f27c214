// The file layer under the player's files: replacements racing in two
// processes, the pictures folder user-dirs.dirs names, and screenshots that
// meet a link or a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kvo.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/platform.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process and returns what it wrote to its pipe, or
// "<no answer>" when it gave none in 20 s (it is killed then): a call that
// blocks or loops for ever fails the test instead of hanging it.
std::string in_child(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const std::string answer = body();
    if (::write(ends[1], answer.data(), answer.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  pollfd wait_for{ends[0], POLLIN, 0};
  bool ended = false;
  while (!ended && ::poll(&wait_for, 1, 20000) > 0) {
    char chunk[512];
    const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
    if (n > 0) answer.append(chunk, static_cast<size_t>(n));
    ended = n <= 0;
  }
  ::close(ends[0]);
  if (!ended) {
    ::kill(pid, SIGKILL);
    answer = "<no answer>";
  }
  ::waitpid(pid, nullptr, 0);
  return answer;
}

// Bodies started in child processes at once, all waiting on one pipe until
// start() lets them go together; answers() collects what each wrote, or
// "<no answer>" for one that gave none in 20 s (it is killed then).
class TogetherInChildren {
 public:
  TogetherInChildren() {
    if (::pipe(go_) != 0) go_[0] = go_[1] = -1;
  }
  ~TogetherInChildren() {
    start();
    for (const Child& child : children_) {
      if (child.answer >= 0) {
        ::kill(child.pid, SIGKILL);
        ::close(child.answer);
        ::waitpid(child.pid, nullptr, 0);
      }
    }
  }
  TogetherInChildren(const TogetherInChildren&) = delete;
  TogetherInChildren& operator=(const TogetherInChildren&) = delete;

  void add(const std::function<std::string()>& body) {
    int ends[2];
    if (go_[0] < 0 || ::pipe(ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      ::close(go_[1]);
      char go;
      if (::read(go_[0], &go, 1) != 0) ::_exit(2);  // the end of the pipe is the start
      const std::string answer = body();
      if (::write(ends[1], answer.data(), answer.size()) < 0) ::_exit(2);
      ::_exit(0);
    }
    ::close(ends[1]);
    children_.push_back({pid, ends[0]});
  }
  void start() {
    for (int& end : go_) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }
  // Starts them if not yet started; each one's answer in the order added.
  std::vector<std::string> answers() {
    start();
    std::vector<std::string> all;
    for (Child& child : children_) {
      std::string answer;
      pollfd wait_for{child.answer, POLLIN, 0};
      bool ended = false;
      while (!ended && ::poll(&wait_for, 1, 20000) > 0) {
        char chunk[512];
        const ssize_t n = ::read(child.answer, chunk, sizeof chunk);
        if (n > 0) answer.append(chunk, static_cast<size_t>(n));
        ended = n <= 0;
      }
      ::close(child.answer);
      child.answer = -1;
      if (!ended) {
        ::kill(child.pid, SIGKILL);
        answer = "<no answer>";
      }
      ::waitpid(child.pid, nullptr, 0);
      all.push_back(answer);
    }
    return all;
  }

 private:
  struct Child {
    pid_t pid;
    int answer;
  };
  int go_[2];
  std::vector<Child> children_;
};

TEST(PlayerFiles, TwoProcessesReplacingOneFileNeverFailAndEveryReadFindsAWholeFile) {
  GameFolder game;
  InFolder in(game.path());
  const std::string a(3000, 'a'), b(5000, 'b');
  ASSERT_EQ(plat_file_replace("SAVE05.kvo", a.data(), a.size()), 1);
  const auto writer = [](const std::string& bytes) {
    return [bytes]() {
      int failed = 0;
      for (int i = 0; i < 300; ++i) failed += plat_file_replace("SAVE05.kvo", bytes.data(), bytes.size()) ? 0 : 1;
      return std::to_string(failed);
    };
  };
  // Two writers and a reader beside them, started at once: every read is
  // one file or the other.
  TogetherInChildren children;
  children.add(writer(a));
  children.add(writer(b));
  children.add([&]() {
    int torn = 0;
    for (int i = 0; i < 300; ++i) {
      std::string bytes;
      if (read_file(game.path() + "/SAVE05.kvo", &bytes) && bytes != a && bytes != b) ++torn;
    }
    return std::to_string(torn);
  });
  const std::vector<std::string> answers = children.answers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "0") << "one process's replacements that failed";
  EXPECT_EQ(answers[1], "0") << "the other process's replacements that failed";
  EXPECT_EQ(answers[2], "0") << "reads that found neither file whole";
  const std::string last = game.read("SAVE05.kvo");
  EXPECT_TRUE(last == a || last == b);
  // Nothing is left beside the file, and it is the player's alone.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(game.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"SAVE05.kvo"});
  struct stat st;
  ASSERT_EQ(::stat((game.path() + "/SAVE05.kvo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(PlayerFiles, ThePicturesFolderIsARegularFilesValueInsideTheHomeFolder) {
  GameFolder home;
  fs::create_directory(home.path() + "/config");
  const std::string dirs = home.path() + "/config/user-dirs.dirs", fallback = home.path() + "/Pictures/velmora";
  const std::function<void()> fifo = [&]() { ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0); };
  const std::function<void()> zeros = [&]() { ASSERT_EQ(::symlink("/dev/zero", dirs.c_str()), 0); };
  const auto value = [&](const std::string& v) {
    return std::function<void()>([&dirs, v]() {
      std::string text = "# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"" + v + "\"\n";
      ASSERT_TRUE(write_file(dirs, text));
    });
  };
  const struct {
    const char* what;
    std::function<void()> make;
    std::string folder;
  } cases[] = {
      {"a FIFO", fifo, fallback},
      {"a link to /dev/zero", zeros, fallback},
      {"out of the home folder through ..", value("$HOME/../../etc"), fallback},
      {"a folder elsewhere", value("/srv/pictures"), fallback},
      {"the home folder itself", value("$HOME/"), fallback},
      {"inside the home folder", value("$HOME/Bilder"), home.path() + "/Bilder/velmora"},
      {"written out, with . and //", value(home.path() + "/./Bilder//2027"), home.path() + "/Bilder/2027/velmora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dirs);
    c.make();
    EXPECT_EQ(in_child([&]() {
                ::setenv("HOME", home.path().c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
                return default_screenshot_folder();
              }),
              c.folder);
  }
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlayerFiles, AScreenshotIsANewFileNeverWrittenThroughALinkNorLeftCut) {
  GameFolder shots, elsewhere;
  InFolder in(elsewhere.path());
  const std::vector<uint8_t> pixels = [] {
    // Noise, so that the picture packs to some hundreds of kilobytes.
    std::vector<uint8_t> p(800 * 600 * 4);
    uint32_t x = 12345;
    for (uint8_t& b : p) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return p;
  }();
  screenshot_folder = shots.path();
  const std::string base = shots.path() + "/" + game_folder_name() + "-t1";
  const std::string target = elsewhere.path() + "/target.png";
  ASSERT_EQ(::symlink(target.c_str(), (base + ".png").c_str()), 0);
  EXPECT_EQ(write_screenshot(pixels.data(), "t1", nullptr, 0), 1);
  EXPECT_FALSE(fs::exists(target)) << "written through the dangling link";
  EXPECT_TRUE(fs::is_symlink(base + ".png"));
  EXPECT_TRUE(fs::is_regular_file(base + "-2.png"));

  // A full disk (the file size limit stands for it): no part of a picture
  // is left behind.
  const std::string written = in_child([&]() {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16 << 10, 16 << 10};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return std::to_string(write_screenshot(pixels.data(), "t2", nullptr, 0));
  });
  EXPECT_EQ(written, "0");
  EXPECT_EQ(names_in(shots.path()), (std::vector<std::string>{fs::path(base).filename().string() + "-2.png",
                                                              fs::path(base).filename().string() + ".png"}));
  screenshot_folder.clear();
}

}  // namespace
