// The demo generator: draws the pictures, synthesizes the music and the
// sounds, builds the scripts and packs the archives of the demo game.
#pragma once

#include <string>

#include "canvas.h"

// Writes a picture as PNG; a failure ends the generator.
void save(const Canvas& c, const std::string& path);
// Runs a shell command; a failure ends the generator.
void run(const std::string& command);

// Each writes its files into DIR/NN/KEY.ext, NN the archive number.
void draw_scenes(const std::string& dir);  // 11, 12 and the event archive 30
void draw_people(const std::string& dir);  // the character archives 20 and 21
// 10, 13 and 14; the title screen shows the game's name and a subtitle.
void draw_system_pictures(const std::string& dir, const char* name = "星降る屋上で",
                          const char* subtitle = "velmora demo");
void make_audio(const std::string& dir, const std::string& work);  // 00 and 01
