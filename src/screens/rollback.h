// Rollback: the game back at the page or the choices before the one that
// waits now, from the moments the interpreter kept (persist/rollback_ring.h).
#pragma once

// Whether a page or choices wait with nothing over them: the moments
// rollback and the quick save may start from.
bool game_waits_uncovered();
// PageUp and Backspace: the moment before the newest restored as a load
// restores a save (scene, music, flags, script position, the page or the
// choices waiting), the backlog cut back to its pages then, skipping and
// the auto mode ended; that moment is the newest from then on. Returns 0,
// changing nothing, unless the game waits uncovered, an earlier moment is
// held and the script it plays can still be read.
int roll_back();
// PageUp and Backspace in the backlog: the game back at the page the
// backlog shows, as roll_back would bring it there page by page. Returns 0,
// changing nothing, when no moment of that page is held.
int roll_back_to_backlog_page();
// PageDown: a waiting page turned as a click turns it. 0 when no page waits
// uncovered.
int roll_forward();
// The ring begun again at the game as it now waits (after a load).
void restart_rollback_here();
