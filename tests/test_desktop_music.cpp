// The music of a game in a real window, as a sound server receives it: the
// game plays to a private PulseAudio server whose sink is recorded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/pulse_sink.h"
#include "support/xsession.h"

namespace {

constexpr int rate = 44100;

// Processes that keep every core busy while they live.
class Load {
 public:
  Load() {
    const unsigned n = std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 2;
    for (unsigned i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      busy_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : busy_) kill(pid, SIGKILL);
    for (pid_t pid : busy_) waitpid(pid, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> busy_;
};

std::string at_ms(size_t sample) { return std::to_string(sample * 1000 / rate) + " ms"; }

// The 1-second piece of key 3 loops for over four seconds while every core
// is busy: the sink hears it without a break, at its restarts (where a gap
// of a few milliseconds is allowed) as much as inside it.
TEST(DesktopMusic, APieceLoopsWithoutAGapWhileTheMachineIsBusy) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#endif
  PulseSink sink;
  ASSERT_TRUE(sink.ok()) << sink.log();
  XSession x(false);
  ASSERT_TRUE(x.ok());
  GameFolder game, player;
  write_audio_archives(game);
  game.script("s_00.kvo", "#BGM_PLAY 3\nあ#A\n");

  std::vector<int16_t> heard;
  {
    Load load;
    sink.start_recording();
    GameProcess copy(x, game,
                     {{"PULSE_SERVER", sink.server()},
                      {"SDL_AUDIODRIVER", "pulseaudio"},
                      {"XDG_DATA_HOME", player.path() + "/data"},
                      {"XDG_CONFIG_HOME", player.path() + "/config"}});
    ASSERT_NE(x.find_window("velmora_avg_sys", patience_ms), 0u);
    sleep_ms(5500);
    heard = sink.stop_recording();
  }
  EXPECT_GE(sounding_span(heard), size_t{rate} * 7 / 2) << "the piece did not play on through three restarts";
  const std::vector<QuietStretch> gaps = quiet_stretches_inside(heard, rate * 5 / 1000 + 1);
  for (const QuietStretch& g : gaps) ADD_FAILURE() << at_ms(g.length) << " of silence at " << at_ms(g.start);
}

}  // namespace
