/*
 * Supplies the plane geometry for the track tools: plain rings of points for convex work, and
 * regions with holes for set operations. Rings are tested, reduced, clipped and simplified in
 * doubles, and many routines first turn a ring clockwise on screen, where signed area and convex
 * turns are positive. A region holds Clipper paths in integers scaled by kRegionScale; rings are
 * rounded on the way in, combined under the non-zero rule, and divided back on the way out.
 * RegionIndex cuts one region into grid cells once, so that later overlap and point queries handle
 * only nearby outline.
 */
#include "tools/tracks/geometry.h"

#include <algorithm>
#include <limits>

namespace tracktools {

using ClipperLib::Clipper;
using ClipperLib::ClipperOffset;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Shoelace sum. With y growing downward a ring that runs clockwise on screen is positive: (0,0),
// (1,0), (1,1), (0,1) sums to 2 and gives 1. Other routines here use the sign to learn or fix the
// winding.
double signedArea(const Ring& ring) {
    double sum = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Vec2& a = ring[i];
        const Vec2& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// Monotone chain: after sorting by x, then y, one sweep builds one side of the hull and a sweep
// back builds the other. Fewer than three distinct points come back as they are, sorted, so a
// caller may get a ring without area.
Ring convexHull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Only exactly equal points are merged; the sort has put them side by side, as std::unique
    // needs.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    Ring hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 1] - hull[k - 2], pts[i] - hull[k - 2]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The bound t keeps the way back from popping points of the finished first chain. In both
    // sweeps a cross of zero pops too, so points in the middle of a straight side are left out.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 1] - hull[k - 2], pts[i - 1] - hull[k - 2]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The second sweep ends on the starting point again, so the last entry is a duplicate.
    hull.resize(k - 1);
    if (signedArea(hull) < 0) std::reverse(hull.begin(), hull.end());
    return hull;
}

// Projects p on the line and clamps to the ends. For a (0,0), b (10,0) and p (13,4), t is 1.3,
// clamped to 1, and the distance to (10,0) is 5. A segment of no length uses t = 0, which is the
// distance to a.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = dot(ab, ab);
    double t = len2 > 0 ? dot(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, a + ab * t);
}

// Accepts either winding, since sign turns the inner side of each edge positive. Dividing by the
// edge length makes the test a distance: a positive tolerance admits points that far outside an
// edge's line, a negative one demands a margin inside.
bool convexContains(const Ring& convex, Vec2 p, double tolerance) {
    const double sign = signedArea(convex) >= 0 ? 1 : -1;
    for (std::size_t i = 0, n = convex.size(); i < n; ++i) {
        const Vec2 a = convex[i], b = convex[(i + 1) % n];
        const Vec2 e = b - a;
        const double len = e.length();
        if (len == 0) continue;
        if (sign * cross(e, p - a) / len < -tolerance) return false;
    }
    return true;
}

// The narrowest strip around a convex ring lies flush with one of its edges, so it is enough to
// measure the extent across each edge. A box of 10 by 4 gives 4; an empty ring gives infinity.
double convexMinWidth(const Ring& convex) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, n = convex.size(); i < n; ++i) {
        const Vec2 e = (convex[(i + 1) % n] - convex[i]).unit();
        const Vec2 normal = e.left();
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Vec2& v : convex) {
            const double d = dot(v - convex[i], normal);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        best = std::min(best, hi - lo);
    }
    return best;
}

