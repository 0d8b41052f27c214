// The title a game names itself by in game.ini, read from its folder as the
// window is made; a file that is no short, plain game.ini names none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shell/shell.h"
#include "support/fixture.h"

namespace {

struct TitleCase {
  const char* what;
  std::string ini;    // game.ini's bytes
  std::string title;  // "" when it names none
};

TEST(GameTitle, GameIniNamesTheWindowOnlyWhenItIsShortAndPlain) {
  const std::string garden = cp932("星の庭 Garden");
  for (const TitleCase& c : std::vector<TitleCase>{
           {"CR LF lines, as kvo writes them", "title=" + garden + "\r\nicon=icon.png\r\n", garden},
           {"LF lines, after another", "icon=icon.png\ntitle=Garden", "Garden"},
           {"the first title counts", "title=One\ntitle=Two\n", "One"},
           {"no title", "icon=icon.png\r\n", ""},
           {"an empty title", "title=\r\n", ""},
           {"a control byte", "title=Gar\x1b[2Jden\n", ""},
           {"a tab", "title=Gar\tden\n", ""},
           {"longer than the window's title holds", "title=" + std::string(300, 'x') + "\n", ""},
           {"larger than a game.ini is", "title=Garden\n" + std::string(5000, '#'), ""},
           {"empty", "", ""},
       }) {
    SCOPED_TRACE(c.what);
    GameFolder game;
    game.file("game.ini", c.ini);
    InFolder in(game.path());
    char title[256] = "left over";
    EXPECT_EQ(read_game_title(title, sizeof title), !c.title.empty());
    EXPECT_EQ(std::string(title), c.title);
  }
}

TEST(GameTitle, NoFileAFolderOrAFifoNamesNone) {
  for (const char* kind : {"none", "folder", "fifo"}) {
    SCOPED_TRACE(kind);
    GameFolder game;
    const std::string path = game.path() + "/game.ini";
    if (std::string(kind) == "folder") std::filesystem::create_directory(path);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    InFolder in(game.path());
    char title[256] = "left over";
    EXPECT_FALSE(read_game_title(title, sizeof title));  // a FIFO is never waited on
    EXPECT_STREQ(title, "");
  }
}

}  // namespace
