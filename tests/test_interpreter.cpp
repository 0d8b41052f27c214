// The interpreter step, the readers and the skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/state.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "support/engine_env.h"
#include "support/fixture.h"

namespace {

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_for_test(); }

  // Steps until the cursor reaches the terminating zero (or a step limit).
  void run_to_end(int limit = 10000) {
    for (int i = 0; i < limit && script_buffer[script_cursor] != 0; ++i) interpreter_step();
    ASSERT_EQ(script_buffer[script_cursor], 0) << "script did not reach its end";
  }
};

struct IntCase {
  const char* text;
  int value;
  size_t cursor_after;
};

TEST_F(Interpreter, ReadIntArgConvertsLikeAtoiAndConsumesTheTokenWhole) {
  const IntCase cases[] = {
      {"12abc x", 12, 6},                // stops converting at a letter
      {"abc", 0, 3},                     // no digits
      {"-5;\r\n", -5, 4},                // ';' dropped, the CR after the token consumed
      {"1,2 3", 1, 4},                   // a ',' does not separate arguments
      {"\r\n  7 ", 7, 6},                // the argument may stand on the next line
      {"1234567890123", 123456789, 13},  // the token is cut at its buffer
      {"", 0, 0},                        // the end of the script is never passed
      {"  ", 0, 2},
  };
  for (const IntCase& c : cases) {
    set_script_text(c.text);
    EXPECT_EQ(read_int_arg(), c.value) << c.text;
    EXPECT_EQ(script_cursor, c.cursor_after) << c.text;
  }
}

TEST_F(Interpreter, CommandNamesMatchWholeAndDropSemicolons) {
  set_script_text("#FLAG_COPY; 3 7\r\n#FLAG_COPY 4\r\n8\r\n#FLAG_COPY;; 5 9 #FLAG_COUNT 5 -1\r\n");
  const int boxes = headless_message_box_count();
  run_to_end();
  EXPECT_EQ(game_flags[3], 7);
  EXPECT_EQ(game_flags[4], 8);
  EXPECT_EQ(game_flags[5], 8);
  EXPECT_EQ(headless_message_box_count(), boxes);
}

TEST_F(Interpreter, UnknownCommandShowsItsBoxAndTheScriptGoesOn) {
  struct Case {
    const char* script;
    const char* shown_name;
  } cases[] = {
      {"#FLAG_copy\r\n", "FLAG_copy"},  // names are case-sensitive
      {"# \r\n", ""},                   // '#' and a space: the empty name
      {"#AB;C\r\n", "ABC"},
      {"#FLAG_COPY_\r\n", "FLAG_COPY_"},
  };
  for (const Case& c : cases) {
    reset_engine_for_test();
    set_script_text(std::string(c.script) + "#FLAG_COPY 9 1\r\n");
    const int before = headless_message_box_count();
    run_to_end();
    EXPECT_EQ(headless_message_box_count(), before + 1) << c.script;
    EXPECT_EQ(headless_last_box_text(), cp932("[" + std::string(c.shown_name) + "]は無効なコマンドです。"));
    EXPECT_EQ(game_flags[9], 1) << "the script goes on behind the name";
  }
}

TEST_F(Interpreter, OverlongCommandNameIsCutAtItsBuffer) {
  const std::string name(70, 'X');
  set_script_text("#" + name + "\r\n");
  interpreter_step();
  EXPECT_EQ(headless_last_box_text(), cp932("[" + std::string(49, 'X') + "]は無効なコマンドです。"));
  EXPECT_EQ(script_cursor, 71u);
}

TEST_F(Interpreter, OneTokenPerStep) {
  // Layout bytes cost one step each; a command with its arguments one step.
  set_script_text("\r\n {}\t#FLAG_COPY 1 2\r\n");
  const size_t expected[] = {1, 2, 3, 4, 5, 6, 21, 22};
  for (size_t want : expected) {
    interpreter_step();
    EXPECT_EQ(script_cursor, want);
  }
  EXPECT_EQ(game_flags[1], 2);
}

TEST_F(Interpreter, CommentsRunToTheirCarriageReturn) {
  set_script_text("## #FLAG_COPY 1 1 / { }\r\n#FLAG_COPY 2 1\r\n##\r\n");
  run_to_end();
  EXPECT_EQ(game_flags[1], 0);
  EXPECT_EQ(game_flags[2], 1);
  // A comment without a line end stops at the end of the script.
  set_script_text("## no line end");
  interpreter_step();
  EXPECT_EQ(script_buffer[script_cursor], 0);
}

TEST_F(Interpreter, LabelLinesAreSkippedOnlyAtTheStartOfALine) {
  // A '*' on the first line or inside a line is one byte of layout; a label
  // line is skipped through its ':'.
  set_script_text("*\r\n*B:#FLAG_COPY 2 1\r\n *#FLAG_COPY 3 1\r\n");
  interpreter_step();
  EXPECT_EQ(script_cursor, 1u);
  interpreter_step();
  interpreter_step();
  interpreter_step();
  EXPECT_EQ(script_cursor, 6u) << "label line skipped through its ':'";
  run_to_end();
  EXPECT_EQ(game_flags[2], 1);
  EXPECT_EQ(game_flags[3], 1);
}

struct BranchCase {
  int flag_value;
  int expect_x;
  int expect_y;
};

