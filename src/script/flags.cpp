// The flag commands and the conditional branches.
#include "script/script.h"

namespace {

// Indexes outside the table read as 0 and are not written.
int32_t flag_value(int i) { return i >= 0 && i < game_flag_count ? game_flags[i] : 0; }

void set_flag(int i, int32_t v) {
  if (i >= 0 && i < game_flag_count) game_flags[i] = v;
}

}  // namespace

void cmd_flag_copy(const Args& args) {
  const int i = args[0];
  const int v = args[1];
  set_flag(i, v);
}

void cmd_flag_count(const Args& args) {
  const int i = args[0];
  const int v = args[1];
  set_flag(i, static_cast<int32_t>(static_cast<uint32_t>(flag_value(i)) + static_cast<uint32_t>(v)));
}

void cmd_flag_check_even(const Args& args) {
  const int i = args[0];
  const int v = args[1];
  if (flag_value(i) != v) skip_to_branch();
}

void cmd_flag_check_big(const Args& args) {
  const int i = args[0];
  const int v = args[1];
  if (!(flag_value(i) >= v)) skip_to_branch();
}
