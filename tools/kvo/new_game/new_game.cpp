// kvo new DIR: a small game's source folder that builds and plays as it is:
// a title, a story with pages, a choice, a flag, a jump and a map, an ending
// back to the title; the system's screens drawn by the demo generator's
// code at the engine's positions, placeholder scenes, music and sounds
// synthesized here.
#include "new_game/new_game.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "demogen.h"
#include "kvo.h"

namespace fs = std::filesystem;

namespace {

struct Script {
  const char* name;
  const char* text;
};

const Script scripts[] = {
    {"s_00", R"(## The first script the game reads: the settings, then the title screen.
## The title's start button loads test_01, its load button the load screen.
#FLAG_INIT
#SYS_LOAD
#LOAD_BACK_CG 1 0
#CG_COPY 3
#BGM_PLAY 1
#TITLE_CHECK
)"},
    {"test_01", R"(## The story: pages, a character, a choice that sets flag 1, a branch on it,
## a label and a jump, then the map.
#FLAG_COPY 1 0
#LOAD_BACK_CG 1 1
#CG_COPY 3
ここは新しいゲームの最初のページです。$R
クリックすると次のページへ進みます。#A
#LOAD_CHAR1_CG 20 1 0 0 1
#CG_COPY 3
キャラクター「こんにちは。$R
#_#_このページは test_01.txt に書かれています。」#A
*SCR_BACK:
{
#SELECT 2
「地図を見る」
「もう少し話す」
/
#FLAG_COPY 1 1
/
#FLAG_COPY 1 0
}
{ #FLAG_CHECK_EVEN 1 1
キャラクター「では、地図を開きます。」#A
/
キャラクター「話はまた今度。地図を開きます。」#A
}
#LABEL_JUMP *MAP:
ここは飛ばされます。#A
*MAP:
#MAP_SELECT 2
)"},
    {"ending", R"(## The ending: a last page, then back to the title.
#WAV_PLAY 6
おしまい。タイトルへ戻ります。#A
#BGM_STOP
#FILE_JUMP s2_00;
)"},
    {"s2_00", R"(## The return to the title, from the menu or at the end of the story.
#SYS_SAVE
#LOAD_BACK_CG 1 0
#CG_COPY 0
#BGM_PLAY 1
#TITLE_CHECK
)"},
};

// The scripts the places of map 2 start, each a page and the jump to the ending.
struct Place {
  const char* script;
  const char* page;
};
const Place places[] = {{"s_07", "上の場所"}, {"s_08", "左の場所"}, {"s_09", "右の場所"}};

std::string place_script(int number, const Place& place) {
  return "## Map 2, place " + std::to_string(number) + ".\n#LOAD_BACK_CG 1 1\n#CG_COPY 3\n" + place.page +
         "に来ました。#A\n#FILE_JUMP ending;\n";
}

// A plain placeholder: a flat colour, a frame and what the picture is for.
void placeholder_scenes(const std::string& dir) {
  Canvas back({70, 90, 120});
  back.vertical_gradient(0, 600, {90, 120, 160}, {40, 50, 80});
  back.frame(8, 8, 792, 592, 4, {230, 230, 240});
  back.text(40, 40, 28, "背景 1  pictures/11/1.png", {255, 255, 255});
  save(back, dir + "/11/1.png");
  MaskedPicture person;
  person.rounded_rect(300, 120, 500, 430, 40, {230, 180, 150});
  person.ellipse(400, 170, 70, 70, {240, 200, 170});
  person.picture.text(330, 260, 24, "人物 20/1", {60, 40, 40});
  save(person.picture, dir + "/20/1.png");
  save(person.mask, dir + "/20/0.png");
}

// ---------------------------------------------------------------- audio

void put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void put32(std::string* out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

constexpr int rate = 22050;

// A mono 16-bit WAVE file of samples in -1..1.
std::string wave(const std::vector<double>& samples) {
  std::string out = "RIFF";
  put32(&out, static_cast<uint32_t>(36 + samples.size() * 2));
  out += "WAVEfmt ";
  put32(&out, 16);
  put16(&out, 1);  // PCM
  put16(&out, 1);  // mono
  put32(&out, rate);
  put32(&out, rate * 2);
  put16(&out, 2);
  put16(&out, 16);
  out += "data";
  put32(&out, static_cast<uint32_t>(samples.size() * 2));
  for (double s : samples) put16(&out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32000))));
  return out;
}

