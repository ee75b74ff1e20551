// Letterbox scaling: the content area (480x320 points) scaled uniformly to fit a window of any
// size and centred in it. The window's leftover strips are black unless something is drawn there:
// objects may lie outside the content area and still be seen, which is what edge pinning uses.
//
// The window size may be given in pixels (for drawing) or in window units (for mouse input); the
// maths is the same.
#pragma once

#include <array>

#include "engine/display/display.h"

namespace engine {

struct Letterbox {
    double scale = 1;                 // window units per content point
    double offsetX = 0, offsetY = 0;  // window units from the window's corner to content (0, 0)
    double windowWidth = 480, windowHeight = 320;    // window units
    double contentWidth = 480, contentHeight = 320;  // content points

    // The fit of `contentW` x `contentH` into a window. Sizes below 1 count as 1 (a minimised
    // window), so the scale is never 0.
    static Letterbox fit(double windowW, double windowH, double contentW = 480,
                         double contentH = 320);

    std::array<double, 2> windowToContent(double wx, double wy) const;
    std::array<double, 2> contentToWindow(double cx, double cy) const;

    // The whole window in content coordinates. The origin is negative on the side where the
    // window has bars: a window wider than 3:2 has screenOriginX() < 0.
    double screenOriginX() const { return -offsetX / scale; }
    double screenOriginY() const { return -offsetY / scale; }
    double screenWidth() const { return windowWidth / scale; }    // content points
    double screenHeight() const { return windowHeight / scale; }  // content points
    Bounds screenBounds() const;

    // Content -> window as an affine map.
    Affine toWindow() const { return {scale, 0, 0, scale, offsetX, offsetY}; }
};

enum class Edge { Left, Right, Top, Bottom };

// Moves `object` (along one axis only) so that its drawn bounds lie `margin` content points
// inside the given edge of the window (not of the content area). Works in whatever group the
// object is in; an object with empty or singular bounds is left where it is.
void pinToEdge(DisplayObject& object, const Letterbox& box, Edge edge, double margin = 0);

// The drawn bounds of `object` in content coordinates: the box around its transformed corners.
Bounds contentBounds(const DisplayObject& object);

}  // namespace engine
