/*
 * Turns each track design into the regions and placed shapes that the other track tools work from.
 * buildLayouts first builds the centre line, then sweeps it into bands with centreBand, which
 * calls bandPieces for the strips between neighbouring samples. The pit lane, taken from whichever
 * design holds its pieces, is then joined to the road corridor. Bridges come last, moved from
 * their image's frame into the world.
 */
#include "tools/tracks/layout.h"

#include <algorithm>

#include "tracks/track_facts.h"

namespace tracktools {

namespace {

// Where the segments a-b and c-d cross, if they do.
bool crossing(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2& at) {
    // Solves a + r*t = c + s*u with cross products. Parallel segments and mere endpoint touches
    // count as no crossing, and `at` is then left as it was.
    const Vec2 r = b - a, s = d - c;
    const double denom = cross(r, s);
    if (std::abs(denom) < 1e-12) return false;
    const double t = cross(c - a, s) / denom;
    const double u = cross(c - a, r) / denom;
    if (t <= 0 || t >= 1 || u <= 0 || u >= 1) return false;
    at = a + r * t;
    return true;
}

void addOriented(std::vector<Ring>& out, Ring ring) {
    // Slivers without area are dropped and the rest turned clockwise, so all pieces of a band wind
    // the same way.
    if (std::abs(signedArea(ring)) < 1e-9) return;
    if (signedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
    out.push_back(std::move(ring));
}

Ring placed(const Ring& local, Vec2 centre, double rotationDeg) {
    Ring out;
    for (const Vec2& p : local) out.push_back(centre + rotated(p, rotationDeg));
    return out;
}

}  // namespace

// Both lists hold one point per sample, so `rights` must be as long as `lefts`. The index wraps,
// which closes the band from the last sample to the first.
std::vector<Ring> bandPieces(const std::vector<Vec2>& lefts, const std::vector<Vec2>& rights) {
    std::vector<Ring> pieces;
    const std::size_t n = lefts.size();
    pieces.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec2 l0 = lefts[i], l1 = lefts[j], r0 = rights[i], r1 = rights[j];
        Vec2 x;
        // Where the road bends tighter than the band is wide, the two cross-sections cross
        // behind the bend's centre: the piece is then two triangles, each filled.
        if (crossing(l0, r0, l1, r1, x)) {
            addOriented(pieces, {l0, l1, x});
            addOriented(pieces, {x, r1, r0});
        } else {
            addOriented(pieces, {l0, l1, r1, r0});
        }
    }
    return pieces;
}

std::vector<Ring> bridgeEndWalls() {
    // The second wall mirrors the first across y = 0, its vertices reordered to stay clockwise.
    // Between them lie 2 * 122.5 = 245 points for the road.
    return {
        {{-47.5, -148},
         {47.5, -148},
         {47.5, -126.5},
         {43.5, -122.5},
         {-43.5, -122.5},
         {-47.5, -126.5}},
        {{-43.5, 122.5}, {43.5, 122.5}, {47.5, 126.5}, {47.5, 148}, {-47.5, 148}, {-47.5, 126.5}},
    };
}

bool buildLayouts(const std::vector<TrackDesign>& designs, std::vector<TrackLayout>& layouts,
                  std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    layouts.clear();
    layouts.resize(designs.size());
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const TrackDesign& d = designs[i];
        TrackLayout& lay = layouts[i];
        lay.design = d;
        const std::string who = "track " + std::to_string(d.track) + ": ";
        std::vector<std::string> lineErrors;
        if (!lay.line.build(d, lineErrors)) {
            for (const std::string& e : lineErrors) errors.push_back(who + e);
            // Without a centre line nothing further can be built: the entry keeps its design, and
            // later tracks still get their turn.
            continue;
        }
        lay.road = centreBand(
            lay.line, [](const Sample& s) { return s.halfWidth; },
            [](const Sample& s) { return s.halfWidth; });
        lay.roadCorridor = centreBand(
            lay.line, [](const Sample& s) { return s.halfWidth + s.wallLeft; },
            [](const Sample& s) { return s.halfWidth + s.wallRight; });

        lay.pitModule = d.pitModule;
        const std::string_view expected = tracks::pitModuleName(d.track);
        if (d.pitModule != expected) {
            errors.push_back(who + "uses the pit lane '" + d.pitModule + "' but races with '" +
                             std::string(expected) + "'");
        }
        const TrackDesign* owner = nullptr;
        // There is no break, so the last design with pieces for this module wins.
        for (const TrackDesign& o : designs)
            if (o.pitModule == d.pitModule && !o.pitPieces.empty()) owner = &o;
        if (!owner) {
            errors.push_back(who + "no design holds the pieces of '" + d.pitModule + "'");
        } else {
            lay.pit = owner->pitPieces;
            lay.pitLane = owner->pitLanes.empty() ? owner->pitPieces : owner->pitLanes;
            // Both pointers refer into `designs`, so comparing addresses tells whether this very
            // design is the owner.
            lay.ownsPit = owner == &d;
        }
        lay.corridor = lay.roadCorridor | Region::unionOf(lay.pitLane);

        for (const BridgeSpot& b : d.bridges) {
            PlacedBridge pb;
            pb.spot = b;
            for (const Ring& end : bridgeEndWalls())
                pb.ends.push_back(placed(end, b.centre, b.rotationDeg));
            pb.deck = placed(
                box(-kBridgeWidth / 2, -kBridgeLength / 2, kBridgeWidth / 2, kBridgeLength / 2),
                b.centre, b.rotationDeg);
            // The image's x axis after the turn: a rotation of 90 gives (0, 1), down the screen.
            pb.roadAxis = direction(b.rotationDeg);
            lay.bridges.push_back(pb);
        }
    }
    // Errors already in the list on entry do not count against this call.
    return errors.size() == before;
}

}  // namespace tracktools