// Lowers the vertex count by removing edges and extending their neighbours until they meet, so the
// ring only grows and still covers the old one. On failure the caller's ring is untouched; on
// success it is clockwise on screen even if nothing was removed.
bool reduceConvex(Ring& convex, int maxVertices, double maxBulge) {
    Ring ring = convex;
    if (signedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
    while (static_cast<int>(ring.size()) > maxVertices) {
        const std::size_t n = ring.size();
        if (n < 4) return false;
        // Stays infinite when no edge can be removed, which then fails the maxBulge test below.
        double bestBulge = std::numeric_limits<double>::infinity();
        std::size_t bestEdge = 0;
        Vec2 bestPoint;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 prev = ring[(i + n - 1) % n], a = ring[i], b = ring[(i + 1) % n],
                       next = ring[(i + 2) % n];
            const Vec2 d1 = a - prev, d2 = b - next;
            // Zero means the two neighbouring edges are parallel and never meet.
            const double denom = cross(d1, d2);
            if (std::abs(denom) < 1e-12) continue;
            // a + s d1 = b + t d2
            const double s = cross(b - a, d2) / denom;
            const double t = cross(b - a, d1) / denom;
            // Both neighbours must be extended forward past the edge; otherwise they meet on the
            // other side and the new corner would not enclose the ring.
            if (s <= 0 || t <= 0) continue;
            const Vec2 x = a + d1 * s;
            const Vec2 e = b - a;
            // Height of the new corner above the removed edge. With prev (0,0), a (8,0), b (10,2)
            // and next (10,10), s and t are 0.25, the corner is (10,0) and the bulge about 1.41.
            // The limit holds for each removal, not for their sum.
            const double bulge = std::abs(cross(e, x - a)) / e.length();
            if (bulge < bestBulge) {
                bestBulge = bulge;
                bestEdge = i;
                bestPoint = x;
            }
        }
        if (bestBulge > maxBulge) return false;
        // The new corner takes the place of a and b is erased, so each round costs one vertex.
        ring[bestEdge] = bestPoint;
        ring.erase(ring.begin() + static_cast<long>((bestEdge + 1) % n));
    }
    convex = ring;
    return true;
}

// Removes one vertex at a time and starts again, because each removal changes the turn at both
// neighbours. It stops at three vertices, even if one of those is still flat.
void dropFlatVertices(Ring& convex, double minTurn) {
    bool changed = true;
    while (changed && convex.size() > 3) {
        changed = false;
        const double sign = signedArea(convex) >= 0 ? 1 : -1;
        for (std::size_t i = 0, n = convex.size(); i < n; ++i) {
            const Vec2 a = convex[(i + n - 1) % n], b = convex[i], c = convex[(i + 1) % n];
            const Vec2 u = (b - a).unit(), v = (c - b).unit();
            // The sine of the angle between the unit edges, positive for a turn in the ring's own
            // winding, so minTurn does not depend on edge lengths.
            const double turn = sign * cross(u, v);
            if (turn < minTurn || (b - a).length() < 1e-9) {
                convex.erase(convex.begin() + static_cast<long>(i));
                changed = true;
                break;
            }
        }
    }
}

// Rounds each coordinate to a multiple of step, which must not be zero: with step 0.5, 1.3 becomes
// 1.5. Vertices that land on the same grid point are both kept.
Ring snapped(const Ring& ring, double step) {
    Ring out;
    out.reserve(ring.size());
    for (const Vec2& p : ring)
        out.push_back({std::round(p.x / step) * step, std::round(p.y / step) * step});
    return out;
}

std::vector<double> flatten(const Ring& ring, Vec2 offset) {
    std::vector<double> flat;
    flat.reserve(ring.size() * 2);
    for (const Vec2& p : ring) {
        flat.push_back(p.x + offset.x);
        flat.push_back(p.y + offset.y);
    }
    return flat;
}

// Undoes flatten when given the negated offset. An odd value at the end has no partner and is
// ignored.
Ring unflatten(const std::vector<double>& flat, Vec2 offset) {
    Ring ring;
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
        ring.push_back({flat[i] + offset.x, flat[i + 1] + offset.y});
    return ring;
}

// Clockwise on screen, and so of positive area, as long as x0 < x1 and y0 < y1.
Ring box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

