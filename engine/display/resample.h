// The software renderer's own stretch and turn: bilinear samples of an image part for the window
// pixels it covers, and only those. SDL's software renderer stretches the whole part into a
// scratch surface on every scaled copy and turns that into another, however little of it is on
// screen; here the cost follows the pixels drawn.
//
// An unturned stretch steps through the part as SDL's own linear stretch does (16.16 fixed
// point, 7-bit weights, edges clamped), so a stretched copy comes out as SDL makes it. A turn
// samples the part as SDL does: stretched (the pixels it reaches), then filtered again while
// turning, or moved whole for quarter turns. Which window pixels a turned part covers follows where
// the part truly lies (a pixel is covered when its centre falls inside), so parts that meet in the
// world meet on screen without a gap, wherever SDL's rounding puts their pixels.
#pragma once

#include <SDL.h>

#include "engine/display/display.h"

namespace engine {

// Where the window's pixels take their colour from: window point (X, Y) shows point
// toPart.apply(X, Y) of the part, in pixels of the part (its top left corner at (0, 0)), and is
// covered by the part when cover.apply(X, Y) lies inside it.
struct PartMapping {
    Affine toPart, cover;
    // An unturned stretch onto the whole-pixel rectangle `rect` of the window: sampled as SDL
    // samples it (toPart and cover unused).
    bool stretch = false;
    SDL_Rect rect{0, 0, 0, 0};
    // A turn sampled as SDL samples it: the part stretched as SDL stretches it to `rect`'s size,
    // and that turned with SDL's arithmetic, where toStretched takes window points into the
    // stretched part (toPart unused).
    bool sdlTurn = false;
    bool quarterTurn = false;  // by whole quarters: pixels are moved, not mixed
    Affine toStretched;
};

// Writes into `area` (window pixels) of `to` the part's samples (ARGB8888, `to` addressed from
// window pixel (toX, toY)); pixels whose centre falls outside the part get 0, fully transparent.
// `reach` widens the part by that many of its pixels for a turn (its edge pixels repeated), so
// neighbouring opaque parts overlap by a hair instead of leaving a pixel between them.
void resamplePart(const SDL_Surface& from, const SDL_Rect& part, const PartMapping& mapping,
                  Uint32* to, int toPitch, int toX, int toY, const SDL_Rect& area,
                  double reach = 0);

}  // namespace engine
