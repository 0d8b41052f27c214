// The demo's music (archive 00, MP3 through lame) and sound effects
// (archive 01, WAVE), synthesized with sox.
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "demogen.h"

namespace {

// Semitones from A4 to frequency.
double pitch(int semitones) { return 440.0 * std::pow(2.0, semitones / 12.0); }

// Note names as semitones from A4 within octave 4: C D E F G A B.
int note(char name, int octave, int sharp = 0) {
  static const std::map<char, int> from_c = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  return from_c.at(name) + sharp + (octave - 4) * 12 - 9;
}

struct Bar {
  std::vector<int> chord;                      // semitones from A4
  std::vector<std::pair<int, double>> melody;  // semitone (or rest = 999) and length in beats
};

constexpr int rest = 999;

struct Piece {
  int key;
  double beat;        // seconds
  const char* voice;  // sox synth type of the melody
  std::vector<Bar> bars;
};

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

class Synth {
 public:
  explicit Synth(const std::string& work) : work_(work) {}

  std::string melody_note(int n, double seconds, const char* voice) {
    const std::string name = work_ + "/m_" + voice + "_" + std::to_string(n) + "_" + number(seconds) + ".wav";
    if (made_.insert({name, true}).second) {
      if (n == rest) run("sox -n -r 44100 -c 1 " + name + " trim 0 " + number(seconds));
      else
        run("sox -n -r 44100 -c 1 " + name + " synth " + number(seconds) + " " + voice + " " + number(pitch(n)) +
            " fade 0.005 " + number(seconds) + " " + number(std::min(0.2, seconds / 2)) + " gain -9");
    }
    return name;
  }

  std::string chord(const std::vector<int>& notes, double seconds) {
    std::string name = work_ + "/c";
    std::string tones;
    for (int n : notes) {
      name += "_" + std::to_string(n);
      tones += " triangle " + number(pitch(n));
    }
    name += "_" + number(seconds) + ".wav";
    if (made_.insert({name, true}).second)
      run("sox -n -r 44100 " + name + " synth " + number(seconds) + tones + " remix - fade 0.08 " + number(seconds) +
          " 0.3 gain -22");
    return name;
  }

  void piece(const Piece& p, const std::string& out_mp3) {
    std::string melody_files, chord_files;
    double length = 0;
    for (const Bar& bar : p.bars) {
      double beats = 0;
      for (const auto& [n, b] : bar.melody) {
        melody_files += " " + melody_note(n, b * p.beat, p.voice);
        beats += b;
      }
      chord_files += " " + chord(bar.chord, beats * p.beat);
      length += beats * p.beat;
    }
    const std::string base = work_ + "/piece_" + std::to_string(p.key);
    run("sox" + melody_files + " " + base + "_melody.wav");
    run("sox" + chord_files + " " + base + "_chords.wav");
    run("sox -m " + base + "_melody.wav " + base + "_chords.wav " + base + ".wav reverb 35 norm -3 trim 0 " +
        number(length));
    run("lame --quiet -b 112 " + base + ".wav " + out_mp3);
  }