// A tone of `seconds` at `hertz`, with a short attack and a fading tail.
void tone(std::vector<double>* samples, double hertz, double seconds, double volume) {
  const int n = static_cast<int>(seconds * rate);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double envelope = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / seconds);
    samples->push_back(volume * envelope * std::sin(2 * M_PI * hertz * t));
  }
}

bool write(const std::string& path, const std::string& bytes) {
  if (write_file(path, bytes)) return true;
  std::cerr << "kvo: error: cannot write " << path << "\n";
  return false;
}

// Music 1, a short tune, and music 0, silence (it plays whenever music
// stops), as MP3 through lame; the hover sounds 5 (map) and 6 (title).
bool make_audio(const fs::path& root) {
  std::vector<double> tune;
  for (double hertz : {523.25, 659.25, 783.99, 659.25, 587.33, 698.46, 880.0, 783.99}) tone(&tune, hertz, 0.45, 0.4);
  const std::vector<double> silence(rate, 0.0);
  std::vector<double> map_hover, title_hover;
  tone(&map_hover, 990, 0.07, 0.3);
  tone(&title_hover, 740, 0.07, 0.3);
  const fs::path music = root / "music", sounds = root / "sounds";
  if (!write((sounds / "5.wav").string(), wave(map_hover)) || !write((sounds / "6.wav").string(), wave(title_hover)))
    return false;
  const struct {
    const std::vector<double>& samples;
    const char* key;
  } pieces[] = {{silence, "0"}, {tune, "1"}};
  for (const auto& piece : pieces) {
    const fs::path wav = music / (std::string(piece.key) + ".wav"), mp3 = music / (std::string(piece.key) + ".mp3");
    if (!write(wav.string(), wave(piece.samples))) return false;
    const std::string command = "lame --quiet -b 64 '" + wav.string() + "' '" + mp3.string() + "'";
    const bool encoded = std::system(command.c_str()) == 0;
    fs::remove(wav);
    if (!encoded) {
      std::cerr << "kvo: error: lame could not encode " << mp3.string() << " (is the lame package installed?)\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int kvo_new_main(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: kvo new DIR\n";
    return 2;
  }
  const fs::path root(args[0]);
  std::error_code ec;
  if (fs::exists(root, ec) && !fs::is_empty(root, ec)) {
    std::cerr << "kvo: error: " << root.string() << " exists and is not empty\n";
    return 1;
  }
  for (const char* folder :
       {"scripts", "music", "sounds", "pictures/10", "pictures/11", "pictures/13", "pictures/14", "pictures/20"}) {
    fs::create_directories(root / folder, ec);
    if (ec) {
      std::cerr << "kvo: error: cannot make " << (root / folder).string() << ": " << ec.message() << "\n";
      return 1;
    }
  }
  for (const Script& s : scripts)
    if (!write((root / "scripts" / (std::string(s.name) + ".txt")).string(), s.text)) return 1;
  for (int i = 0; i < 3; ++i)
    if (!write((root / "scripts" / (std::string(places[i].script) + ".txt")).string(), place_script(i, places[i])))
      return 1;
  if (!fonts_open()) {
    std::cerr << "kvo: error: no Japanese font found (fonts-ipafont-gothic)\n";
    return 1;
  }
  const std::string pictures = (root / "pictures").string();
  draw_system_pictures(pictures, "新しいゲーム", "kvo new");
  placeholder_scenes(pictures);
  fonts_close();
  if (!make_audio(root)) return 1;
  std::cout << "kvo: made " << root.string() << "; build it with: kvo build " << root.string() << " -o GAME\n";
  return 0;
}
