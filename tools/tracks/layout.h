// A track as regions: what the design says, turned into the shapes that the outline
// generator, the checker and the renderer share, so that what is drawn and what the physics
// feels are made from the same numbers.
#pragma once

#include <string>
#include <vector>

#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"
#include "tools/tracks/geometry.h"

namespace tracktools {

// How far the surface outline reaches beyond the drawn road, points. A car whose centre is on
// the road keeps its front strip (at most 18 from its centre) on the surface.
inline constexpr double kSurfaceReach = 18;
// The generator draws the surface this far out, so that the reach holds with room to spare.
inline constexpr double kSurfaceMargin = 21;

struct PlacedBridge {
    BridgeSpot spot;
    std::vector<Ring> ends;  // the two end walls, world points
    Ring deck;               // the whole 140x300 image, world points
    Vec2 roadAxis;           // unit direction of the image's 140-point axis in the world
};

struct TrackLayout {
    TrackDesign design;
    CentreLine line;
    Region road;                // the drawn road, kerbs included
    Region roadCorridor;        // the road widened by its wall gaps
    Region corridor;            // roadCorridor and the pit lane: the walls stand outside it
    std::string pitModule;      // the pit-lane module the track uses
    std::vector<Ring> pit;      // its pieces, world points
    std::vector<Ring> pitLane;  // the lane's open space, world points
    bool ownsPit = false;       // this design holds the pieces of its pit-lane module
    std::vector<PlacedBridge> bridges;
};

// A band along the centre line: at each place it reaches `left(sample)` to the left of the
// centre and `right(sample)` to the right. Folds on tight inner sides are filled correctly.
template <typename Left, typename Right>
Region centreBand(const CentreLine& line, Left left, Right right);

// Builds the layouts of all ten designs (the pit lane of one track may be another's).
bool buildLayouts(const std::vector<TrackDesign>& designs, std::vector<TrackLayout>& layouts,
                  std::vector<std::string>& errors);

// The bridge module's two end walls in the image's own frame (x across its 140 points, y along
// its 300), clockwise on screen.
std::vector<Ring> bridgeEndWalls();
inline constexpr double kBridgeWidth = 140;
inline constexpr double kBridgeLength = 300;

// --- implementation of the template ---

std::vector<Ring> bandPieces(const std::vector<Vec2>& lefts, const std::vector<Vec2>& rights);

template <typename Left, typename Right>
Region centreBand(const CentreLine& line, Left left, Right right) {
    std::vector<Vec2> lefts, rights;
    lefts.reserve(line.samples().size());
    rights.reserve(line.samples().size());
    for (const Sample& s : line.samples()) {
        lefts.push_back(s.at + s.left() * left(s));
        rights.push_back(s.at - s.left() * right(s));
    }
    return Region::unionOf(bandPieces(lefts, rights));
}

}  // namespace tracktools
