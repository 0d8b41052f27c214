// The moments the player can go back to: the save text of the game at each
// of the last pages and sets of choices, held in memory only. The ring
// keeps at most rollback_capacity of them in a fixed block of
// rollback_arena_size bytes; when either runs out the oldest goes.
#pragma once

#include <cstddef>

constexpr int rollback_capacity = 100;
// A save text of an ordinary page is well under 1 KB; the block holds a
// hundred of them at up to 1.5 KB each, fewer of longer ones (a text is
// 5 KB at most).
constexpr size_t rollback_arena_size = 150 * 1024;

// The moment of a page waiting (resume_page) or of choices waiting
// (resume_choices), as a save of it would be, with backlog_pushes as the
// page was shown; the newest from then on. A text that does not fit the
// block at all is not kept, and the ring is emptied, since what it held no
// longer leads up to the game as it stands.
void take_rollback_snapshot(int resume);
// The moments held, the newest (the one the game stands at, or left last)
// included.
int rollback_depth();
// The moment `back` places before the newest (0 the newest): its plain
// save text and length, and the backlog's count of pages then. False when
// the ring holds no such moment.
bool rollback_snapshot(int back, const char** text, size_t* length, unsigned* backlog_position);
// The newest moment forgotten; the one before it becomes the newest.
void drop_newest_rollback_snapshot();
// The ring's own memory in bytes: its block and its index.
size_t rollback_memory_bytes();
// Nothing held; the state start-up leaves.
void clear_rollback();