namespace {

// Keeps the part of the ring where dot(p, normal) <= limit.
Ring clipHalfPlane(const Ring& ring, Vec2 normal, double limit) {
    Ring out;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        const double da = dot(a, normal) - limit, db = dot(b, normal) - limit;
        if (da <= 0) out.push_back(a);
        // Only edges with ends strictly on opposite sides add a crossing; an end on the line was
        // already kept as a vertex and would appear twice. From (0,0) to (10,0) with normal (1,0)
        // and limit 4, da is -4 and db is 6, so the cut is 0.4 of the way, at (4,0).
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

}  // namespace

// Cuts with the four sides in turn. The lower bounds are written with negated normals, as x >= x0
// is the same as -x <= -x0. A ring left without three vertices is returned empty, so callers can
// test for that alone.
Ring clipToBox(const Ring& convex, double x0, double y0, double x1, double y1) {
    Ring r = clipHalfPlane(convex, {1, 0}, x1);
    r = clipHalfPlane(r, {-1, 0}, -x0);
    r = clipHalfPlane(r, {0, 1}, y1);
    r = clipHalfPlane(r, {0, -1}, -y0);
    dropFlatVertices(r);
    if (r.size() < 3) r.clear();
    return r;
}

namespace {

// Expects a, b, c clockwise on screen; points on an edge or corner count as inside.
bool pointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const double d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Also false for a ring wound the other way, since each turn must be positive by more than the
// rounding margin.
bool strictlyConvex(const Ring& r) {
    for (std::size_t i = 0, n = r.size(); i < n; ++i)
        if (cross(r[i] - r[(i + n - 1) % n], r[(i + 1) % n] - r[i]) <= 1e-9) return false;
    return true;
}

// Joins two clockwise convex rings along a shared edge (a->b in `first`, b->a in `second`).
Ring joinAlong(const Ring& first, const Ring& second, std::size_t i, std::size_t j) {
    Ring out;
    const std::size_t n = first.size(), m = second.size();
    for (std::size_t k = 0; k < n; ++k) out.push_back(first[(i + 1 + k) % n]);  // b ... a
    // second runs b->a at j: j is b, j+1 is a; walk from a+1 round to b-1.
    for (std::size_t k = 2; k < m; ++k) out.push_back(second[(j + k) % m]);
    return out;
}

}  // namespace

// Cuts triangles off a copy, then merges them greedily, so the number of pieces depends on the
// vertex order and need not be the smallest possible. With maxVertices 4 a square comes back
// whole; with 3 it stays two triangles.
std::vector<Ring> convexPartition(const Ring& polygon, int maxVertices) {
    Ring poly = polygon;
    if (signedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
    dropFlatVertices(poly, 0);
    std::vector<Ring> pieces;
    // Ear clipping: clockwise on screen, an ear turns clockwise (cross > 0).
    std::vector<Vec2> v = poly;
    int guard = 0;
    while (v.size() > 3 && guard < 100000) {
        ++guard;
        bool clipped = false;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = v[(i + n - 1) % n], b = v[i], c = v[(i + 1) % n];
            // Straight corners are passed over here, so no triangle without area is cut off.
            if (cross(b - a, c - b) <= 1e-12) continue;
            bool empty = true;
            for (std::size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + n - 1) % n || k == (i + 1) % n) continue;
                // A vertex merely touching the triangle's edge also blocks the ear, because the
                // test includes the border.
                if (pointInTriangle(v[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            pieces.push_back({a, b, c});
            v.erase(v.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple; give up on the rest
    }
    if (v.size() == 3) pieces.push_back(v);
    // Merge neighbours sharing an edge while the result stays strictly convex and small.
    bool merged = true;
    // Each merge shortens the list and shifts the indices, so the search starts again from the
    // first pair.
    while (merged) {
        merged = false;
        for (std::size_t p = 0; p < pieces.size() && !merged; ++p)
            for (std::size_t q = p + 1; q < pieces.size() && !merged; ++q) {
                const Ring& A = pieces[p];
                const Ring& B = pieces[q];
                for (std::size_t i = 0; i < A.size() && !merged; ++i)
                    for (std::size_t j = 0; j < B.size() && !merged; ++j) {
                        // Exact comparison works because the triangles hold unaltered copies of
                        // the same vertices. Both rings run clockwise, so the shared edge appears
                        // in opposite directions.
                        if (!(A[i] == B[(j + 1) % B.size()] && A[(i + 1) % A.size()] == B[j]))
                            continue;
                        Ring joined = joinAlong(A, B, i, j);
                        // The limit applies to the raw join, before any flat vertex is dropped.
                        if (static_cast<int>(joined.size()) > maxVertices) continue;
                        Ring test = joined;
                        if (!strictlyConvex(test)) {
                            dropFlatVertices(test, 1e-9);
                            if (!strictlyConvex(test) ||
                                static_cast<int>(test.size()) > maxVertices)
                                continue;
                        }
                        pieces[p] = test;
                        pieces.erase(pieces.begin() + static_cast<long>(q));
                        merged = true;
                    }
            }
    }
    return pieces;
}

// Rounds to the nearest step of 1/kRegionScale, so points closer together than that can become
// one.
IntPoint toFixed(Vec2 p) {
    return IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x * kRegionScale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.y * kRegionScale)));
}

Vec2 fromFixed(const IntPoint& p) {
    return {static_cast<double>(p.X) / kRegionScale, static_cast<double>(p.Y) / kRegionScale};
}

Path toFixed(const Ring& ring) {
    Path path;
    path.reserve(ring.size());
    for (const Vec2& p : ring) path.push_back(toFixed(p));
    return path;
}

Region Region::of(const Ring& ring) {
    return unionOf({ring});
}

// Rings with fewer than three points are skipped. Winding counts where rings overlap: under the
// non-zero rule two rings of opposite direction add up to zero there and leave a hole, so
// overlapping rings should run the same way.
Region Region::unionOf(const std::vector<Ring>& rings) {
    Paths in;
    in.reserve(rings.size());
    for (const Ring& r : rings)
        if (r.size() >= 3) in.push_back(toFixed(r));
    Clipper c;
    c.AddPaths(in, ClipperLib::ptSubject, true);
    Paths out;
    c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return Region(std::move(out));
}

namespace {

Paths combine(const Paths& a, const Paths& b, ClipperLib::ClipType type) {
    Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    Paths out;
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

}  // namespace

Region Region::operator|(const Region& o) const {
    return Region(combine(paths_, o.paths_, ClipperLib::ctUnion));
}
Region Region::operator&(const Region& o) const {
    return Region(combine(paths_, o.paths_, ClipperLib::ctIntersection));
}
Region Region::operator-(const Region& o) const {
    return Region(combine(paths_, o.paths_, ClipperLib::ctDifference));
}

// Grows the region for a positive delta and shrinks it for a negative one, with rounded corners.
// Delta is in world units; ArcTolerance is scaled as well, so arcs stay within 0.05 world units of
// a true circle.
Region Region::offset(double delta) const {
    ClipperOffset off;
    off.ArcTolerance = 0.05 * kRegionScale;
    off.AddPaths(paths_, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths out;
    off.Execute(out, delta * kRegionScale);
    // Clean up the result into the usual outer/hole form.
    Clipper c;
    c.AddPaths(out, ClipperLib::ptSubject, true);
    Paths clean;
    c.Execute(ClipperLib::ctUnion, clean, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return Region(std::move(clean));
}

double Region::area() const {
    double a = 0;
    // Clipper gives holes the opposite direction to outer paths, so their signed areas subtract.
    // The divisor is the square of the scale because both axes are scaled.
    for (const Path& p : paths_) a += ClipperLib::Area(p);
    return a / (kRegionScale * kRegionScale);
}

// Counts the paths around the point: one is inside, two means inside a hole, three on an island
// within that hole. A point on any path, a hole's edge included, counts as contained.
bool Region::contains(Vec2 p) const {
    const IntPoint q = toFixed(p);
    int inside = 0;
    for (const Path& path : paths_) {
        const int r = ClipperLib::PointInPolygon(q, path);
        if (r == -1) return true;
        inside += r;
    }
    return inside % 2 == 1;
}

std::vector<Ring> Region::rings() const {
    std::vector<Ring> out;
    for (const Path& path : paths_) {
        Ring r;
        r.reserve(path.size());
        for (const IntPoint& p : path) r.push_back(fromFixed(p));
        out.push_back(std::move(r));
    }
    return out;
}

// Splits the region into connected parts, each an outer path with its own holes. The tree walk
// also reaches islands inside holes, which become parts of their own.
std::vector<Region> Region::components() const {
    Clipper c;
    c.AddPaths(paths_, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<Region> out;
    for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        if (node->IsHole()) continue;
        Paths paths{node->Contour};
        // The direct children of an outer node are its holes; anything deeper belongs to another
        // part.
        for (ClipperLib::PolyNode* child : node->Childs) paths.push_back(child->Contour);
        out.emplace_back(std::move(paths));
    }
    return out;
}

Region Region::clippedTo(double x0, double y0, double x1, double y1) const {
    return *this & Region::of(box(x0, y0, x1, y1));
}

// An empty region leaves the box inside out, from plus to minus infinity, so check empty() before
// using the values.
void Region::bounds(double& x0, double& y0, double& x1, double& y1) const {
    x0 = y0 = std::numeric_limits<double>::infinity();
    x1 = y1 = -x0;
    for (const Path& path : paths_)
        for (const IntPoint& ip : path) {
            const Vec2 p = fromFixed(ip);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
}

RegionIndex::RegionIndex(const Region& region, double cellSize) : cell_(cellSize) {
    double bx0, by0, bx1, by1;
    region.bounds(bx0, by0, bx1, by1);
    // Infinite bounds must not reach the conversions to int below; an empty region gets a single
    // empty cell instead.
    if (region.empty()) bx0 = by0 = bx1 = by1 = 0;
    // x0_ and y0_ are cell numbers, not coordinates. Floor, unlike a plain cast, keeps negative
    // positions in the right cell: x from -50 to 250 with cells of 100 gives numbers -1 to 2, four
    // columns.
    x0_ = static_cast<int>(std::floor(bx0 / cell_));
    y0_ = static_cast<int>(std::floor(by0 / cell_));
    columns_ = static_cast<int>(std::floor(bx1 / cell_)) - x0_ + 1;
    rows_ = static_cast<int>(std::floor(by1 / cell_)) - y0_ + 1;
    cells_.reserve(static_cast<std::size_t>(columns_ * rows_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            // Cells are stored row by row, the order that near and contains rely on for r *
            // columns_ + c.
            const double cx = (x0_ + c) * cell_, cy = (y0_ + r) * cell_;
            // A little overlap so that boundaries on a cell edge are seen from both cells.
            cells_.push_back(region.clippedTo(cx - 1, cy - 1, cx + cell_ + 1, cy + cell_ + 1));
        }
}

// Returns the region's parts in all cells the box touches, so the result can reach beyond the box
// and callers must clip it themselves. A box off the grid leaves an empty range and gives an empty
// region.
Region RegionIndex::near(double x0, double y0, double x1, double y1) const {
    const int c0 = std::max(0, static_cast<int>(std::floor(x0 / cell_)) - x0_);
    const int c1 = std::min(columns_ - 1, static_cast<int>(std::floor(x1 / cell_)) - x0_);
    const int r0 = std::max(0, static_cast<int>(std::floor(y0 / cell_)) - y0_);
    const int r1 = std::min(rows_ - 1, static_cast<int>(std::floor(y1 / cell_)) - y0_);
    Paths all;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const Paths& p = cells_[static_cast<std::size_t>(r * columns_ + c)].paths();
            all.insert(all.end(), p.begin(), p.end());
        }
    if (all.empty()) return {};
    // Parts from neighbouring cells overlap by the margin they were cut with; the union joins them
    // again.
    Clipper cl;
    cl.AddPaths(all, ClipperLib::ptSubject, true);
    Paths out;
    cl.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return Region(std::move(out));
}

// Area shared by the ring and the region. The ring's bounding box picks the cells, so only nearby
// outline goes through the costly intersection, and a ring far from the region returns 0 without
// one.
double RegionIndex::overlapArea(const Ring& ring) const {
    if (ring.size() < 3) return 0;
    double x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
    for (const Vec2& p : ring) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const Region local = near(x0, y0, x1, y1);
    if (local.empty()) return 0;
    return (local & Region::of(ring)).area();
}

// One cell is enough, as it holds all of the region around its points; outside the grid there is
// no region.
bool RegionIndex::contains(Vec2 p) const {
    const int c = static_cast<int>(std::floor(p.x / cell_)) - x0_;
    const int r = static_cast<int>(std::floor(p.y / cell_)) - y0_;
    if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return false;
    return cells_[static_cast<std::size_t>(r * columns_ + c)].contains(p);
}

// Expects the region on the right of the path, that is clockwise on screen. Each change moves the
// boundary away from the region and removes one vertex, so the passes come to an end; rings of
// four vertices or fewer are returned unchanged.
Ring simplifyOutside(const Ring& input, double tolerance) {
    // Each vertex keeps the original points between it and the next vertex, so that every
    // change can be held to the tolerance against the boundary as it was, not as it became.
    struct Vertex {
        Vec2 at;
        std::vector<Vec2> between;  // original points after `at`, before the next vertex
    };
    std::vector<Vertex> r;
    r.reserve(input.size());
    for (const Vec2& p : input) r.push_back({p, {}});
    // True when each given original point lies within tolerance of the proposed path. Checking all
    // the points absorbed so far stops small errors from adding up over many changes.
    const auto within = [&](const std::vector<const std::vector<Vec2>*>& spans,
                            const std::vector<Vec2>& originals, const Ring& path) {
        const auto near = [&](Vec2 p) {
            for (std::size_t k = 0; k + 1 < path.size(); ++k)
                if (segmentDistance(p, path[k], path[k + 1]) <= tolerance) return true;
            return false;
        };
        for (const Vec2& p : originals)
            if (!near(p)) return false;
        for (const auto* span : spans)
            for (const Vec2& p : *span)
                if (!near(p)) return false;
        return true;
    };
    bool changed = true;
    while (changed && r.size() > 4) {
        changed = false;
        for (std::size_t i = 0; i < r.size() && r.size() > 4;) {
            const std::size_t n = r.size();
            Vertex& prev = r[(i + n - 1) % n];
            Vertex& v = r[i];
            Vertex& next = r[(i + 1) % n];
            const double turn = cross(v.at - prev.at, next.at - v.at);
            // Turning left: the region (on the right) has a notch here; the chord lies outside.
            if (turn <= 0) {
                if (within({&prev.between, &v.between}, {v.at}, {prev.at, next.at})) {
                    // The removed vertex and its points pass to prev, in driving order along the
                    // boundary, so later checks still see them. The index stays, as the next
                    // vertex has moved into this place.
                    prev.between.push_back(v.at);
                    prev.between.insert(prev.between.end(), v.between.begin(), v.between.end());
                    r.erase(r.begin() + static_cast<long>(i));
                    changed = true;
                    continue;
                }
                ++i;
                continue;
            }
            // Turning right at v and at next: push the edge v-next outward.
            const Vertex& after = r[(i + 2) % n];
            if (cross(next.at - v.at, after.at - next.at) > 0) {
                const Vec2 d1 = v.at - prev.at, d2 = next.at - after.at;
                const double denom = cross(d1, d2);
                if (std::abs(denom) > 1e-12) {
                    const double s = cross(next.at - v.at, d2) / denom;
                    const double t = cross(next.at - v.at, d1) / denom;
                    // Both edges must meet ahead of v and behind next; otherwise the extended
                    // lines cross on the wrong side.
                    if (s > 0 && t > 0) {
                        // With prev (0,0), v (8,0), next (10,2) and after (10,10), x is (10,0),
                        // about 1.41 from the old edge: accepted at a tolerance of 1.5, refused at
                        // 1.
                        const Vec2 x = v.at + d1 * s;
                        // The new corner may stand off the old edge by the tolerance at most.
                        if (segmentDistance(x, v.at, next.at) <= tolerance &&
                            within({&prev.between, &v.between, &next.between}, {v.at, next.at},
                                   {prev.at, x, after.at})) {
                            std::vector<Vec2> merged = prev.between;
                            merged.push_back(v.at);
                            merged.insert(merged.end(), v.between.begin(), v.between.end());
                            merged.push_back(next.at);
                            // Points before x stay with prev, the rest go to x.
                            Vertex joined{x, {}};
                            std::vector<Vec2> before;
                            const Vec2 cut = x;
                            for (const Vec2& p : merged) {
                                if (dot(p - cut, d1) < 0)
                                    before.push_back(p);
                                else
                                    joined.between.push_back(p);
                            }
                            joined.between.insert(joined.between.end(), next.between.begin(),
                                                  next.between.end());
                            // prev refers into r, so it is updated before the erase moves the
                            // elements.
                            prev.between = before;
                            // If v is the last vertex, next is at index 0; erasing it shifts the
                            // joined corner down by one, i equals the new size, and this pass
                            // ends.
                            const std::size_t nextIndex = (i + 1) % n;
                            r[i] = joined;
                            r.erase(r.begin() + static_cast<long>(nextIndex));
                            changed = true;
                            continue;
                        }
                    }
                }
            }
            ++i;
        }
    }
    Ring out;
    for (const Vertex& v : r) out.push_back(v.at);
    return out;
}

}  // namespace tracktools
