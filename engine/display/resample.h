// The software renderer's own stretch and turn: bilinear samples of an image part for the window
// pixels it covers, and only those. SDL's software renderer stretches the whole part into a
// scratch surface on every scaled copy and turns that into another, however little of it is on
// screen; here the cost follows the pixels drawn.
//
// An unturned stretch steps through the part as SDL's own linear stretch does (16.16 fixed
// point, 7-bit weights, edges clamped), so a stretched copy comes out as SDL makes it. A turn
// samples the part as SDL does: stretched (the pixels it reaches), then filtered again while
// turning, or moved whole for quarter turns. The window pixels a part covers are those whose
// centre falls inside it, where it lies (an opaque turned image, a tile while the camera shakes)
// or where SDL's rounding puts it (anything else, so that a copy the world only slides keeps its
// samples), with opaque parts reaching a little past their edges: parts that meet in the world
// meet on screen without a gap, where SDL's own rounding leaves some.
#pragma once

#include <SDL.h>

#include "engine/display/display.h"

namespace engine {

// Where the window's pixels take their colour from: window point (X, Y), taken from `origin`
// (x = X - origin.x, ...), shows point toPart.apply(x, y) of the part, in pixels of the part (its
// top left corner at (0, 0)), and is covered by the part when cover.apply(x, y) lies inside it.
// Counted from an origin, a mapping that only moves by whole pixels stays the same.
struct PartMapping {
    SDL_Point origin{0, 0};
    Affine toPart, cover;
    // How far past the part's edges it covers, in its pixels (its edge pixels repeated): opaque
    // parts reach out so that neighbours overlap rather than leave pixels between them.
    double reach = 0;
    // An unturned stretch onto the whole-pixel rectangle `rect` of the window (SDL's cut of it):
    // sampled as SDL samples it (toPart and cover unused; the area drawn may reach one pixel
    // past `rect`, to where the next image begins).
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
// window pixel (toX, toY)); pixels the part does not cover get 0, fully transparent.
void resamplePart(const SDL_Surface& from, const SDL_Rect& part, const PartMapping& mapping,
                  Uint32* to, int toPitch, int toX, int toY, const SDL_Rect& area);

}  // namespace engine
