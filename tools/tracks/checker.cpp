/*
 * Judges a track's collision pieces against its designed road and records each fault as a sentence
 * in a report. The pieces come either from the game's outline modules or from freshly generated
 * outlines, and both are brought into the same world coordinates first. A check then merges the
 * pieces into regions, works out where a car can go, and tests surface, grid, sensors, pit lane,
 * walls and bridges against that space. Later steps use regions found by earlier ones, so their
 * order matters. Several tracks run in parallel, one thread each, and their lap lengths are
 * compared after the threads have finished.
 */
#include "tools/tracks/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "engine/physics/polygon.h"
#include "tracks/outline.h"
#include "tracks/track_facts.h"

namespace tracktools {

namespace {

// Added to a module's piece coordinates to get world ones, and subtracted again where the image
// limits are tested.
const Vec2 kOrigin{tracks::kOutlineCentre.x, tracks::kOutlineCentre.y};
constexpr double kWorldX0 = -50, kWorldY0 = 0, kWorldX1 = 1950, kWorldY1 = 2000;
constexpr double kMinDryRadius = 200;   // a car turns no tighter than about 160 (192 in rain)
constexpr double kMinDriftRadius = 90;  // drift corners still leave the road some shape
constexpr double kMinWallDepth = 24;
constexpr double kMinCheckpointDepth = 25;
constexpr double kCarCentreX0 = 5, kCarCentreX1 = 1895;  // beyond, the view shows past the grass

std::string num(double v, int decimals = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string at(Vec2 p) {
    return "(" + num(p.x) + ", " + num(p.y) + ")";
}

// The middle of the bounding box, used to point a message at a place. For a bent region or one in
// several parts it may lie outside the region itself.
Vec2 centreOf(const Region& r) {
    double x0, y0, x1, y1;
    r.bounds(x0, y0, x1, y1);
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

Region unionOf(const std::vector<Ring>& pieces) {
    return Region::unionOf(pieces);
}

// Convex pieces that overlap or only touch (the physics counts both as contact).
bool touches(const Ring& a, const Ring& b) {
    // Separating axis test: two convex shapes are apart exactly when their projections on the
    // normal of some edge do not overlap. The edges of both shapes have to be tried, hence the two
    // calls below. The normals are not scaled to unit length, so the 1e-7 margin is in projected
    // units and not in points.
    const auto separated = [](const Ring& p, const Ring& q) {
        for (std::size_t i = 0, n = p.size(); i < n; ++i) {
            const Vec2 axis = (p[(i + 1) % n] - p[i]).left();
            double pmin = std::numeric_limits<double>::infinity(), pmax = -pmin;
            double qmin = pmin, qmax = -pmin;
            for (const Vec2& v : p) {
                pmin = std::min(pmin, dot(v, axis));
                pmax = std::max(pmax, dot(v, axis));
            }
            for (const Vec2& v : q) {
                qmin = std::min(qmin, dot(v, axis));
                qmax = std::max(qmax, dot(v, axis));
            }
            if (pmax < qmin - 1e-7 || qmax < pmin - 1e-7) return true;
        }
        return false;
    };
    return !separated(a, b) && !separated(b, a);
}

// Testing the vertices is enough because the outer ring is convex: whatever lies between two
// points inside it is inside too.
bool containsRing(const Ring& convex, const Ring& inner) {
    for (const Vec2& p : inner)
        if (!convexContains(convex, p, 1e-7)) return false;
    return true;
}

// A strip 4 points deep and 14 wide, ahead of the slot in the driving direction -x. A slot at x
// 1400 gives x 1382 to 1386.
Ring frontStrip(tracks::Point slot) {
    return box(slot.x - 18, slot.y - 7, slot.x - 14, slot.y + 7);
}

// The polygon rules of every piece: 3 to 8 vertices, strictly convex, clockwise on screen,
// inside its image.
void checkRules(const std::vector<Ring>& pieces, const std::string& module, bool bridgeFrame,
                std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Ring& p = pieces[i];
        const std::string who = module + " piece " + std::to_string(i + 1);
        // The pieces arrive in world coordinates, while the image limits are centred on the
        // module's own origin, so the offset is taken off again. Bridge pieces were never moved.
        const Vec2 offset = bridgeFrame ? Vec2{} : kOrigin * -1;
        const std::vector<double> flat = flatten(p, offset);
        const engine::PolygonCheck check = engine::checkPolygon(flat);
        // Only the first of these faults is reported for a piece, so a wrong vertex count hides
        // the messages that would follow from it.
        if (p.size() < 3 || p.size() > 8)
            problems.push_back(who + " has " + std::to_string(p.size()) + " vertices");
        else if (!check.ok())
            problems.push_back(who + " breaks the polygon rules: " + check.fault);
        else if (check.signedArea <= 0)
            problems.push_back(who + " does not run clockwise on screen");
        // The limits are half sizes round the origin, with 1 point of tolerance. One vertex
        // outside is enough, and the break keeps it to one message per piece.
        const double limitX = bridgeFrame ? kBridgeWidth / 2 : tracks::kOutlineHalfSize;
        const double limitY = bridgeFrame ? kBridgeLength / 2 : tracks::kOutlineHalfSize;
        for (std::size_t k = 0; k + 1 < flat.size(); k += 2)
            if (std::abs(flat[k]) > limitX + 1 || std::abs(flat[k + 1]) > limitY + 1) {
                problems.push_back(who + " reaches outside its image");
                break;
            }
    }
}

// Unpacks one module record into rings, moved into the world when `world` is set. Faults of the
// record go to `problems` while reading goes on, so the geometry checks still see the pieces.
std::vector<Ring> readRecord(const tracks::TrackOutline& record, std::string_view name,
                             const std::string& module, bool world,
                             std::vector<std::string>& problems) {
    // The record must hold exactly one entry, under the expected name.
    if (record.data.size() != 1 || record.data.count(name) == 0)
        problems.push_back(module + " does not answer to '" + std::string(name) + "' alone");
    std::vector<Ring> pieces;
    for (const tracks::OutlineFixture& f : record.get(name)) {
        // Each piece must carry the same density, friction, bounce and collision filter; a piece
        // that differs is reported but still used.
        if (!f.pe_fixture_id.empty() || f.density != 2 || f.friction != 0 || f.bounce != 0 ||
            f.filter.categoryBits != 1 || f.filter.maskBits != 65535) {
            problems.push_back(module + " has a piece with other fixture values");
        }
        pieces.push_back(unflatten(f.shape, world ? kOrigin : Vec2{}));
    }
    if (pieces.empty()) problems.push_back(module + " has no pieces");
    return pieces;
}

std::vector<std::size_t> vertexCounts(const std::vector<Ring>& pieces) {
    std::vector<std::size_t> counts;
    for (const Ring& p : pieces) counts.push_back(p.size());
    return counts;
}

std::string countsText(const std::vector<std::size_t>& counts) {
    std::string s;
    for (std::size_t c : counts) s += (s.empty() ? "" : ", ") + std::to_string(c);
    return s.empty() ? "none" : s;
}

// Walks from `from` along `dir` in half points while `inside` holds; the distance walked.
template <typename Inside>
double walk(Vec2 from, Vec2 dir, double limit, Inside inside, bool wanted) {
    // The answer is a multiple of half a point: a wall that begins 10.2 points away is found at
    // 10.5. It is 0 if the wanted state already holds at the start, and the limit if it is never
    // met.
    double d = 0;
    while (d < limit && inside(from + dir * d) != wanted) d += 0.5;
    return d;
}

// Runs the checks of one track. It keeps references to the layout, data and report, so these must
// outlive it, and it collects bridge ends and stretches as it goes, so run() is meant to be called
// once per object.
class TrackCheck {
  public:
    TrackCheck(const TrackLayout& lay, const TrackData& data, TrackReport& report)
        : lay_(lay), data_(data), report_(report), track_(lay.design.track) {}

    // The order carries data: the unions and placed bridges feed freeSpace(), its result feeds the
    // sensor, pit and wall checks, and checkpoints() finds the stretches that pitLane() looks at.
    void run() {
        report_.track = track_;
        report_.lapLength = lay_.line.length();
        report_.lapFrames = report_.lapLength / kCruiseSpeed;
        report_.surfacePieces = static_cast<int>(data_.surface.size());
        report_.wallPieces = static_cast<int>(data_.walls.size());
        // Faults met while the pieces were read come first in the report.
        for (const std::string& p : data_.problems) problem(p);
        rules();
        surfaceU_ = unionOf(data_.surface);
        wallsU_ = unionOf(data_.walls);
        pitU_ = unionOf(data_.pit);
        placeBridges();
        freeSpace();
        surface();
        grid();
        startLine();
        checkpoints();
        pitLane();
        walls();
        bridges();
        corners();
        lapTime();
    }

  private:
    void problem(const std::string& text) { report_.problems.push_back(text); }
    std::string base() const { return "track" + std::to_string(track_); }

    void rules() {
        checkRules(data_.surface, base() + "mask", false, report_.problems);
        checkRules(data_.walls, base() + "hit", false, report_.problems);
        checkRules(data_.pit, lay_.pitModule, false, report_.problems);
        for (std::size_t k = 0; k < data_.checkpoints.size(); ++k)
            checkRules(data_.checkpoints[k], base() + "cp " + std::to_string(k + 1), false,
                       report_.problems);
        checkRules(data_.bridge, "bridge", true, report_.problems);

        const std::vector<std::size_t> pit = vertexCounts(data_.pit);
        // The vertex counts are compared in order, so 3, 5 does not pass for 5, 3. Pit modules
        // other than the two named must have pieces of 4, 5 and 5 vertices.
        const std::vector<std::size_t> expected =
            lay_.pitModule == "track4pit"   ? std::vector<std::size_t>{5}
            : lay_.pitModule == "track7pit" ? std::vector<std::size_t>{5, 3}
                                            : std::vector<std::size_t>{4, 5, 5};
        if (pit != expected)
            problem(lay_.pitModule + " pieces have " + countsText(pit) + " vertices, not " +
                    countsText(expected));
        if (vertexCounts(data_.bridge) != std::vector<std::size_t>{6, 6})
            problem("bridge pieces have " + countsText(vertexCounts(data_.bridge)) +
                    " vertices, not 6, 6");
        if (data_.checkpoints.size() != 9) problem("there are not nine checkpoints");
        for (std::size_t k = 0; k < data_.checkpoints.size(); ++k)
            if (vertexCounts(data_.checkpoints[k]) != std::vector<std::size_t>{4})
                problem("checkpoint " + std::to_string(k + 1) + " is not one piece of 4 vertices");
    }

    // Turns the shared bridge end pieces about the bridge's own origin and then moves them to each
    // bridge's centre. The rotation has to come first, or the pieces would swing round the world's
    // origin.
    void placeBridges() {
        const auto table = tracks::bridges(track_);
        for (const auto& b : table) {
            std::vector<Ring> ends;
            for (const Ring& piece : data_.bridge) {
                Ring r;
                for (const Vec2& p : piece)
                    r.push_back(Vec2{b.centre.x, b.centre.y} + rotated(p, b.rotationDeg));
                ends.push_back(r);
            }
            bridgeEnds_.push_back(ends);
            for (const Ring& e : ends) allBridgeEnds_.push_back(e);
        }
        bridgeEndsU_ = unionOf(allBridgeEnds_);
    }

    // Where a car can go: the background less the walls and bridge ends, the part the grid is in.
    void freeSpace() {
        // Subtracting the solid parts can leave several separate areas. Only the one that holds
        // grid slot 1 counts as reachable.
        const Region square = Region::of(box(kWorldX0, kWorldY0, kWorldX1, kWorldY1));
        const Region free = square - (wallsU_ | bridgeEndsU_);
        const tracks::Point slot = tracks::gridSlot(1);
        bool found = false;
        for (const Region& c : free.components()) {
            if (c.contains({slot.x, slot.y})) {
                free_ = c;
                found = true;
            } else if (c.area() < 2000) {
                // A pocket no car reaches, closed in where wall pieces meet: solid as a wall.
                pockets_ = pockets_ | c;
            }
        }
        // Leaves free_ empty and freeIndex_ null. The later checks that need the open space test
        // for this and return early, so one covered grid does not set off a row of further
        // messages.
        if (!found) {
            problem("the grid is not in the open: walls cover it");
            return;
        }
        freeIndex_ = std::make_unique<RegionIndex>(free_, 100);
        double x0, y0, x1, y1;
        free_.bounds(x0, y0, x1, y1);
        // Reaching within 1 point of the background's edge means there is a gap in the walls. The
        // milder x limit is tested only when the walls do close.
        if (x0 < kWorldX0 + 1 || y0 < kWorldY0 + 1 || x1 > kWorldX1 - 1 || y1 > kWorldY1 - 1)
            problem(
                "the walls do not close the track in: a car reaches the edge of the background");
        else if (x0 < kCarCentreX0 || x1 > kCarCentreX1)
            problem("a car can reach x " + num(x0 < kCarCentreX0 ? x0 : x1) +
                    ", where the view shows past the grass border (keep to 5..1895)");
    }

    void surface() {
        // Tested both ways: the road grown by kSurfaceReach must be covered, and the surface must
        // stay within 40 points of the road. The small area allowances let thin leftovers of the
        // region arithmetic pass.
        const Region need = lay_.road.offset(kSurfaceReach);
        const Region missing = need - surfaceU_;
        if (missing.area() > 0.5)
            problem("the surface leaves " + num(missing.area(), 1) +
                    " square points of road (with its 18-point reach) uncovered, near " +
                    at(centreOf(missing)));
        const Region stray = surfaceU_ - lay_.road.offset(40);
        if (stray.area() > 1)
            problem("the surface strays onto the grass near " + at(centreOf(stray)));
    }

    // Each front strip must touch exactly one surface piece and lie wholly in it. A strip across
    // the seam of two pieces fails with a count of 2 even though it is fully covered.
    void grid() {
        std::vector<std::pair<std::string, tracks::Point>> spots;
        for (int p = 1; p <= 8; ++p)
            spots.push_back({"grid slot " + std::to_string(p), tracks::gridSlot(p)});
        spots.push_back({"online start side 2", tracks::kOnlineStartSide2});
        for (const auto& [name, spot] : spots) {
            const Ring strip = frontStrip(spot);
            int touching = 0;
            bool inside = false;
            for (const Ring& piece : data_.surface)
                if (touches(strip, piece)) {
                    ++touching;
                    if (containsRing(piece, strip)) inside = true;
                }
            if (touching != 1 || !inside)
                problem(name + ": the front strip touches " + std::to_string(touching) +
                        " surface pieces" + (inside ? "" : " and lies inside none"));
            // The strip must also start clear of the pit, walls, bridge ends and checkpoints. Mere
            // contact counts, as in touches().
            const auto anyTouch = [&](const std::vector<Ring>& pieces) {
                for (const Ring& piece : pieces)
                    if (touches(strip, piece)) return true;
                return false;
            };
            if (anyTouch(data_.pit)) problem(name + ": the front strip touches the pit lane");
            if (anyTouch(data_.walls)) problem(name + ": the front strip touches a wall");
            if (anyTouch(allBridgeEnds_)) problem(name + ": the front strip touches a bridge");
            for (const auto& cp : data_.checkpoints)
                if (anyTouch(cp)) problem(name + ": the front strip touches a checkpoint");
        }
    }

    // The start line sensor as a world rectangle. Its height depends on the track, its centre and
    // width do not.
    Ring startFinish() const {
        const double h = tracks::startFinishHeight(track_);
        const tracks::Point c = tracks::kStartFinishCentre;
        return box(c.x - tracks::kStartFinishWidth / 2, c.y - h / 2,
                   c.x + tracks::kStartFinishWidth / 2, c.y + h / 2);
    }

    // The pit-stop trigger as a world rectangle; here the centre depends on the track and the size
    // is fixed.
    Ring pitSensor() const {
        const tracks::Point c = tracks::pitSensorCentre(track_);
        return box(c.x - tracks::kPitSensorWidth / 2, c.y - tracks::kPitSensorHeight / 2,
                   c.x + tracks::kPitSensorWidth / 2, c.y + tracks::kPitSensorHeight / 2);
    }

    void startLine() {
        if (free_.empty()) return;
        // The crossing of x 1310..1330 that holds the line must lie inside the sensor; the
        // lap's other crossings of that band lie elsewhere and must stay clear of it.
        const Region band = Region::of(box(1310, kWorldY0, 1330, kWorldY1));
        const tracks::Point c = tracks::kStartFinishCentre;
        // The open space inside the band falls into one part for each time the track passes
        // through it. The part holding the sensor's centre is the start straight.
        for (const Region& crossing : (free_ & band).components()) {
            if (crossing.contains({c.x, c.y})) {
                const Region outside = crossing - Region::of(startFinish());
                if (outside.area() > 0.01) {
                    double x0, y0, x1, y1;
                    outside.bounds(x0, y0, x1, y1);
                    problem(
                        "a car can cross the line at x 1310..1330 outside the start line "
                        "sensor, at y " +
                        num(y0) + ".." + num(y1));
                }
            } else if ((crossing & Region::of(startFinish()).offset(1)).area() > 0) {
                problem("another part of the track touches the start line sensor");
            }
        }
        // Straight along -x from behind the grid to x 1030.
        const double y0 = lay_.line.at(0).at.y;
        const double gridRear = tracks::gridSlot(8).x + 18;
        // On a straight driven along -x, s equals the line's x minus the place's x. The loop
        // therefore starts at a negative s behind the line, which at() wraps into the lap's end,
        // and runs to s = 290 for x 1030 with the line at 1320.
        for (double s = c.x - gridRear; s <= c.x - 1030; s += 2) {
            const Sample smp = lay_.line.at(s);
            // Allows about a quarter of a degree of heading and a hundredth of a point sideways.
            // The first failure ends the loop, so a bend gives one message.
            if (smp.dir.x > -0.99999 || std::abs(smp.at.y - y0) > 0.01) {
                problem("the road is not straight along -x from the grid to x 1030 (at " +
                        at(smp.at) + ")");
                break;
            }
        }
    }

    // The stretches of the lap between the sensors that cut it: start line, checkpoints 1..9.
    void checkpoints() {
        // Takes the first piece of each checkpoint. An empty checkpoint keeps an empty ring, so
        // index k still stands for checkpoint k + 1.
        const std::vector<Ring> strips = [&] {
            std::vector<Ring> out;
            for (const auto& cp : data_.checkpoints)
                out.push_back(cp.empty() ? Ring{} : cp.front());
            return out;
        }();
        for (std::size_t k = 0; k < strips.size(); ++k) {
            const Ring& cp = strips[k];
            if (cp.size() < 3) continue;
            const std::string who = "checkpoint " + std::to_string(k + 1);
            if (convexMinWidth(cp) < kMinCheckpointDepth)
                problem(who + " is only " + num(convexMinWidth(cp), 1) + " deep");
            // Starting at k + 1 compares each pair once.
            for (std::size_t j = k + 1; j < strips.size(); ++j)
                if (strips[j].size() >= 3 && touches(cp, strips[j]))
                    problem(who + " touches checkpoint " + std::to_string(j + 1));
            if (touches(cp, startFinish())) problem(who + " touches the start line");
            if (touches(cp, pitSensor())) problem(who + " touches the pit-stop trigger");
        }
        // The walk round the lap below needs the open space and the full set of nine.
        if (free_.empty() || strips.size() != 9) return;

        std::vector<Ring> cuts = strips;
        cuts.push_back(startFinish());
        // With the sensors cut out, the open space should fall apart into the stretches between
        // them. Scraps of 200 square points or less are ignored.
        const Region open = free_ - unionOf(cuts);
        for (const Region& c : open.components())
            if (c.area() > 200) stretches_.push_back(c);
        // Index of the stretch that holds p, or -1 when p is in a sensor or otherwise outside the
        // kept stretches.
        const auto stretchOf = [&](Vec2 p) {
            for (std::size_t i = 0; i < stretches_.size(); ++i)
                if (stretches_[i].contains(p)) return static_cast<int>(i);
            return -1;
        };
        // Runs of the centre line through the stretches, and the cut between each two.
        struct Run {
            int stretch;
            double s0;
        };
        std::vector<Run> runs;
        // Runs in step with `runs`: entry i is the last place seen outside a stretch before run i
        // began.
        std::vector<Vec2> gapSample;  // a centre-line place inside the cut before each run
        Vec2 lastCut{};
        bool inCut = true;
        // The samples begin at s = 0 on the start line, so the first place is expected to lie in
        // its sensor and the first run to start just after it.
        for (const Sample& smp : lay_.line.samples()) {
            const int c = stretchOf(smp.at);
            if (c < 0) {
                lastCut = smp.at;
                inCut = true;
                continue;
            }
            if (inCut || runs.empty() || runs.back().stretch != c) {
                // Being back in the stretch just left means the open space leads round that
                // sensor, so no new run is started.
                if (!runs.empty() && runs.back().stretch == c) {
                    // Left a stretch through a cut and came back into it.
                    problem("the sensor at " + at(lastCut) + " does not cut the track in two");
                } else {
                    runs.push_back({c, smp.s});
                    gapSample.push_back(lastCut);
                }
            }
            inCut = false;
        }
        // The order of the cuts met: start line, then checkpoints 1..9.
        const auto cutAt = [&](Vec2 p) {
            // Numbers the sensors in lap order, 0 for the start line and k + 1 for a checkpoint,
            // to match the run that should follow each.
            if (convexContains(startFinish(), p)) return 0;
            for (std::size_t k = 0; k < strips.size(); ++k)
                if (strips[k].size() >= 3 && convexContains(strips[k], p))
                    return static_cast<int>(k) + 1;
            return -1;
        };
        // Ten cuts in a closed lap, the start line and nine checkpoints, leave ten stretches.
        if (runs.size() != 10) {
            problem("the sensors cut the lap into " + std::to_string(runs.size()) +
                    " stretches, not 10: a checkpoint does not reach across the whole track");
            return;
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The walk compared only neighbouring runs. Here the same area turning up in two
            // distant runs shows a way across that misses the sensors between them.
            for (std::size_t j = i + 1; j < runs.size(); ++j)
                if (runs[i].stretch == runs[j].stretch)
                    problem("two stretches of the lap join: a car can skip a checkpoint near " +
                            at(lay_.line.at(runs[j].s0).at));
            // Run i must follow cut i: run 0 the start line, run 3 checkpoint 3. A -1 from cutAt()
            // fails the comparison as well.
            const int cut = cutAt(gapSample[i]);
            if (cut != static_cast<int>(i))
                problem(std::string(i == 0 ? "the start line" : "checkpoint " + std::to_string(i)) +
                        " is not where the lap meets it in order");
        }
        // These are indices into stretches_, whose order comes from components() and not from the
        // lap.
        firstStretch_ = runs.front().stretch;
        lastStretch_ = runs.back().stretch;
        // Cars start behind the line, so the slots belong to the lap's last stretch. A slot inside
        // a sensor is in no stretch and fails too.
        for (int p = 1; p <= 8; ++p) {
            const tracks::Point g = tracks::gridSlot(p);
            if (stretchOf({g.x, g.y}) != lastStretch_) {
                problem("grid slot " + std::to_string(p) +
                        " is not between checkpoint 9 and the line");
                break;
            }
        }
    }

    void pitLane() {
        if (free_.empty()) return;
        const std::string who = lay_.pitModule;
        if ((pitU_ & surfaceU_).area() > 0.01)
            problem(who + " is covered by the surface near " + at(centreOf(pitU_ & surfaceU_)));
        if ((pitU_ & lay_.road).area() > 0.01) problem(who + " lies on the road");
        const Ring sensor = pitSensor();
        if ((Region::of(sensor) - pitU_).area() > 0.01)
            problem(who + " does not enclose the pit-stop trigger whole");
        const Region lane = free_ & pitU_;
        const Region designedLane = unionOf(lay_.pitLane);
        // Compares the lane as designed with the space a car can reach, and accepts a loss of up
        // to 1 percent of its area.
        if ((designedLane - free_).area() > 0.01 * designedLane.area())
            problem(who + " is walled off or built over");
        const tracks::Point c = tracks::pitSensorCentre(track_);
        // Takes a column 10 points wide through the trigger's centre and removes the trigger's
        // height plus 7 points above and below. Those 7 are half the front strip's width, so a car
        // centred there still touches the trigger; lane left over is a way past it.
        const Region passing = (lane & Region::of(box(c.x - 5, kWorldY0, c.x + 5, kWorldY1))) -
                               Region::of(box(c.x - 5, c.y - tracks::kPitSensorHeight / 2 - 7,
                                              c.x + 5, c.y + tracks::kPitSensorHeight / 2 + 7));
        if (passing.area() > 0.01)
            problem("a car can pass the pit-stop trigger without touching it");
        double reach = -std::numeric_limits<double>::infinity();
        for (const Ring& piece : data_.pit)
            for (const Vec2& v : piece) reach = std::max(reach, v.x);
        // 1310 is where the band round the start line begins that startLine() examines.
        if (reach >= 1310) problem(who + " reaches x " + num(reach) + ", across the start line");
        // The designed lane is shrunk by 1 point, so walls that merely follow its edge do not
        // count.
        const Region inLane = wallsU_ & designedLane.offset(-1);
        if (inLane.area() > 0.01)
            problem("a wall stands in " + who + " near " + at(centreOf(inLane)));
        // Openings between the pit lane and the rest of the track: the entry and the exit.
        // Slivers thinner than a car's front strip lead nowhere: leave them out.
        const Region rest = (free_ - pitU_).offset(-2).offset(2);
        int openings = 0;
        bool allOnSurface = true;
        std::string where;
        // Growing the lane by 2.5 points makes it overlap the open space beside it wherever there
        // is no wall. Each overlap is one opening; with that depth, an area under 10 is an opening
        // less than about 4 points long.
        for (const Region& o : (lane.offset(2.5) & rest).components()) {
            if (o.area() < 10) continue;
            ++openings;
            where += " " + at(centreOf(o));
            // The surface is grown by 1 point so that an opening it only borders on still counts
            // as joined to it.
            if ((o & surfaceU_.offset(1.0)).area() < 1) allOnSurface = false;
        }
        if (openings != 2)
            problem(who + " opens onto the track in " + std::to_string(openings) +
                    " places, not 2 (its entry and exit):" + where);
        else if (!allOnSurface)
            problem(who + " is reached across grass: its entry or exit does not meet the surface");
        // Skipped when checkpoints() gave up before it had found the stretches.
        if (firstStretch_ >= 0 &&
            (lane - stretches_[static_cast<std::size_t>(firstStretch_)]).area() > 1)
            problem(who + " is not all between the start line and checkpoint 1");
    }

    void walls() {
        // Walls must keep 5 points clear of the road's edge.
        if ((wallsU_ & lay_.road.offset(5)).area() > 0.01)
            problem("a wall stands on the road near " +
                    at(centreOf(wallsU_ & lay_.road.offset(5))));
        if (!freeIndex_) return;
        // Pockets count as solid here, so a wall with a closed hollow behind it is measured
        // through the hollow and not reported as thin.
        const RegionIndex wallIndex(wallsU_ | bridgeEndsU_ | pockets_, 100);
        const auto inWall = [&](Vec2 p) { return wallIndex.contains(p); };
        // At most three thin places are reported for a track.
        int reported = 0;
        // Drive straight on from places across the road; where a car meets a wall head on it
        // must not come out beyond it in less than the depth.
        const double length = lay_.line.length();
        for (double s = 0; s < length && reported < 3; s += 10) {
            const Sample smp = lay_.line.at(s);
            // Offsets are positive to the driver's left and stop 3 points short of the wall on
            // either side. With a half width of 60, a right gap of 40 and a left gap of 30 they
            // run from -97 to 87.
            const double from = -(smp.halfWidth + smp.wallRight) + 3;
            const double to = smp.halfWidth + smp.wallLeft - 3;
            for (double o = from; o <= to; o += 12) {
                const Vec2 p = smp.at + smp.left() * o;
                if (inWall(p) || !freeIndex_->contains(p)) continue;
                // Follows the car's heading up to 400 points to the first wall, then measures up
                // to 60 points how far the wall goes on in that direction.
                const double hit = walk(p, smp.dir, 400, inWall, true);
                if (hit >= 400) continue;
                const Vec2 entry = p + smp.dir * hit;
                const double depth = walk(entry, smp.dir, 60, inWall, false);
                if (depth >= kMinWallDepth) continue;
                const Vec2 out = entry + smp.dir * depth;
                const bool intoVoid = !freeIndex_->contains(out);
                // How far apart along the lap the two sides of the wall are, taking the shorter
                // way round: 4900 on a lap of 5000 counts as 100.
                double gap = std::abs(lay_.line.nearestS(out) - lay_.line.nearestS(entry));
                gap = std::min(gap, length - gap);
                // A thin wall matters only if breaking through leads somewhere else, out of the
                // open space or more than 150 points along the lap. Coming out beside the same
                // piece of road is accepted.
                if (intoVoid || gap > 150) {
                    problem("the wall at " + at(entry) + " is only " + num(depth, 1) +
                            " deep where a car meets it");
                    ++reported;
                    break;
                }
            }
        }
        if ((bridgeEndsU_ & lay_.road.offset(kSurfaceReach)).area() > 0.01)
            problem("a bridge end stands on the road");
    }

    void bridges() {
        const auto table = tracks::bridges(track_);
        const auto& designed = lay_.design.bridges;
        bool same = designed.size() == table.size();
        // Entries are compared by position, so the design must list its bridges in the same order
        // as the table. The `same` in the loop condition keeps the index in range when the sizes
        // differ.
        for (std::size_t i = 0; same && i < table.size(); ++i)
            same = designed[i].image == table[i].image &&
                   std::abs(designed[i].centre.x - table[i].centre.x) < 1e-9 &&
                   std::abs(designed[i].centre.y - table[i].centre.y) < 1e-9 &&
                   std::abs(designed[i].rotationDeg - table[i].rotationDeg) < 1e-9;
        if (!same) problem("the design's bridges are not those the race places on this track");
        for (std::size_t i = 0; i < table.size(); ++i) {
            const auto& b = table[i];
            const Vec2 centre{b.centre.x, b.centre.y};
            const Vec2 axis = direction(b.rotationDeg);
            const Vec2 along = direction(b.rotationDeg + 90);
            // Under the deck and between the end walls, the road runs along the 140-point axis.
            double under = 0;
            bool aligned = true;
            for (const Sample& smp : lay_.line.samples()) {
                // Splits the offset from the bridge's centre into a part along its width and a
                // part across it, which works for any rotation.
                const Vec2 d = smp.at - centre;
                if (std::abs(dot(d, axis)) > kBridgeWidth / 2 || std::abs(dot(d, along)) > 120)
                    continue;
                // Each sample stands for one step of the lap, so the sum approximates the length
                // of road beneath the bridge.
                under += lay_.line.length() / lay_.line.samples().size();
                // The absolute value accepts driving either way beneath the bridge, up to 20
                // degrees off its axis.
                if (std::abs(dot(smp.dir, axis)) < std::cos(20 * M_PI / 180)) aligned = false;
            }
            const std::string who = "bridge " + std::to_string(i + 1) + " at " + at(centre);
            // Asking for nine tenths of the width leaves room for the samples not falling exactly
            // on the bridge's edges.
            if (under < kBridgeWidth * 0.9)
                problem(who + ": the road does not pass beneath it between its ends");
            else if (!aligned)
                problem(who + ": the road beneath does not run along the bridge's width");
        }
    }

    // Below 90 a radius fails in any case; from 90 up to 200 it passes only on a drift corner. So
    // 150 is accepted with drift and refused without.
    void corners() {
        for (const CornerArc& c : lay_.line.corners()) {
            const Station& st = lay_.design.stations[static_cast<std::size_t>(c.station)];
            const std::string who = "the corner at line " + std::to_string(st.line);
            if (c.radius < kMinDriftRadius)
                problem(who + " has radius " + num(c.radius) + ", too tight even to drift");
            else if (c.radius < kMinDryRadius && !c.drift)
                problem(who + " has radius " + num(c.radius) +
                        ", tighter than a car turns: mark it drift or widen it to 200");
        }
    }

    // The range table is indexed from 0, so the design's track number must start at 1. Both bounds
    // belong to the range.
    void lapTime() {
        const LapRange range = kLapRanges[track_ - 1];
        if (report_.lapFrames < range.lo || report_.lapFrames > range.hi)
            problem("a lap of " + num(report_.lapLength) + " points takes " +
                    num(report_.lapFrames, 1) + " frames, outside the computer times " +
                    num(range.lo) + ".." + num(range.hi));
    }

    const TrackLayout& lay_;
    const TrackData& data_;
    TrackReport& report_;
    int track_;
    // Merged regions in world coordinates. free_ is the area cars can reach and stays empty if a
    // wall covers the grid; pockets_ holds the small closed areas that walls() treats as solid.
    Region surfaceU_, wallsU_, pitU_, bridgeEndsU_, free_, pockets_;
    // Fast point lookup in free_, null until freeSpace() has found the grid in the open.
    std::unique_ptr<RegionIndex> freeIndex_;
    std::vector<std::vector<Ring>> bridgeEnds_;
    std::vector<Ring> allBridgeEnds_;
    std::vector<Region> stretches_;
    // Stay -1 unless the lap was cut into ten stretches.
    int firstStretch_ = -1, lastStretch_ = -1;
};

}  // namespace

// Reads the pieces through the same module functions the game has, so what gets checked is the
// stored data. Everything but the bridge is moved into the world; the bridge stays in its own
// frame because placeBridges() positions it.
TrackData dataFromLibrary(int track) {
    TrackData d;
    const std::string t = std::to_string(track);
    d.surface = readRecord(tracks::surfaceModule(track).physicsData(), tracks::kSurfaceOutline,
                           "track" + t + "mask", true, d.problems);
    d.walls = readRecord(tracks::wallModule(track).physicsDatahit(), tracks::kWallOutline,
                         "track" + t + "hit", true, d.problems);
    d.pit = readRecord(tracks::pitModule(track).physicsDataPit(), tracks::kPitOutline,
                       std::string(tracks::pitModuleName(track)), true, d.problems);
    using Constructor = tracks::TrackOutline (tracks::OutlineModule::*)(double) const;
    // The position in this table is the checkpoint number less one, so the order must not change.
    constexpr Constructor kCheckpoints[9] = {
        &tracks::OutlineModule::physicsData1, &tracks::OutlineModule::physicsData2,
        &tracks::OutlineModule::physicsData3, &tracks::OutlineModule::physicsData4,
        &tracks::OutlineModule::physicsData5, &tracks::OutlineModule::physicsData6,
        &tracks::OutlineModule::physicsData7, &tracks::OutlineModule::physicsData8,
        &tracks::OutlineModule::physicsData9};
    const tracks::OutlineModule cp = tracks::checkpointModule(track);
    for (int k = 0; k < 9; ++k)
        d.checkpoints.push_back(readRecord((cp.*kCheckpoints[k])(1), tracks::kCheckpointOutline,
                                           "track" + t + "cp " + std::to_string(k + 1), true,
                                           d.problems));
    d.bridge = readRecord(tracks::bridgeModule().physicsDataBridge(), tracks::kBridgeOutline,
                          "bridge", false, d.problems);
    return d;
}

// Builds the same structure from outlines still in memory. There is no record to read, so
// `problems` starts empty.
TrackData dataFromOutlines(const TrackLayout& layout, const TrackOutlines& outlines) {
    TrackData d;
    d.surface = outlines.surface;
    d.walls = outlines.walls;
    d.pit = layout.pit;
    // Pit rings may come in either direction, while checkRules() demands a positive area. The copy
    // is reversed and the layout stays untouched.
    for (Ring& p : d.pit)
        if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
    for (const Ring& c : outlines.checkpoints) d.checkpoints.push_back({c});
    d.bridge = bridgeEndWalls();
    return d;
}

TrackReport checkTrack(const TrackLayout& layout, const TrackData& data) {
    TrackReport report;
    TrackCheck(layout, data, report).run();
    return report;
}

std::vector<TrackReport> checkTracks(const std::vector<TrackLayout>& layouts,
                                     const std::vector<TrackData>& data) {
    // Sized before the threads start, so each writes its own element and no lock is needed. The
    // vector must not grow while they run.
    std::vector<TrackReport> reports(layouts.size());
    std::vector<std::thread> workers;
    // Layouts and data are paired by index. i is captured by value because the loop goes on
    // changing it while the threads run.
    for (std::size_t i = 0; i < layouts.size() && i < data.size(); ++i)
        workers.emplace_back([&, i] { reports[i] = checkTrack(layouts[i], data[i]); });
    for (std::thread& w : workers) w.join();
    // Track 1 has the shortest lap, track 5 the longest.
    for (TrackReport& r : reports) {
        // Needs the lap lengths of the other tracks, hence after the join. Only tracks in this run
        // are compared, and the message goes to the report of track 1 or 5 while naming the other
        // one.
        for (const TrackReport& o : reports) {
            if (o.track == r.track) continue;
            if (r.track == 1 && o.lapLength <= r.lapLength)
                r.problems.push_back("track " + std::to_string(o.track) +
                                     " has a lap no longer than track 1's, the shortest");
            if (r.track == 5 && o.lapLength >= r.lapLength)
                r.problems.push_back("track " + std::to_string(o.track) +
                                     " has a lap no shorter than track 5's, the longest");
        }
    }
    return reports;
}

std::string reportText(const TrackReport& r) {
    // The clamp keeps the index inside the table even for a report that was never filled in, whose
    // track number may lie outside 1 to 10.
    const LapRange range = kLapRanges[std::clamp(r.track, 1, 10) - 1];
    std::string text = "track " + std::to_string(r.track) + ": ";
    if (r.problems.empty())
        text += "ok";
    else
        text +=
            std::to_string(r.problems.size()) + (r.problems.size() == 1 ? " problem" : " problems");
    text += ", lap " + num(r.lapLength) + " points (" + num(r.lapFrames, 1) + " frames in " +
            num(range.lo) + ".." + num(range.hi) + "), " + std::to_string(r.surfacePieces) +
            " surface and " + std::to_string(r.wallPieces) + " wall pieces";
    // Each problem gets its own indented line; the text ends without a line break, which the
    // caller adds.
    for (const std::string& p : r.problems) text += "\n  " + p;
    return text;
}

}  // namespace tracktools
