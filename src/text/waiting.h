// Back to what waits under a screen that covered the game.
#pragma once

// The waiting page (resume_page) or the waiting choices (resume_choices)
// become the game's one mode again, with no overlay left: the choices'
// rows take the hit regions back and channel 0's pen goes home. What the
// screen shows is the caller's to draw.
void return_to_waiting(int resume);
