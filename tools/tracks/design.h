// The track design: the text a person writes to describe a circuit, one file per track
// (tracks/designs/track<T>.track), and its reader and writer.
//
// A design is a list of lines, each a keyword and its values; '#' starts a comment. The road's
// centre line is a polygon of stations in driving order: at a `corner` the road bends round the
// station on an arc of the given radius, and a `point` marks a place on a straight where the
// road's width or the wall gaps change. Widths and gaps are interpolated along the road between
// stations. Coordinates are world points of the race (the background covers x -50..1950 and
// y 0..2000, y growing downward).
//
// The reader and the writer share one table of keywords (kLineKeywords, kStationKeywords), so a
// design written back reads as the same design.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tracks/geometry.h"

namespace tracktools {

enum class KerbSides { None, Inside, Outside, Both };

struct Station {
    Vec2 at;             // world points
    bool corner = true;  // a corner bends round `at`; a point lies on a straight
    double radius = 0;   // corners: centre-line radius in points
    // Values at this station; when absent the track's default holds here.
    std::optional<double> width;        // road width in points, kerbs included
    std::optional<double> wallLeft;     // gap from the road edge to the wall, left of the driver
    std::optional<double> wallRight;    // ... and right of the driver
    std::optional<double> verge;        // drawn run-off beyond each road edge, points
    KerbSides kerbs = KerbSides::Both;  // corners only: where the arc carries kerbs
    bool drift = false;  // corners only: meant to be taken in a drift (may be tighter)
    int line = 0;        // line of the design file, for messages
};

struct BridgeSpot {
    std::string image;       // "images/bridge.png" or "images/bridge2.png"
    Vec2 centre;             // world points
    double rotationDeg = 0;  // clockwise on screen
    int line = 0;
};

// A road on the ground that leads to a bridge end (drawn only; no outline).
struct SideRoad {
    double width = 60;
    std::vector<Vec2> points;  // polyline, world points
    int line = 0;
};

struct CheckpointHint {
    int number = 0;  // 1..9
    Vec2 near;       // the checkpoint stands across the road where the centre line is nearest
    int line = 0;
};

struct Grandstand {
    Vec2 centre;
    double length = 200;     // along the road, points
    double rotationDeg = 0;  // clockwise on screen; 0 runs along +x
    int line = 0;
};

struct TrackDesign {
    int track = 0;                 // 1..10
    std::string title;             // the name on the track's title image
    std::string theme = "meadow";  // colour set of the renderer
    double roadWidth = 140;        // defaults of the stations, points
    double verge = 30;
    double wallLeft = 45;
    double wallRight = 45;
    std::vector<Station> stations;
    std::string pitModule;        // the pit-lane module the track uses, e.g. "track1pit"
    std::vector<Ring> pitPieces;  // pieces of the module this design owns (world points)
    // The lane's open space, where it differs from the pieces (a piece may reach under the
    // wall between lane and road); simple polygons, world points. Empty: the pieces.
    std::vector<Ring> pitLanes;
    std::vector<BridgeSpot> bridges;
    std::vector<SideRoad> sideRoads;
    std::vector<CheckpointHint> checkpoints;
    int trees = 0;  // how many trees the renderer scatters off the track
    std::vector<Grandstand> stands;
    std::vector<Ring> lakes;  // water drawn on the grass, world points
};

// The keywords of a design. Reader and writer both go through kLineKeywords and
// kStationKeywords, so a word is spelled in one place only.
enum class LineKey {
    Track,
    Title,
    Theme,
    Road,
    Verge,
    Walls,
    Corner,
    Point,
    Pit,
    PitPiece,
    PitLane,
    Bridge,
    SideRoad,
    Checkpoint,
    Trees,
    Stand,
    Lake,
};
enum class StationKey { Radius, Width, Walls, Verge, Kerb, Drift, Near };

template <typename Key>
struct Keyword {
    Key key;
    std::string_view word;
    std::string_view usage;  // the values that follow it
    std::string_view meaning;
};

// Keywords that begin a line, in the order the writer emits them.
extern const std::vector<Keyword<LineKey>> kLineKeywords;
// Keywords inside a line after its first values (station attributes, `near`).
extern const std::vector<Keyword<StationKey>> kStationKeywords;
std::string_view wordOf(LineKey key);
std::string_view wordOf(StationKey key);
// Words of the `kerb` value.
std::string_view kerbWord(KerbSides sides);
// A number as the writer spells it: whole numbers without a point, others without trailing 0.
std::string numberText(double v);

struct DesignMessage {
    int line = 0;  // 0: the file as a whole
    std::string text;
};

// Reads a design. Faults (unknown words, bad numbers, missing values) go to `messages`; the
// design then holds what could be read. True when there was no fault.
bool readDesign(std::string_view text, TrackDesign& design, std::vector<DesignMessage>& messages);
// Writes the design in the canonical form: every line that readDesign understands.
std::string writeDesign(const TrackDesign& design);

// Loads track<T>.track from `folder` for each T of `tracks` (all ten when empty), in that
// order. Faults are reported with the file name; false when any file is missing or faulty.
bool loadDesigns(const std::string& folder, std::vector<TrackDesign>& designs,
                 std::vector<std::string>& errors, const std::vector<int>& tracks = {});

}  // namespace tracktools