TEST_F(Interpreter, BranchBlockRunsOneBranchAndContinuesBehindIt) {
  // Two-byte characters whose second byte is '}' or '{', and a half-width
  // katakana before '/', must not count in the skips.
  const std::string script =
      "{\r\n#FLAG_CHECK_EVEN 1 0\r\n"
      "## マ ボ ｱ/\r\n"
      "#FLAG_COPY 10 1\r\n"
      "/\r\n"
      "## マ ボ ｱ/\r\n"
      "#FLAG_COPY 11 1\r\n"
      "}\r\n#FLAG_COPY 12 1\r\n";
  ASSERT_EQ(cp932("マ").back(), '}');
  ASSERT_EQ(cp932("ボ").back(), '{');
  const BranchCase cases[] = {{0, 1, 0}, {5, 0, 1}};
  for (const BranchCase& c : cases) {
    reset_engine_for_test();
    game_flags[1] = c.flag_value;
    set_script_text(script);
    const int boxes = headless_message_box_count();
    run_to_end();
    EXPECT_EQ(game_flags[10], c.expect_x) << "flag 1 = " << c.flag_value;
    EXPECT_EQ(game_flags[11], c.expect_y) << "flag 1 = " << c.flag_value;
    EXPECT_EQ(game_flags[12], 1);
    EXPECT_EQ(headless_message_box_count(), boxes) << "no brace error";
  }
}

TEST_F(Interpreter, NestedBlocksAreCountedBySkips) {
  set_script_text(
      "{ #FLAG_CHECK_EVEN 1 1\r\n"
      "{ #FLAG_CHECK_EVEN 2 0\r\n#FLAG_COPY 20 1\r\n/\r\n#FLAG_COPY 21 1\r\n}\r\n"
      "/\r\n#FLAG_COPY 22 1\r\n}\r\n#FLAG_COPY 23 1\r\n");
  run_to_end();
  EXPECT_EQ(game_flags[20], 0);
  EXPECT_EQ(game_flags[21], 0);
  EXPECT_EQ(game_flags[22], 1);
  EXPECT_EQ(game_flags[23], 1);
}

TEST_F(Interpreter, MissingSeparatorOrBraceStopsAtTheEndWithItsBox) {
  const char* scripts[] = {"{ #FLAG_CHECK_EVEN 1 1\r\n#FLAG_COPY 2 1\r\n}", "/ no closing brace"};
  for (const char* s : scripts) {
    reset_engine_for_test();
    set_script_text(s);
    const int before = headless_message_box_count();
    run_to_end();
    EXPECT_EQ(headless_message_box_count(), before + 1) << s;
    EXPECT_EQ(headless_last_box_text(), cp932("{ }対応あってる？"));
    EXPECT_EQ(game_flags[2], 0);
  }
}

TEST_F(Interpreter, TerminatingZeroStandsStill) {
  set_script_text("");
  for (int i = 0; i < 5; ++i) interpreter_step();
  EXPECT_EQ(script_cursor, 0u);
  EXPECT_EQ(script_running, 1);
}

TEST_F(Interpreter, ReadLabelKeepsVisibleBytesUpToItsColon) {
  char label[label_size];
  set_script_text(" *S CR_\tBACK: rest");
  ASSERT_EQ(read_label(label), 1);
  EXPECT_STREQ(label, "*SCR_BACK:");
  EXPECT_EQ(script_cursor, 13u);

  // Too long: the box, and the read fails before the ':'.
  set_script_text("*" + std::string(300, 'L') + ":");
  const int before = headless_message_box_count();
  EXPECT_EQ(read_label(label), 0);
  EXPECT_EQ(headless_message_box_count(), before + 1);
  EXPECT_EQ(headless_last_box_text(), cp932("ラベル文字数超過"));
  EXPECT_EQ(script_cursor, 256u);

  // No ':' before the end: fails at the end, without a box.
  set_script_text("*L");
  EXPECT_EQ(read_label(label), 0);
  EXPECT_EQ(script_cursor, 2u);
}

}  // namespace

// The token readers read any text up to its size, with no terminating zero:
// kvo lint hands them its own copy of a script.
TEST(TokenReaders, ReadATextUpToItsSizeWithoutAZero) {
  const std::string source = "#A\r\n## c\r\n*L:\r\n/x {#FLAG_COPY 12 3";
  // On the heap and exactly as long as the text, so a read past it is caught.
  std::vector<uint8_t> bytes(source.begin(), source.end());
  const ScriptText t{bytes.data(), bytes.size()};
  const struct {
    size_t at;
    Token token;
  } kinds[] = {{0, Token::command},     {2, Token::layout},       {4, Token::comment}, {5, Token::comment},
               {10, Token::label_line}, {15, Token::branch_skip}, {16, Token::page},   {bytes.size(), Token::end}};
  for (const auto& k : kinds) EXPECT_EQ(token_at(t, k.at), k.token) << "at " << k.at;
  EXPECT_EQ(comment_end(t, 4), 9u);  // behind its carriage return
  EXPECT_EQ(label_line_end(t, 10), 13u);
  const size_t name = source.find("#FLAG") + 1;
  char word[command_name_size];
  const size_t after_name = copy_word(t, name, word, sizeof word);
  EXPECT_STREQ(word, "FLAG_COPY");
  size_t p = after_name;
  EXPECT_EQ(read_int_at(t, &p), 12);
  EXPECT_EQ(read_int_at(t, &p), 3);
  EXPECT_EQ(p, bytes.size());  // the last argument ends at the end of the text
  bool closed = true;
  EXPECT_EQ(block_end(t, name, &closed), bytes.size());
  EXPECT_FALSE(closed);
  char label[label_size];
  p = name;
  EXPECT_EQ(read_label_at(t, &p, label), LabelRead::no_colon);
  EXPECT_EQ(p, bytes.size());
  bool too_long = true;
  EXPECT_EQ(file_name_at(t, name, word, sizeof word, &too_long), bytes.size());
  EXPECT_FALSE(too_long);
}
