// The fixed numbers of a race that every track is drawn to fit: the grid, the start line, the
// pit-stop trigger, which pit-lane module a track uses and where its bridges stand. All
// positions are world points of the race scene (the background covers x -50..1950, y 0..2000,
// y growing downward); rotations are degrees, clockwise on screen.
#pragma once

#include <span>
#include <string_view>

namespace tracks {

inline constexpr int kTrackCount = 10;

struct Point {
    double x = 0, y = 0;
};

// The outline bodies of surface, walls, pit lane and checkpoints are centred here, so a
// coordinate of their data is world point minus this.
inline constexpr Point kOutlineCentre{950, 1000};
// Half the background's side: outline coordinates lie within -1000..1000.
inline constexpr double kOutlineHalfSize = 1000;

// Grid slot p (1..8): two staggered rows, every car facing -x.
Point gridSlot(int slot);
// The second start side of a two-car online race.
inline constexpr Point kOnlineStartSide2{1390, 1475};

// The `StartFinish` sensor: 20 wide, startFinishHeight(track) high, centred here.
inline constexpr Point kStartFinishCentre{1320, 1435};
inline constexpr double kStartFinishWidth = 20;
double startFinishHeight(int track);

// The `PitSensor` trigger, 10 wide and 120 high.
inline constexpr double kPitSensorWidth = 10;
inline constexpr double kPitSensorHeight = 120;
Point pitSensorCentre(int track);

// The pit-lane module a track uses: "track4pit", "track7pit" or "track1pit".
std::string_view pitModuleName(int track);

struct BridgePlacement {
    std::string_view image;  // "images/bridge.png" or "images/bridge2.png", 140x300
    Point centre;
    double rotationDeg = 0;
};
// The bridges of a track, in building order; empty on tracks without one.
std::span<const BridgePlacement> bridges(int track);

}  // namespace tracks
