// The content checker: every outline module of every track against the polygon rules and
// against what a race needs of it, with real geometry (region unions and differences), so that
// a gap of any size between pieces is found.
//
// The outlines are taken as the race gets them (TrackData), normally through the game's own
// constructors; the design's layout says where the road is meant to be.
#pragma once

#include <string>
#include <vector>

#include "tools/tracks/layout.h"
#include "tools/tracks/outlines.h"

namespace tracktools {

// The outlines of one track in world points (the bridge's in its image frame).
struct TrackData {
    std::vector<Ring> surface, walls, pit, bridge;
    std::vector<std::vector<Ring>> checkpoints;  // what each of the nine constructors gives
    std::vector<std::string> problems;           // found while reading the records
};

// Reads track T's outlines through the game's constructors, checking the records themselves
// (names, fixture values, piece counts) on the way.
TrackData dataFromLibrary(int track);
// The outlines as the generator made them (no records involved).
TrackData dataFromOutlines(const TrackLayout& layout, const TrackOutlines& outlines);

struct TrackReport {
    int track = 0;
    double lapLength = 0;  // centre line, points
    double lapFrames = 0;  // at kart 1's cruise speed
    int surfacePieces = 0, wallPieces = 0;
    std::vector<std::string> problems;
};

// Computer lap times of the session ranges, after the offset: slot 1's lower bound to slot 8's
// upper bound, frames; [T - 1] for track T. The stored racing lines lap inside them too.
struct LapRange {
    double lo, hi;
};
inline constexpr LapRange kLapRanges[10] = {{323, 414}, {420, 540}, {330, 460}, {388, 510},
                                            {518, 630}, {462, 635}, {428, 555}, {480, 610},
                                            {388, 500}, {478, 610}};

// Kart 1's cruise speed, points a frame: lap length / this = the lap's frames.
inline constexpr double kCruiseSpeed = 12.4;

TrackReport checkTrack(const TrackLayout& layout, const TrackData& data);
// Checks all tracks, including what holds between them (track 1 the shortest lap, track 5 the
// longest, the shared pit-lane module fitting every track that uses it).
std::vector<TrackReport> checkTracks(const std::vector<TrackLayout>& layouts,
                                     const std::vector<TrackData>& data);

// "track 3: ok, lap 5012 points (404.2 frames in 330..460), 55 surface and 120 wall pieces"
// or "track 3: 2 problems" followed by one indented line per problem.
std::string reportText(const TrackReport& report);

}  // namespace tracktools
