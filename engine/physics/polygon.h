// The rules a polygon fixture must obey before the physics world will take it.
//
// Box2D holds at most 8 vertices a polygon and builds the convex hull of what it is given, so a
// concave or self-crossing outline would silently become a different shape there. The check here
// turns every such fault into a reason text, so that the caller can report it and skip the piece.
// Shared with the content checker, which tests every outline piece against the same rules.
#pragma once

#include <span>
#include <string>

namespace engine {

// Most vertices one polygon fixture may have.
inline constexpr int kMaxPolygonVertices = 8;
// Closest two vertices of one polygon may lie, in content points. Closer vertices would be merged
// by the physics engine.
inline constexpr double kMinVertexSpacing = 0.2;
// Smallest area of a polygon, in square content points.
inline constexpr double kMinPolygonArea = 0.05;

struct PolygonCheck {
    // Empty when the polygon can be used; else a short reason, e.g. "not convex".
    std::string fault;
    // Half the sum of x(i)*y(i+1) - x(i+1)*y(i) over the closed ring, in square content points.
    // With y growing downward, positive means the vertices run clockwise on screen.
    double signedArea = 0;
    bool ok() const { return fault.empty(); }
};

// Checks a flat list x1, y1, x2, y2, ... (content points): 3 to 8 vertices, finite numbers,
// strictly convex (every turn the same way, no three consecutive vertices on one line), a simple
// ring (it winds around once), no two vertices closer than kMinVertexSpacing, and an area of at
// least kMinPolygonArea. Either winding is accepted.
PolygonCheck checkPolygon(std::span<const double> shape);

}  // namespace engine
