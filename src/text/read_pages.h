// The pages the player has read: each known by its script file and the
// position its text starts at, kept across runs by persist.
#pragma once

#include <cstddef>
#include <string>

// 1 when the page revealing or waiting had been read before it began.
extern int page_was_read;
// The pages begun since start-up, counted as they begin.
extern int pages_begun;

// At the start of a page, with script_cursor on its text: remembers the
// page and whether it had been read.
void note_page_begun();
// At the end of a page: the page is read.
void mark_page_read();
int read_page_count();
// Forgets every page, as a game never played.
void forget_read_pages();
// The pages as text, one "FILE OFFSET" line each, sorted; and back. A line
// that is not of that form is passed over.
std::string read_pages_text();
void take_read_pages_text(const char* text, size_t size);
