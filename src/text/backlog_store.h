// The backlog's store: the last thirty pages, oldest first, and which of
// them the backlog screen shows.
#pragma once

constexpr int backlog_lines = 30;
constexpr int backlog_line_size = 255;
extern char backlog_store[backlog_lines][backlog_line_size];

extern int backlog_page;    // the line the backlog screen shows
extern int backlog_origin;  // resume_page or resume_choices: what the backlog returns to

// The newest line, which channel 0 reveals while the page is the newest.
inline char* newest_backlog_line() { return backlog_store[backlog_lines - 1]; }
// Pages pushed since start-up: the place in the store of the page pushed
// last, whatever has since moved out of it.
extern unsigned backlog_pushes;
// Moves every line one up and stores text as the newest.
void push_backlog_line(const char* text);
// The store as it stood when backlog_pushes was `pushes` (not above it):
// the lines pushed since go, the older ones move down to the newest end,
// and as many empty lines come in at the oldest.
void drop_backlog_lines_after(unsigned pushes);
// The page of a loaded game made the newest line, unless it already is (or
// it is empty):
// the pages before it stay, and the page the backlog returns to, or shows
// last over choices, is the one the load put on screen.
void take_loaded_page(const char* text);
// The last line the backlog pages forward to from an origin: the page
// before the waiting one, which is still on screen when the backlog opens,
// or the newest page over choices. The backlog opens on it.
int last_backlog_line(int origin);
// The store emptied and the screen's place back to 0.
void reset_backlog();