 private:
  std::string work_;
  std::map<std::string, bool> made_;
};

// Chords by name within octave 3, as semitones from A4.
std::vector<int> triad(char root, int sharp, bool minor) {
  const int r = note(root, 3, sharp);
  return {r, r + (minor ? 3 : 4), r + 7};
}

std::vector<Piece> pieces() {
  const int C5 = note('C', 5), D5 = note('D', 5), E5 = note('E', 5), F5 = note('F', 5), G5 = note('G', 5),
            A4 = note('A', 4), B4 = note('B', 4), G4 = note('G', 4), E4 = note('E', 4), A5 = note('A', 5),
            C4 = note('C', 4), D4 = note('D', 4), F4 = note('F', 4);
  const auto C = triad('C', 0, false), F = triad('F', 0, false), G = triad('G', 0, false), Am = triad('A', -12, true),
             Em = triad('E', 0, true), Dm = triad('D', 0, true);
  return {
      // 1: the title, a slow starry theme.
      {1,
       0.5,
       "pluck",
       {{C, {{E5, 1}, {G5, 1}, {C5, 1}, {G5, 1}}},
        {Am, {{A4, 1}, {E5, 1}, {C5, 1}, {E5, 1}}},
        {F, {{F5, 1}, {A5, 1}, {C5, 1}, {A5, 1}}},
        {G, {{G5, 1.5}, {F5, 0.5}, {E5, 1}, {D5, 1}}},
        {C, {{E5, 1}, {G5, 1}, {C5, 1}, {G5, 1}}},
        {Am, {{A4, 1}, {C5, 1}, {E5, 1}, {A5, 1}}},
        {F, {{G5, 1}, {F5, 1}, {E5, 1}, {D5, 1}}},
        {G, {{C5, 2}, {rest, 2}}}}},
      // 2: after school, light and walking.
      {2,
       0.3,
       "pluck",
       {{C, {{C5, 1}, {E5, 1}, {G5, 1}, {E5, 1}, {D5, 1}, {E5, 1}, {C5, 2}}},
        {F, {{F5, 1}, {E5, 1}, {D5, 1}, {C5, 1}, {A4, 2}, {C5, 2}}},
        {G, {{B4, 1}, {D5, 1}, {G5, 1}, {F5, 1}, {E5, 1}, {D5, 1}, {B4, 2}}},
        {C, {{C5, 2}, {E5, 1}, {G5, 1}, {C5, 4}}},
        {Am, {{A4, 1}, {C5, 1}, {E5, 1}, {C5, 1}, {B4, 1}, {C5, 1}, {A4, 2}}},
        {Dm, {{D5, 1}, {F5, 1}, {A5, 1}, {F5, 1}, {E5, 1}, {D5, 1}, {C5, 2}}},
        {G, {{B4, 1}, {D5, 1}, {F5, 1}, {D5, 1}, {G4, 4}}},
        {C, {{C5, 2}, {G4, 1}, {E4, 1}, {C4, 4}}}}},
      // 3: the night, quiet and a little sad.
      {3,
       0.6,
       "sine",
       {{Am, {{E5, 2}, {C5, 1}, {A4, 1}}},
        {Em, {{B4, 2}, {G4, 1}, {E4, 1}}},
        {F, {{A4, 1.5}, {C5, 0.5}, {F5, 2}}},
        {G, {{D5, 2}, {B4, 2}}},
        {Am, {{C5, 1}, {E5, 1}, {A5, 2}}},
        {Dm, {{F5, 1}, {E5, 1}, {D5, 2}}},
        {Em, {{E5, 1}, {D5, 1}, {B4, 2}}},
        {Am, {{A4, 3}, {rest, 1}}}}},
      // 4: the ending, warm.
      {4,
       0.45,
       "pluck",
       {{F, {{A4, 1}, {C5, 1}, {F5, 2}}},
        {G, {{G5, 1}, {F5, 1}, {D5, 2}}},
        {Em, {{E5, 1}, {G5, 1}, {B4, 2}}},
        {Am, {{C5, 1}, {E5, 1}, {A5, 2}}},
        {Dm, {{F5, 1}, {E5, 1}, {D5, 1}, {F4, 1}}},
        {G, {{D4, 1}, {G4, 1}, {B4, 2}}},
        {C, {{C5, 2}, {E5, 1}, {G5, 1}}},
        {C, {{C5, 3}, {rest, 1}}}}},
  };
}

void sounds(const std::string& dir, const std::string& work) {
  const std::string out = " -r 22050 -c 1 -b 16 " + dir + "/1/";
  // 1: the school chime, four notes.
  const double chime[4][2] = {{659, 0.45}, {523, 0.45}, {587, 0.45}, {392, 0.9}};
  std::string parts;
  for (int i = 0; i < 4; ++i) {
    const std::string part = work + "/chime" + std::to_string(i) + ".wav";
    run("sox -n -r 22050 -c 1 -b 16 " + part + " synth " + number(chime[i][1]) + " sine " + number(chime[i][0]) +
        " fade 0.01 " + number(chime[i][1]) + " 0.2 gain -6");
    parts += " " + part;
  }
  run("sox" + parts + out + "1.wav");
  // 2: a light tap: a paper sound for turning to a new day.
  run("sox -n" + out + "2.wav synth 0.12 pinknoise fade 0 0.12 0.1 gain -8");
  // 3: wind on the rooftop.
  run("sox -n" + out + "3.wav synth 1.6 brownnoise fade 0.4 1.6 0.8 gain -6");
  // 4: a sparkle for the shooting stars: a rising tone.
  run("sox -n" + out + "4.wav synth 0.8 sine 1200-2400 fade 0 0.8 0.6 gain -12");
  // 5: hover on the map; 6: hover on the title.
  run("sox -n" + out + "5.wav synth 0.07 sine 990 fade 0 0.07 0.05 gain -10");
  run("sox -n" + out + "6.wav synth 0.07 sine 740 fade 0 0.07 0.05 gain -10");
  // 7: a low thud when something startles.
  run("sox -n" + out + "7.wav synth 0.35 sine 90-45 fade 0 0.35 0.25 gain -3");
}

}  // namespace

void make_audio(const std::string& dir, const std::string& work) {
  Synth synth(work);
  // Slot 0 of the music archive plays whenever music is stopped: a short silence.
  run("sox -n -r 44100 -c 1 " + work + "/silence.wav trim 0 2");
  run("lame --quiet -b 32 " + work + "/silence.wav " + dir + "/0/0.mp3");
  for (const Piece& p : pieces()) synth.piece(p, dir + "/0/" + std::to_string(p.key) + ".mp3");
  sounds(dir, work);
}
