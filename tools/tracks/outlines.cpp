#include "tools/tracks/outlines.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/physics/polygon.h"
#include "tracks/track_facts.h"

namespace tracktools {

namespace {

constexpr double kSnap = 0.5;             // output coordinates are whole or half points
constexpr double kSurfaceBulge = 6;       // how far a surface piece may be pushed outward
constexpr double kSurfaceSlack = 9;       // ... and stray beyond its margin in all
constexpr double kMaxSurfaceChunk = 420;  // longest stretch of road one surface piece covers
constexpr double kWallRingTolerance = 0.75;
constexpr double kCheckpointOvershoot = 8;  // how far a checkpoint reaches into each wall

const Vec2 kOrigin{tracks::kOutlineCentre.x, tracks::kOutlineCentre.y};
// The background square in world points.
constexpr double kWorldX0 = -50, kWorldY0 = 0, kWorldX1 = 1950, kWorldY1 = 2000;

// Snaps a piece to the output grid and keeps it a strictly convex, clockwise polygon of 3 to 8
// vertices. False when nothing usable is left.
bool finishPiece(Ring& r, double minArea) {
    if (r.size() < 3) return false;
    if (signedArea(r) < 0) std::reverse(r.begin(), r.end());
    r = snapped(r, kSnap);
    r.erase(std::unique(r.begin(), r.end()), r.end());
    while (r.size() > 1 && r.front() == r.back()) r.pop_back();
    dropFlatVertices(r, 0.003);
    if (r.size() < 3 || r.size() > 8 || signedArea(r) < minArea) return false;
    return engine::checkPolygon(flatten(r)).ok();
}

// --- surface ---

class SurfaceBuilder {
  public:
    explicit SurfaceBuilder(const TrackLayout& lay)
        : lay_(lay),
          samples_(lay.line.samples()),
          allowed_(lay.road.offset(kSurfaceMargin + kSurfaceSlack), 100),
          pit_(Region::unionOf(lay.pit), 100) {
        for (const Sample& s : samples_) {
            lefts_.push_back(s.leftEdge(kSurfaceMargin));
            rights_.push_back(s.rightEdge(kSurfaceMargin));
        }
        // No piece may end on the grid: each car's front strip must lie inside one piece.
        const double length = lay.line.length();
        const double gridFront = tracks::kOnlineStartSide2.x - 18 - 20;  // x 1352
        const double gridRear = tracks::gridSlot(8).x + 18 + 12;         // x 1700
        const double sFront = lay.line.nearestS({gridFront, tracks::kStartFinishCentre.y});
        const double sRear = lay.line.nearestS({gridRear, tracks::kStartFinishCentre.y});
        noCutFrom_ = sRear;
        noCutTo_ = sFront < sRear ? sFront + length : sFront;
    }

    std::vector<Ring> build(std::vector<std::string>& notes) {
        std::vector<Ring> pieces;
        const int n = static_cast<int>(samples_.size());
        const double step = lay_.line.length() / n;
        const int maxChunk = static_cast<int>(kMaxSurfaceChunk / step);
        int a = 0;
        while (a < n) {
            const int hi = std::min(a + maxChunk, n);
            int b = -1;
            Ring piece;
            if (!forbidden(hi) && chunk(a, hi, piece)) {
                b = hi;
            } else {
                int lo = a + 1, top = hi;
                // Largest valid end; the chunk's validity falls off as it grows.
                while (lo < top) {
                    const int mid = (lo + top + 1) / 2;
                    Ring p;
                    if (chunk(a, mid, p))
                        lo = mid;
                    else
                        top = mid - 1;
                }
                b = lo;
                while (b > a + 1 && forbidden(b)) --b;
                if (!chunk(a, b, piece)) {
                    notes.push_back("surface: no good piece from " +
                                    numberText(std::round(samples_[a].s)) + " along the lap");
                    piece = rawChunk(a, b);
                }
            }
            if (finishPiece(piece, 1))
                pieces.push_back(piece);
            else
                notes.push_back("surface: a piece near " + numberText(std::round(samples_[a].s)) +
                                " along the lap is not a usable polygon");
            if (b >= n) break;
            a = b - 1;  // neighbours overlap by one step
        }
        return pieces;
    }

  private:
    bool forbidden(int index) const {
        const double length = lay_.line.length();
        double s = samples_[static_cast<std::size_t>(index % static_cast<int>(samples_.size()))].s;
        if (index >= static_cast<int>(samples_.size())) s += length;
        for (double shift : {0.0, length, -length}) {
            const double v = s + shift;
            if (v > noCutFrom_ && v < noCutTo_) return true;
        }
        return false;
    }

