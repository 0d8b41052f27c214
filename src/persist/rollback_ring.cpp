// The ring of moments: an index of up to rollback_capacity entries, oldest
// first from rollback_first, over one block in which the texts lie one
// after another and start again at its beginning when the end is reached.
#include "persist/rollback_ring.h"

#include <cstring>

#include "core/state.h"
#include "persist/savefile.h"
#include "text/backlog_store.h"

namespace {

struct RollbackEntry {
  size_t offset;
  size_t length;
  unsigned backlog_position;
};

char rollback_arena[rollback_arena_size];
RollbackEntry rollback_ring[rollback_capacity];
int rollback_first;
int rollback_count;

RollbackEntry& entry(int i) { return rollback_ring[(rollback_first + i) % rollback_capacity]; }

void drop_oldest() {
  rollback_first = (rollback_first + 1) % rollback_capacity;
  --rollback_count;
}

bool overlaps(const RollbackEntry& e, size_t at, size_t length) {
  return e.offset < at + length && at < e.offset + e.length;
}

}  // namespace

void take_rollback_snapshot(int resume) {
  char* text = save_text_buffer;
  const size_t length = format_save_text(text, resume);
  if (length > rollback_arena_size) {
    clear_rollback();
    return;
  }
  size_t at = 0;
  bool wrapped = false;
  if (rollback_count > 0) {
    const RollbackEntry& newest = entry(rollback_count - 1);
    at = newest.offset + newest.length;
    if (at + length > rollback_arena_size) {
      wrapped = true;
      at = 0;
    }
  }
  // The oldest go first, as long as the count is full, the new text would
  // cover them, or (when the text starts the block again) they lie beyond
  // the newest, left from the round before.
  const size_t tail = wrapped ? entry(rollback_count - 1).offset + entry(rollback_count - 1).length : 0;
  while (rollback_count > 0) {
    const RollbackEntry& oldest = entry(0);
    if (rollback_count < rollback_capacity && !overlaps(oldest, at, length) && !(wrapped && oldest.offset >= tail))
      break;
    drop_oldest();
  }
  std::memcpy(rollback_arena + at, text, length);
  entry(rollback_count++) = RollbackEntry{at, length, backlog_pushes};
}

int rollback_depth() { return rollback_count; }

bool rollback_snapshot(int back, const char** text, size_t* length, unsigned* backlog_position) {
  if (back < 0 || back >= rollback_count) return false;
  const RollbackEntry& e = entry(rollback_count - 1 - back);
  *text = rollback_arena + e.offset;
  *length = e.length;
  *backlog_position = e.backlog_position;
  return true;
}

void drop_newest_rollback_snapshot() {
  if (rollback_count > 0) --rollback_count;
}

size_t rollback_memory_bytes() { return sizeof rollback_arena + sizeof rollback_ring; }

void clear_rollback() { rollback_first = rollback_count = 0; }
