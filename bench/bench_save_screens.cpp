// The save screen, headless, in a folder with its two pictures in archive 14
// and a save in each of the twelve slots: opening it from the system menu
// over a waiting page (the scene, both pictures read and blended, the twelve
// files read for their labels, each label drawn and shown), one slot_hover
// tick and one whole frame tick with it open, each beside a memcpy of one
// 1,920,000-byte frame measured in the same run (x_memcpy).
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine_setup.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "persist/savefile.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "timing.h"

namespace {

constexpr int screen_width = 800, screen_height = 600;

char folder[] = "/tmp/velmora-bench-XXXXXX";

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

void remove_folder() { ::nftw(folder, remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void write_file(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// An 800 x 600 BMP of 24 bits a pixel, its rows from the bottom up.
template <typename Colour>
std::string bmp(Colour colour_at) {
  const uint32_t row = screen_width * 3, size = 54 + row * screen_height;
  std::string b(size, '\0');
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, screen_width);
  put32(22, screen_height);
  b[26] = 1;
  b[28] = 24;
  put32(34, row * screen_height);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      const uint8_t v = colour_at(x, y);
      std::memset(&b[54 + (screen_height - 1 - y) * row + x * 3], v, 3);
    }
  return b;
}

// The screen's mask: the scene darkened but for a half-transparent panel
// with an opaque row behind each label and the back button.
uint8_t mask_at(int x, int y) {
  const bool panel = x >= 160 && x < 680 && y >= 160 && y < 440;
  if (!panel) return 0;
  const bool row = (y - 176) % 36 < 24 && ((x >= 174 && x < 390) || (x >= 451 && x < 667));
  const bool back = x >= 550 && x < 682 && y >= 400 && y < 436;
  return row || back ? 255 : 225;
}

uint8_t noise_at(int x, int y) {
  const uint32_t v = static_cast<uint32_t>(y * screen_width + x) * 2654435761u;
  return static_cast<uint8_t>(v >> 24);
}

std::string own_folder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, static_cast<size_t>(slash - path)) : ".";
}

// The game folder: archive 14 packed by kvo from beside this program, a
// script with a page, and after start-up the twelve saves of that page.
// Returns false when kvo could not pack the archive or the engine found no
// such pictures in it.
bool make_game() {
  static int made = 0;
  if (made) return made > 0;
  made = -1;
  if (!::mkdtemp(folder) || std::atexit(remove_folder) != 0 || ::chdir(folder) != 0) return false;
  write_file("mask.bmp", bmp(mask_at));
  write_file("screen.bmp", bmp(noise_at));
  const std::string pack = "'" + own_folder() + "/kvo' archive pack -o 14.kvo 35=mask.bmp 36=screen.bmp >/dev/null";
  if (std::system(pack.c_str()) != 0) return false;
  set_up_engine();
  if (archive_keys[screen_archive][0] != 35 || archive_keys[screen_archive][1] != 36) return false;
  // Noise behind the panel, so that the blend and the copies meet data.
  fill_noise(background_buffer, pixel_bytes);
  static const char page[] = "A page that waits.#A";
  std::memcpy(script_buffer, page, sizeof page);
  script_cursor = 0;
  std::snprintf(script_file_name, script_file_name_size, "%s", "s1_01.kvo");
  resume_state = 1;
  for (int slot = 1; slot <= save_slot_count; ++slot)
    if (!save_game(slot)) return false;
  newest_save_slot = 5;
  made = 1;
  return true;
}

// The page waits and the system menu is open over it. False, with the
// benchmark marked, when that could not be set up.
bool menu_over_page(benchmark::State& state) {
  if (!make_game()) {
    state.SkipWithError("no screen archive: kvo beside this program could not pack it");
    return false;
  }
  play_until_page_waits();
  if (!message_waiting) {
    state.SkipWithError("the page did not wait");
    return false;
  }
  newest_save_slot = 5;
  handle_mouse_message(msg_right_up, pack_position(10, 10));
  if (menu_level != 1) {
    state.SkipWithError("the menu did not open");
    return false;
  }
  return true;
}

// Opens the save screen and points at slot 2's label.
bool save_screen_open_at_slot(benchmark::State& state) {
  if (!menu_over_page(state)) return false;
  open_save_screen();
  handle_mouse_message(msg_mouse_move, pack_position(200, 226));
  if (save_screen_open != 1 || hit_test() != 2) {
    state.SkipWithError("the save screen is not open with the mouse over slot 2");
    return false;
  }
  return true;
}

template <typename Body>
void per_iteration(benchmark::State& state, Body body) {
  state.counters["x_memcpy"] = ns_per_iteration(state, body) / memcpy_ns();
}

void BM_OpenSaveScreen(benchmark::State& state) {
  if (!menu_over_page(state)) return;
  per_iteration(state, open_save_screen);
  // Every label came from its file.
  for (const char* label : slot_labels)
    if (std::strlen(label) != 8 + save_time_stamp_size - 1) state.SkipWithError("a label is not a time stamp");
}
BENCHMARK(BM_OpenSaveScreen)->Unit(benchmark::kMicrosecond);

void BM_SlotHover(benchmark::State& state) {
  if (!save_screen_open_at_slot(state)) return;
  per_iteration(state, slot_hover);
}
BENCHMARK(BM_SlotHover)->Unit(benchmark::kMicrosecond);

void BM_SaveScreenFrameTick(benchmark::State& state) {
  if (!save_screen_open_at_slot(state)) return;
  per_iteration(state, frame_tick);
  if (save_screen_open != 1) state.SkipWithError("the save screen closed");
}
BENCHMARK(BM_SaveScreenFrameTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