    Ring rawChunk(int a, int b) const {
        std::vector<Vec2> pts;
        const int n = static_cast<int>(samples_.size());
        for (int i = a; i <= b; ++i) {
            pts.push_back(lefts_[static_cast<std::size_t>(i % n)]);
            pts.push_back(rights_[static_cast<std::size_t>(i % n)]);
        }
        return convexHull(pts);
    }

    bool chunk(int a, int b, Ring& out) const {
        Ring hull = rawChunk(a, b);
        if (hull.size() < 3) return false;
        if (!reduceConvex(hull, 8, kSurfaceBulge)) return false;
        double x0 = hull[0].x, x1 = x0, y0 = hull[0].y, y1 = y0;
        for (const Vec2& p : hull) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        const Region piece = Region::of(hull);
        if ((piece - allowed_.near(x0, y0, x1, y1)).area() > 0.5) return false;
        if (pit_.overlapArea(hull) > 0.01) return false;
        out = hull;
        return true;
    }

    const TrackLayout& lay_;
    const std::vector<Sample>& samples_;
    std::vector<Vec2> lefts_, rights_;
    RegionIndex allowed_;
    RegionIndex pit_;
    double noCutFrom_ = 0, noCutTo_ = 0;
};

// --- walls ---

struct EdgeWall {
    Vec2 a, b, normal;
    Vec2 cornerA, cornerB;  // the corridor's own vertices at the ends of this edge
    double depth = 0;       // at a (and at b when depthB is not set below)
    double depthB = -1;     // at b, when the piece is a trapezoid
    bool used = false;
    double atB() const { return depthB < 0 ? depth : depthB; }
};

// The far side of every wall piece reaches this much beyond its base at each end, so that
// neighbouring pieces overlap there and no crack opens between them when they are snapped.
constexpr double kWallSplay = 0.75;

Ring quadOf(const EdgeWall& e, double depth) {
    const Vec2 u = (e.b - e.a).unit() * kWallSplay;
    return {e.a, e.b, e.b + e.normal * depth + u, e.a + e.normal * depth - u};
}

Ring trapezoidOf(const EdgeWall& e, double scale) {
    const Vec2 u = (e.b - e.a).unit() * kWallSplay;
    return {e.a, e.b, e.b + e.normal * (e.atB() * scale) + u,
            e.a + e.normal * (e.depth * scale) - u};
}

class WallBuilder {
  public:
    explicit WallBuilder(const TrackLayout& lay)
        : corridor_(lay.corridor),
          exact_(lay.corridor, 100),
          eroded_(lay.corridor.offset(-kAllowance), 100) {}

    std::vector<Ring> build() {
        std::vector<Ring> pieces;
        const Region reach = corridor_.offset(kWallDepth);
        for (const Ring& raw : corridor_.rings()) {
            if (std::abs(signedArea(raw)) < 50) continue;
            // A hole of the corridor that walls fill whole (the pit wall between the lane and
            // the road): split it into convex pieces instead of building in from its sides.
            if (signedArea(raw) < 0) {
                Ring hole = simplifyOutside(raw, kWallRingTolerance);
                std::reverse(hole.begin(), hole.end());
                if ((Region::of(hole) - reach).area() < 1) {
                    for (Ring& piece : convexPartition(hole, 8)) pieces.push_back(piece);
                    continue;
                }
            }
            // Fewer, longer edges, none of them cutting into the corridor.
            const Ring ring = simplifyOutside(raw, kWallRingTolerance);
            std::vector<EdgeWall> edges;
            for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
                const Vec2 a = ring[i], b = ring[(i + 1) % n];
                if (distance(a, b) < 0.3) continue;
                // The corridor lies on the ring's right, the wall on its left.
                const Vec2 normal = (b - a).unit().left();
                splitEdge(a, b, normal, a, b, edges);
            }
            for (std::size_t i = 0, n = edges.size(); i < n; ++i) {
                EdgeWall& e = edges[i];
                const EdgeWall& next = edges[(i + 1) % n];
                if (!e.used) continue;
                Ring quad = trapezoidOf(e, 1);
                // The corner at e.b: fill the wedge between this edge's wall and the next.
                std::vector<Ring> corner;
                if (next.used && distance(e.cornerB, next.cornerA) < 1e-9)
                    corner = cornerFill(e, next);
                if (corner.size() == 1 && e.depthB < 0 && next.depthB < 0 &&
                    next.depth >= e.depth - 1e-9) {
                    const Vec2 u = (e.b - e.a).unit() * kWallSplay;
                    Ring penta = {e.a, e.b, e.b + next.normal * e.depth, e.b + e.normal * e.depth,
                                  e.a + e.normal * e.depth - u};
                    Ring test = penta;
                    dropFlatVertices(test, 0.003);
                    if (test.size() >= 4 && engine::checkPolygon(flatten(test)).ok() &&
                        intrusion(penta) <= kIntrusionArea) {
                        quad = penta;
                        corner.clear();
                    }
                }
                pieces.push_back(quad);
                for (Ring& c : corner) pieces.push_back(c);
            }
        }
        std::vector<Ring> out;
        for (Ring& p : pieces) {
            Ring clipped = clipToBox(p, kWorldX0, kWorldY0, kWorldX1, kWorldY1);
            if (finishPiece(clipped, 2)) out.push_back(clipped);
        }
        return out;
    }

