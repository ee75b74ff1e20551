// Turns a track layout into the outline pieces of its data modules: the drivable surface, the
// walls and the nine checkpoints (world points), and writes every module's data text.
//
// The surface follows the centre line in chunks, each piece the convex hull of the road's
// cross-sections over its chunk widened by kSurfaceMargin, pushed out to at most eight vertices.
// The walls are a band of kWallDepth round the corridor (road, wall gaps and pit lane), one
// piece for each edge of the corridor's boundary, thinner only where two parts of the corridor
// lie closer than that. Checkpoints are strips across the corridor reaching into the walls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/tracks/layout.h"

namespace tracktools {

inline constexpr double kWallDepth = 28;        // points
inline constexpr double kCheckpointDepth = 30;  // along the road, points

struct TrackOutlines {
    std::vector<Ring> surface;  // world points, clockwise on screen
    std::vector<Ring> walls;
    std::vector<Ring> checkpoints;    // nine, in driving order
    std::vector<double> checkpointS;  // their places along the lap
    std::vector<std::string> notes;   // what could not be made as meant
};

TrackOutlines generateOutlines(const TrackLayout& layout);

// One line a piece, coordinates relative to `origin`, separated by commas.
std::string piecesText(const std::vector<Ring>& pieces, Vec2 origin);

// Every data module of the ten tracks by name ("track3mask", "track1pit", "bridge") with its
// text. `layouts` and `outlines` run in track order.
std::map<std::string, std::string> moduleTexts(const std::vector<TrackLayout>& layouts,
                                               const std::vector<TrackOutlines>& outlines);

// Designs -> layouts -> outlines -> module texts, the tracks in parallel. False with `errors`
// when a design cannot be built.
bool generateAll(const std::vector<TrackDesign>& designs, std::vector<TrackLayout>& layouts,
                 std::vector<TrackOutlines>& outlines, std::map<std::string, std::string>& modules,
                 std::vector<std::string>& errors);

}  // namespace tracktools
