// The rollback ring in memory: the newest moments kept in order and intact
// whatever their sizes, never more than its capacity nor its block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "persist/rollback_ring.h"
#include "persist/savefile.h"
#include "support/engine_env.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// The save text of the game as it stands, as the ring should keep it.
std::string expected_text(int resume) {
  const int kept = resume_state;
  resume_state = resume;
  static char text[save_text_limit + 1];
  const size_t length = format_save_text(text, resume_state);
  resume_state = kept;
  return std::string(text, length);
}

std::string held(int back) {
  const char* text;
  size_t length;
  unsigned position;
  if (!rollback_snapshot(back, &text, &length, &position)) return "(none)";
  return std::string(text, length);
}

TEST(RollbackRing, KeepsTheNewestMomentsIntactInOrderWithinItsBounds) {
  // Runs of short pages (about 0.5 KB) and of long moments (3-5 KB: every
  // flag ten digits long, long choices, some all commas that the writer
  // escapes), of sizes that differ, so that texts end all over the block,
  // the block runs out before the count and starts again at its beginning
  // with older texts still ahead. Every text the ring holds must be whole.
  const struct {
    const char* name;
    int pages;
    size_t choice_bytes;
    int depth;  // what the ring holds after them; 0: fewer than its capacity
  } phases[] = {{"short", 450, 0, rollback_capacity},
                {"long", 90, 250, 0},
                {"short", 333, 0, rollback_capacity},
                {"long", 70, 250, 0},
                {"short", 30, 0, 0},
                {"long", 45, 240, 0},
                {"long", 45, 250, 0},
                {"short", 150, 0, rollback_capacity}};
  reset_engine_for_test();
  std::vector<std::string> taken;
  int n = 0;
  for (const auto& phase : phases) {
    SCOPED_TRACE(phase.name);
    for (int i = 0; i < phase.pages; ++i, ++n) {
      std::snprintf(page_text, sizeof page_text, "Page %d.", n);
      const size_t bytes = phase.choice_bytes ? phase.choice_bytes - static_cast<size_t>(n % 7) * 30 : 0;
      for (char* choice : choice_texts) {
        std::memset(choice, n % 3 == 0 ? ',' : 'a' + n % 26, bytes);
        choice[bytes] = 0;
      }
      for (int f = 0; f < saved_flag_count; ++f) game_flags[f] = phase.choice_bytes ? -2000000000 + n : 0;
      game_flags[3] = n;
      const int resume = n % 3 == 0 ? resume_choices : resume_page;
      taken.push_back(expected_text(resume));
      take_rollback_snapshot(resume);
      const int depth = rollback_depth();
      ASSERT_GE(depth, 1);
      ASSERT_LE(depth, rollback_capacity);
      size_t held_bytes = 0;
      for (int back = 0; back < depth; ++back) {
        ASSERT_TRUE(held(back) == taken[taken.size() - 1 - back]) << "moment " << back << " before the newest of " << n;
        held_bytes += taken[taken.size() - 1 - back].size();
      }
      ASSERT_LE(held_bytes, rollback_arena_size);
      ASSERT_EQ(held(depth), "(none)");
    }
    if (phase.depth) EXPECT_EQ(rollback_depth(), phase.depth);
    else EXPECT_LT(rollback_depth(), rollback_capacity);
  }
  // Going back forgets the newest; the one before is the newest then.
  drop_newest_rollback_snapshot();
  EXPECT_EQ(held(0), taken[taken.size() - 2]);
  EXPECT_EQ(rollback_depth(), rollback_capacity - 1);
  clear_rollback();
  EXPECT_EQ(rollback_depth(), 0);
  EXPECT_EQ(held(0), "(none)");
  reset_engine_for_test();
}

}  // namespace