  private:
    // Walls may reach this far into the corridor (the ring's simplification aside).
    static constexpr double kAllowance = 0.3;
    static constexpr double kIntrusionArea = 0.02;

    double intrusion(const Ring& r) const { return eroded_.overlapArea(r); }

    // How far from p along dir the corridor begins again, up to `limit`.
    double clearance(Vec2 p, Vec2 dir, double limit) const {
        double d = 1.0;
        while (d < limit && !exact_.contains(p + dir * d)) d += 0.25;
        return d;
    }

    void splitEdge(Vec2 a, Vec2 b, Vec2 normal, Vec2 cornerA, Vec2 cornerB,
                   std::vector<EdgeWall>& edges) const {
        EdgeWall whole{a, b, normal, cornerA, cornerB};
        whole.depth = kWallDepth;
        if (intrusion(quadOf(whole, kWallDepth)) <= kIntrusionArea) {
            whole.used = true;
            edges.push_back(whole);
            return;
        }
        // Squeezed between two parts of the corridor: pieces as deep as the room at their two
        // ends, halved until they fit, so the narrow place is filled whole.
        addSqueezed(whole, edges, 0);
    }

    void addSqueezed(EdgeWall e, std::vector<EdgeWall>& edges, int level) const {
        e.depth = std::min(kWallDepth, clearance(e.a, e.normal, kWallDepth) + kAllowance);
        e.depthB = std::min(kWallDepth, clearance(e.b, e.normal, kWallDepth) + kAllowance);
        const double length = distance(e.a, e.b);
        if (intrusion(trapezoidOf(e, 1)) > kIntrusionArea) {
            if (length > 6 && level < 12) {
                const Vec2 mid = (e.a + e.b) * 0.5;
                EdgeWall first = e, second = e;
                first.b = first.cornerB = mid;
                second.a = second.cornerA = mid;
                addSqueezed(first, edges, level + 1);
                addSqueezed(second, edges, level + 1);
                return;
            }
            double lo = 0, hi = 1;
            for (int it = 0; it < 10; ++it) {
                const double mid = (lo + hi) / 2;
                (intrusion(trapezoidOf(e, mid)) <= kIntrusionArea ? lo : hi) = mid;
            }
            e.depth *= lo;
            e.depthB *= lo;
        }
        e.used = std::max(e.depth, e.depthB) >= 1;
        edges.push_back(e);
    }

    // The greatest depth up to `limit` at which the piece stays out of the corridor.
    template <typename Shape>
    double deepest(Shape shape, double limit) const {
        if (intrusion(shape(limit)) <= kIntrusionArea) return limit;
        double lo = 0, hi = limit;
        for (int k = 0; k < 10; ++k) {
            const double mid = (lo + hi) / 2;
            (intrusion(shape(mid)) <= kIntrusionArea ? lo : hi) = mid;
        }
        return lo;
    }

    std::vector<Ring> cornerFill(const EdgeWall& e, const EdgeWall& next) const {
        const double depth = std::min(e.atB(), next.depth);
        if (depth < 1) return {};
        const Vec2 p = e.cornerB;
        // A gap opens between the two walls where the corridor's boundary turns towards the
        // corridor (a convex corner of it); elsewhere the two pieces overlap.
        if (dot((e.b - e.a).unit(), next.normal) < std::sin(0.3 * M_PI / 180)) return {};
        // A fan of triangles round the corner, none wider than 45 degrees.
        const double angle = std::acos(std::clamp(dot(e.normal, next.normal), -1.0, 1.0));
        const int parts = std::max(1, static_cast<int>(std::ceil(angle / (M_PI / 4))));
        const double sign = cross(e.normal, next.normal) >= 0 ? 1 : -1;
        std::vector<Ring> fan;
        Vec2 from = e.normal;
        for (int k = 1; k <= parts; ++k) {
            const Vec2 to = rotated(e.normal, sign * angle * k / parts * 180 / M_PI);
            const double d = deepest(
                [&](double dd) {
                    return Ring{p, p + from * dd, p + to * dd};
                },
                depth);
            if (d >= 1) fan.push_back({p, p + from * d, p + to * d});
            from = to;
        }
        return fan;
    }

