// kvo build --watch SRC -o GAME: the build, then again on every change of
// the source folder, one line a build, until SIGINT or SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvo.h"

namespace fs = std::filesystem;

namespace {

// Changes that come closer together than this make one build.
constexpr int quiet_ms = 150;

constexpr uint32_t watched_changes =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

// The build, run in a child process so that its output can be gathered
// into one line: its last line when it succeeds, its errors when not.
std::string build_once(const std::string& source, const std::string& game) {
  int out[2];
  if (::pipe(out) != 0) return "kvo: error: cannot start the build";
  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) return "kvo: error: cannot start the build";
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    const int code = kvo_build_main({source, "-o", game});
    std::cout.flush();
    std::cerr.flush();
    ::_exit(code);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool built = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<std::string> lines, errors;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    lines.push_back(line);
    if (line.find("error: ") != std::string::npos) errors.push_back(line);
  }
  if (built) return lines.empty() ? "built " + game : lines.back();
  if (errors.empty()) errors = lines;
  std::string joined = "build failed:";
  for (const std::string& e : errors) joined += " " + e + (&e == &errors.back() ? "" : ";");
  return joined;
}

class Watcher {
 public:
  Watcher(const std::string& source, const std::string& game) : game_(absolute_path(game)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) add_tree(fs::absolute(source).lexically_normal());
  }
  ~Watcher() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !folders_.empty(); }
  int fd() const { return fd_; }

  // Reads the changes waiting; true if one of them concerns the sources.
  bool read_changes() {
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        const auto folder = folders_.find(e->wd);
        if (folder == folders_.end()) continue;
        const fs::path path = e->len ? folder->second / e->name : folder->second;
        if (is_output(path)) continue;
        changed = true;
        if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) add_tree(path);
        if (e->mask & IN_IGNORED) folders_.erase(folder);
      }
    }
    return changed;
  }

 private:
  // The game's folder and the build's staging folder beside it: the build's
  // own writes are no change of the sources.
  bool is_output(const fs::path& path) const {
    const std::string name = path.filename().string(), stem = game_.filename().string();
    if (path.parent_path() == game_.parent_path() && (name == stem || name.rfind(stem + ".kvo-build-", 0) == 0))
      return true;
    const auto [end, _] = std::mismatch(game_.begin(), game_.end(), path.begin(), path.end());
    return end == game_.end();
  }
  void add_tree(const fs::path& root) {
    std::error_code ec;
    add(root);
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (!it->is_directory(ec)) continue;
      if (is_output(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      add(it->path());
    }
  }
  void add(const fs::path& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), watched_changes | IN_ONLYDIR);
    if (wd >= 0) folders_[wd] = folder;
  }

  fs::path game_;
  int fd_ = -1;
  std::map<int, fs::path> folders_;
};

}  // namespace

int kvo_watch_main(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[0] != "--watch" || args[2] != "-o") {
    std::cerr << "usage: kvo build --watch SRC -o GAME\n";
    return 2;
  }
  const std::string source = args[1], game = args[3];
  // The signals that end the watch come in through a descriptor, between
  // builds; a build they interrupt finishes first. A watch started in the
  // background of a shell has them ignored: it takes them all the same.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC);
  Watcher watcher(source, game);
  if (signals < 0 || !watcher.ok()) {
    std::cerr << "kvo: error: cannot watch " << source << "\n";
    return 1;
  }
  // Changes made from here on are seen: the first build follows.
  std::cout << build_once(source, game) << std::endl;
  pollfd waits[2] = {{signals, POLLIN, 0}, {watcher.fd(), POLLIN, 0}};
  bool pending = false;
  for (;;) {
    // Waiting for a change, then for the changes to stop coming.
    const int ready = ::poll(waits, 2, pending ? quiet_ms : -1);
    if (ready < 0 && errno != EINTR) return 1;
    if (waits[0].revents & POLLIN) break;
    if (ready > 0 && (waits[1].revents & POLLIN)) {
      if (watcher.read_changes()) pending = true;
      continue;
    }
    if (ready == 0 && pending) {
      pending = false;
      std::cout << build_once(source, game) << std::endl;
    }
  }
  ::close(signals);
  return 0;
}
