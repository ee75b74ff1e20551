/*
 * Fits the content area into a window and converts points both ways, then uses that fit to move
 * objects to the window's real edges. fit() makes the scale and offsets that the other Letterbox
 * methods read; pinToEdge() measures an object with contentBounds() and turns the shift it needs
 * into the parent's coordinates.
 */
#include "engine/display/letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(double windowW, double windowH, double contentW, double contentH) {
    Letterbox box;
    box.windowWidth = std::max(1.0, windowW);
    box.windowHeight = std::max(1.0, windowH);
    box.contentWidth = std::max(1.0, contentW);
    box.contentHeight = std::max(1.0, contentH);
    // The tighter axis decides: 1280x720 around 480x320 gives min(2.667, 2.25) = 2.25, so the
    // content is 1080 wide, offsetX is 100 and offsetY is 0.
    box.scale = std::min(box.windowWidth / box.contentWidth, box.windowHeight / box.contentHeight);
    box.offsetX = (box.windowWidth - box.contentWidth * box.scale) / 2;
    box.offsetY = (box.windowHeight - box.contentHeight * box.scale) / 2;
    return box;
}

std::array<double, 2> Letterbox::windowToContent(double wx, double wy) const {
    return {(wx - offsetX) / scale, (wy - offsetY) / scale};
}

std::array<double, 2> Letterbox::contentToWindow(double cx, double cy) const {
    return {cx * scale + offsetX, cy * scale + offsetY};
}

Bounds Letterbox::screenBounds() const {
    return {screenOriginX(), screenOriginY(), screenOriginX() + screenWidth(),
            screenOriginY() + screenHeight()};
}

Bounds contentBounds(const DisplayObject& object) {
    Bounds local = object.localBounds();
    Affine m = object.contentTransform();
    Bounds out;
    bool first = true;
    // Any corner can be the outermost after a rotation, so all four are tried. The first one seeds
    // the box; starting from zeros would stretch it to the origin.
    for (auto [px, py] : {m.apply(local.xMin, local.yMin), m.apply(local.xMax, local.yMin),
                          m.apply(local.xMin, local.yMax), m.apply(local.xMax, local.yMax)}) {
        if (first) {
            out = {px, py, px, py};
            first = false;
        }
        out.xMin = std::min(out.xMin, px);
        out.yMin = std::min(out.yMin, py);
        out.xMax = std::max(out.xMax, px);
        out.yMax = std::max(out.yMax, py);
    }
    return out;
}

void pinToEdge(DisplayObject& object, const Letterbox& box, Edge edge, double margin) {
    Bounds drawn = contentBounds(object);
    Bounds screen = box.screenBounds();
    double dx = 0, dy = 0;
    switch (edge) {
        case Edge::Left:
            dx = screen.xMin + margin - drawn.xMin;
            break;
        case Edge::Right:
            dx = screen.xMax - margin - drawn.xMax;
            break;
        case Edge::Top:
            dy = screen.yMin + margin - drawn.yMin;
            break;
        case Edge::Bottom:
            dy = screen.yMax - margin - drawn.yMax;
            break;
    }
    // The shift is in content coordinates; the object's x and y are in its parent's.
    Affine parentToContent;
    if (Group* parent = object.parent()) parentToContent = parent->contentTransform();
    auto inverse = parentToContent.inverse();
    if (!inverse) return;
    // Only the linear part applies, since this is a shift and not a point: under a parent scaled
    // by 2, dx = 10 becomes lx = 5.
    double lx = inverse->a * dx + inverse->c * dy;
    double ly = inverse->b * dx + inverse->d * dy;
    if (!std::isfinite(lx) || !std::isfinite(ly)) return;
    object.x += lx;
    object.y += ly;
}

}  // namespace engine
