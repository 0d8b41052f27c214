// The command rows: the arguments the interpreter reads for each command by
// its row are those its handler read from the script itself before the
// table read them, and the rows' kinds are what the lint checks by.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "script/script.h"
#include "support/engine_env.h"
#include "support/fixture.h"

namespace {

// Each command behind more numbers than it reads, with where the cursor
// stood once its handler had read its arguments from the script (measured
// when each handler still did), and how many it read.
struct Measured {
  const char* line;
  size_t cursor_after;
  int count;
};
const Measured readings[] = {
    {"#A 1 2 3", 2, 0},
    {"#RA 1 2", 3, 0},
    {"#LOAD_BACK_CG 3 1 7 8 9 10 11 12", 18, 2},
    {"#LOAD_CHAR1_CG 2 3 4 5 1 7 8 9 10", 25, 5},
    {"#LOAD_CHAR2_CG 2 3 4 5 1 7 8 9 10", 25, 5},
    {"#LOAD_EVENT_CG 2 3 1 5 6 7 8 9", 21, 3},
    {"#LOAD_DAY_CG 2 3 4 5 6 7 8", 15, 1},
    {"#CG_COPY 0 3 4 5 6 7 8", 11, 1},
    {"#EFFECT 0 1 2 3 4 5 6", 16, 4},  // a flash reads its colour
    {"#EFFECT 1 1 2 3 4 5 6", 16, 4},
    {"#EFFECT -1 1 2 3 4 5 6", 17, 4},
    {"#EFFECT 2 1 2 3 4 5 6", 10, 1},  // the others do not
    {"#EFFECT 6 1 2 3 4 5 6", 10, 1},
    {"#EFFECT 9 1 2 3 4 5 6", 10, 1},
    {"#BGM_PLAY 2 3 4 5 6 7", 12, 1},
    {"#BGM_STOP 1 2 3", 9, 0},
    {"#WAV_PLAY 2 3 4 5 6 7", 12, 1},
    {"#FLAG_INIT 1 2 3", 10, 0},
    {"#WAIT 2 3 4 5 6 7", 8, 1},
    {"#SELECT 2 3 4", 10, 1},  // the count; the choice lines are its own
    {"#FLAG_COPY 2 3 4 5 6 7", 15, 2},
    {"#FLAG_COUNT 2 3 4 5 6 7", 16, 2},
    {"#FLAG_CHECK_EVEN 2 0 4 5", 21, 2},
    {"#FLAG_CHECK_BIG 2 0 4 5", 20, 2},
    {"#CHAR_CG_POS_X_MOVE 1 3 3 5 6 7 8", 28, 4},
    {"#CHAR_CG_POS_Y_MOVE 1 3 3 5 6 7 8", 28, 4},
    {"#FILTER_MODE 1 3 4 5 6 7 8 9", 23, 5},
    {"#MESSAGE_AREA_CHANGE 2 3 4 5 6 7", 25, 2},
    {"#MESSAGE_COLOR_CHANGE 2 3 4 5 6 7", 28, 3},
    {"#MAP_SELECT 9 3 4 5 6 7", 14, 1},
    {"#SYS_LOAD 1 2", 9, 0},
};

std::vector<int> numbers_behind_name(const std::string& line) {
  std::istringstream words(line.substr(line.find(' ')));
  std::vector<int> numbers;
  for (int n; words >> n;) numbers.push_back(n);
  return numbers;
}

}  // namespace

TEST(CommandRows, ReadTheArgumentsTheHandlersReadThemselves) {
  reset_engine_for_test();
  std::set<std::string> measured;
  for (const Measured& r : readings) {
    SCOPED_TRACE(r.line);
    set_script_text(std::string(r.line) + "\r\n");
    ++script_cursor;
    char name[command_name_size];
    read_word(name, sizeof name);
    const int row = find_command(name);
    ASSERT_GE(row, 0);
    measured.insert(name);
    const Args args = read_arguments(command_rows[row]);
    EXPECT_EQ(script_cursor, r.cursor_after);
    ASSERT_EQ(args.count, r.count);
    const std::vector<int> numbers = numbers_behind_name(r.line);
    for (int i = 0; i < args.count; ++i) EXPECT_EQ(args[i], numbers[i]) << "argument " << i + 1;
  }
  // Every row that reads integers is measured above.
  for (const CommandRow& row : command_rows) {
    if (row.kind_count > 0) {
      EXPECT_TRUE(measured.count(row.name)) << row.name << " has no measured reading";
    }
  }
}

// A label, a file name or a page follows its command's name at once: the
// table reads no integer before the command's own reader.
TEST(CommandRows, ParticularReadersTakeNoArgumentsFromTheTable) {
  for (const CommandRow& row : command_rows) {
    if (row.reading == Reading::label || row.reading == Reading::file_name || row.reading == Reading::two_line_page ||
        row.reading == Reading::page_end) {
      EXPECT_EQ(row.kind_count, 0) << row.name;
    }
  }
}