    const Region& corridor_;
    RegionIndex exact_;
    RegionIndex eroded_;
};

// --- checkpoints ---

std::vector<double> checkpointPlaces(const TrackLayout& lay) {
    const CentreLine& line = lay.line;
    const double length = line.length();
    double pitEnd = 0;
    for (const Ring& piece : lay.pit)
        for (const Vec2& v : piece) {
            const double s = line.nearestS(v);
            if (s < length / 2) pitEnd = std::max(pitEnd, s);
        }
    const double first = pitEnd + 60;
    const tracks::Point rear = tracks::gridSlot(8);
    double last = line.nearestS({rear.x + 18, tracks::kStartFinishCentre.y}) - 45;
    if (last < first) last += length;
    std::vector<double> places(9);
    for (int k = 0; k < 9; ++k)
        places[static_cast<std::size_t>(k)] = first + (last - first) * k / 8;
    for (const CheckpointHint& h : lay.design.checkpoints)
        places[static_cast<std::size_t>(h.number - 1)] = line.nearestS(h.near);
    for (double& s : places) s = line.wrap(s);
    return places;
}

// How far from `from` along `dir` the walls begin, and how deep the strip may go into them.
bool reachWall(const RegionIndex& walls, Vec2 from, Vec2 dir, double& reach) {
    const double stepLen = 0.5;
    double d = 0;
    while (d < 500 && !walls.contains(from + dir * d)) d += stepLen;
    if (d >= 500) return false;
    double into = 0;
    while (into < kCheckpointOvershoot && walls.contains(from + dir * (d + into + stepLen)))
        into += stepLen;
    reach = d + into;
    return true;
}

}  // namespace

TrackOutlines generateOutlines(const TrackLayout& lay) {
    TrackOutlines out;
    out.surface = SurfaceBuilder(lay).build(out.notes);
    out.walls = WallBuilder(lay).build();

    const RegionIndex walls(Region::unionOf(out.walls), 100);
    out.checkpointS = checkpointPlaces(lay);
    for (std::size_t k = 0; k < out.checkpointS.size(); ++k) {
        const Sample s = lay.line.at(out.checkpointS[k]);
        double left = 0, right = 0;
        if (!reachWall(walls, s.at, s.left(), left) ||
            !reachWall(walls, s.at, s.left() * -1, right)) {
            out.notes.push_back("checkpoint " + std::to_string(k + 1) + " finds no wall");
            left = right = s.halfWidth + 40;
        }
        const Vec2 half = s.dir * (kCheckpointDepth / 2);
        Ring strip = {s.at + s.left() * left - half, s.at + s.left() * left + half,
                      s.at - s.left() * right + half, s.at - s.left() * right - half};
        if (!finishPiece(strip, 1))
            out.notes.push_back("checkpoint " + std::to_string(k + 1) + " is no polygon");
        out.checkpoints.push_back(strip);
    }
    return out;
}

std::string piecesText(const std::vector<Ring>& pieces, Vec2 origin) {
    std::string text;
    for (const Ring& piece : pieces) {
        bool firstNumber = true;
        for (const Vec2& p : piece) {
            for (double v : {p.x - origin.x, p.y - origin.y}) {
                if (!firstNumber) text += ',';
                text += numberText(v);
                firstNumber = false;
            }
        }
        text += '\n';
    }
    return text;
}

std::map<std::string, std::string> moduleTexts(const std::vector<TrackLayout>& layouts,
                                               const std::vector<TrackOutlines>& outlines) {
    std::map<std::string, std::string> modules;
    for (std::size_t i = 0; i < layouts.size() && i < outlines.size(); ++i) {
        const TrackLayout& lay = layouts[i];
        const std::string base = "track" + std::to_string(lay.design.track);
        modules[base + "mask"] = piecesText(outlines[i].surface, kOrigin);
        modules[base + "hit"] = piecesText(outlines[i].walls, kOrigin);
        modules[base + "cp"] = piecesText(outlines[i].checkpoints, kOrigin);
        if (lay.ownsPit) {
            std::vector<Ring> pit = lay.pit;
            for (Ring& p : pit)
                if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
            modules[lay.pitModule] = piecesText(pit, kOrigin);
        }
    }
    modules["bridge"] = piecesText(bridgeEndWalls(), {0, 0});
    return modules;
}

bool generateAll(const std::vector<TrackDesign>& designs, std::vector<TrackLayout>& layouts,
                 std::vector<TrackOutlines>& outlines, std::map<std::string, std::string>& modules,
                 std::vector<std::string>& errors) {
    if (!buildLayouts(designs, layouts, errors)) return false;
    outlines.assign(layouts.size(), {});
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        workers.emplace_back([&, i] { outlines[i] = generateOutlines(layouts[i]); });
    for (std::thread& w : workers) w.join();
    modules = moduleTexts(layouts, outlines);
    return true;
}

}  // namespace tracktools
