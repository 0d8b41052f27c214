// Test support: the game's message box as a window's picture shows it, its
// frame and the ring round the focused button, whatever took the picture.
#pragma once

#include <functional>

#include "platform/common/message_box_view.h"
#include "support/pictures.h"

// Pixels of a picture in exactly this colour.
long pixels_in(const RgbImage& image, const BoxColour& c);

// Takes pictures with capture until one shows the game's message box (its
// frame), or with `shown` false until one shows no box, for at most
// patience_ms; returns the last one taken.
RgbImage await_box(const std::function<RgbImage()>& capture, bool shown);

// The middle of the ring around the button with the focus, or (-1, -1).
void focused_button(const RgbImage& image, int* cx, int* cy);
