// Texts that must fit a place narrower than their words may be: a player's name in a list row
// is shortened with an ellipsis, a line of fixed words is set a little smaller.
#pragma once

#include "engine/display/display.h"

namespace screens {

// Shortens `text` from its end until it and a trailing ellipsis are no wider than `maxWidth`;
// a text that fits stays as it is. Cuts between whole characters of the UTF-8 text.
void shortenToWidth(engine::Text& text, double maxWidth);

// Sets `text` smaller, in tenths of a point, until it is no wider than `maxWidth` or has reached
// `minFontSize`; a text that fits keeps its size. Returns the size it was given.
double shrinkToWidth(engine::Text& text, double maxWidth, double minFontSize);

}  // namespace screens
