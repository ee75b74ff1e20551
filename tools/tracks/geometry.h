// Plane geometry of the track tools: points, convex polygons and regions.
//
// Convex pieces are plain vertex lists. Regions (the road, the corridor between the walls, the
// union of a module's pieces) are sets of polygons with holes held in Clipper's fixed-point
// form, so that unions, differences and offsets are exact up to kRegionUnit and never miss a
// gap the way sampled tests could. All coordinates are content points, y growing downward;
// "clockwise" always means clockwise as seen on screen.
#pragma once

#include <clipper.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tracktools {

struct Vec2 {
    double x = 0, y = 0;

    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(double k) const { return {x * k, y * k}; }
    Vec2 operator/(double k) const { return {x / k, y / k}; }
    bool operator==(const Vec2&) const = default;
    double length() const { return std::hypot(x, y); }
    Vec2 unit() const {
        const double l = length();
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // The direction a quarter turn to the left of this one, as a driver facing it sees it.
    Vec2 left() const { return {y, -x}; }
};

inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// Positive when b turns clockwise (on screen) from a.
inline double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline double distance(Vec2 a, Vec2 b) {
    return (a - b).length();
}
// The direction of `degrees`, measured clockwise on screen from +x.
inline Vec2 direction(double degrees) {
    const double r = degrees * M_PI / 180.0;
    return {std::cos(r), std::sin(r)};
}
// Turns `p` clockwise on screen by `degrees` about the origin.
inline Vec2 rotated(Vec2 p, double degrees) {
    const Vec2 c = direction(degrees);
    return {p.x * c.x - p.y * c.y, p.x * c.y + p.y * c.x};
}

using Ring = std::vector<Vec2>;  // a closed polygon; the last vertex joins the first

// Half the sum of x(i) y(i+1) - x(i+1) y(i): positive when the ring runs clockwise on screen.
double signedArea(const Ring& ring);
// The convex hull of the points, clockwise on screen, without collinear vertices.
Ring convexHull(std::vector<Vec2> points);
// Shortest distance from `p` to the segment a-b.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b);
// True when `p` lies inside the convex ring or on its boundary (either winding).
bool convexContains(const Ring& convex, Vec2 p, double tolerance = 1e-9);
// Smallest width of a convex ring: the least extent over the directions of its edge normals.
double convexMinWidth(const Ring& convex);
// Lowers the vertex count of a convex ring to at most `maxVertices` by pushing edges outward:
// an edge goes when its two neighbours, extended, meet beyond it. The ring only grows, and no
// edge moves out by more than `maxBulge`. False (ring unchanged) when that is not possible.
bool reduceConvex(Ring& convex, int maxVertices, double maxBulge);
// Removes vertices whose turn is below `minTurn` (radians), so the ring is strictly convex.
void dropFlatVertices(Ring& convex, double minTurn = 1e-4);
// The ring with every coordinate rounded to a multiple of `step`.
Ring snapped(const Ring& ring, double step);
// Flat list x1, y1, x2, y2 ... of a ring and back.
std::vector<double> flatten(const Ring& ring, Vec2 offset = {});
Ring unflatten(const std::vector<double>& flat, Vec2 offset = {});
// A rectangle x0..x1, y0..y1, clockwise on screen.
Ring box(double x0, double y0, double x1, double y1);
// The part of a convex ring inside the box x0..x1, y0..y1 (still convex; empty when none).
Ring clipToBox(const Ring& convex, double x0, double y0, double x1, double y1);

// Splits a simple polygon (either winding) into convex pieces of at most `maxVertices`,
// clockwise on screen: ear clipping, then neighbours merged while they stay convex.
std::vector<Ring> convexPartition(const Ring& polygon, int maxVertices);

// Fixed point of the regions: one region unit is 1/kRegionScale content points.
inline constexpr double kRegionScale = 1000.0;

// A set of polygons with holes (Clipper paths, non-zero fill of its own output).
class Region {
  public:
    Region() = default;
    explicit Region(ClipperLib::Paths paths) : paths_(std::move(paths)) {}

    static Region of(const Ring& ring);
    // The union of many rings, each filled by the non-zero rule (a ring that folds over itself
    // fills both of its lobes).
    static Region unionOf(const std::vector<Ring>& rings);

    const ClipperLib::Paths& paths() const { return paths_; }
    bool empty() const { return paths_.empty(); }

    Region operator|(const Region& o) const;
    Region operator&(const Region& o) const;
    Region operator-(const Region& o) const;
    // Grows (positive) or shrinks (negative) every boundary by `delta` points, round joins.
    Region offset(double delta) const;

    double area() const;          // square points
    bool contains(Vec2 p) const;  // inside or on the boundary
    // The region's boundaries (outer rings and holes alike), in points.
    std::vector<Ring> rings() const;
    // The separate pieces of the region, each an outer ring with its holes.
    std::vector<Region> components() const;
    // The part of this region within `box` (for quick local queries).
    Region clippedTo(double x0, double y0, double x1, double y1) const;
    void bounds(double& x0, double& y0, double& x1, double& y1) const;

  private:
    ClipperLib::Paths paths_;
};

ClipperLib::IntPoint toFixed(Vec2 p);
Vec2 fromFixed(const ClipperLib::IntPoint& p);
ClipperLib::Path toFixed(const Ring& ring);

// A region cut into square cells, so that questions about a small polygon only look at the few
// cells it touches.
class RegionIndex {
  public:
    RegionIndex(const Region& region, double cellSize = 100);
    // The part of the region that can meet the box (a superset of region & box).
    Region near(double x0, double y0, double x1, double y1) const;
    // Area of ring & region.
    double overlapArea(const Ring& ring) const;
    bool contains(Vec2 p) const;

  private:
    double cell_;
    int x0_, y0_, columns_, rows_;
    std::vector<Region> cells_;
};

// Simplifies a boundary ring of a region that lies on the ring's right (the way Clipper
// orients outer rings and holes alike, seen on screen), never cutting into the region: a vertex
// where the ring turns away from the region may go (the chord passes outside), and an edge
// between two vertices where it turns towards the region may go when its neighbours, extended,
// meet outside. Nothing moves by more than `tolerance`.
Ring simplifyOutside(const Ring& ring, double tolerance);

}  // namespace tracktools
