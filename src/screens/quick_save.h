// The quick slot: Q saves the game that waits into QSAVE.kvo, L loads it
// back after the question a load asks.
#pragma once

// Saves while a page or choices wait with nothing over them; the notice
// says it was saved, or that it could not be. 0 when nothing waited.
int quick_save();
// While a page or choices wait uncovered, or on the title: asks, then
// loads the quick slot as a slot is loaded, and begins rollback again at
// the loaded moment. With no quick slot the notice says so; a damaged one
// is refused as a damaged slot is. 0 where it does nothing.
int quick_load();
