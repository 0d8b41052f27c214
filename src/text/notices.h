// The notices over the window, beside the auto mode's mark and in its
// style: "SKIP" while pages are skipped (the skip button, Tab, Ctrl held),
// and for screenshot_notice_ms after a screenshot the name of its file (or
// what show_notice was given, the quick save's word).
// They are drawn on the window alone, over what it shows, never on
// screen_surface or the scene: screenshots, saves and what the game draws
// next do not have them.
#pragma once

#include <cstdint>

struct Surface;

// How long a screenshot's notice stays, on the engine's clock.
constexpr int screenshot_notice_ms = 2000;

// S and Print: the picture shown (the scene alone while the message window
// is hidden) written as a screenshot, and its notice shown.
void take_screenshot();
// A short word (CP932) on the screenshot's line for as long, in place of
// what was there.
void show_notice(const char* text);
// The frame step of the notices, run last in every frame tick: puts them on
// the window, or takes them off, as the modes and the clock now want them.
// 1 when the window changed.
int notice_step();
// Whether the notices on the window are as notice_step would leave them.
bool notices_settled();
// When the screenshot's notice goes (1), or 0 while none is shown.
int notice_due(uint32_t* moment);
// The window's pixels as they would be without the notices: the window
// itself when none is on it, else a copy with what they cover put back.
const Surface* window_without_notices();
// No notice shown, none on the window; the state start-up leaves.
void reset_notices();
