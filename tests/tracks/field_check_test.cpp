// The field checker over small hand-made fields: two cars' replayed poses laid out frame by
// frame, so that what overlaps, how long, how close the cars stand in the pits and how their
// laps sit against the session ranges is known exactly.
#include "tools/tracks/field_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracktools {
namespace {

constexpr long kLapFrames[] = {340, 350};  // slots 1 and 2 on track 1: inside their ranges

// A dry line of `slot` on track 1: eleven crossings its lap frames apart, driving along -x at
// height y.
StoredLine line(int slot, float y) {
    StoredLine l;
    l.track = 1;
    l.kind = tracks::PathsKind::Paths;
    l.slot = slot;
    l.alternative = 1;
    l.name = "track1paths line " + std::to_string(2 * slot - 1);
    const long lap = kLapFrames[slot - 1];
    for (int c = 0; c < kLineCrossings; ++c) l.replay.crossingFrames.push_back(10 + c * lap);
    const long frames = l.replay.crossingFrames.back() + 30;
    for (long f = 1; f <= frames; ++f)
        l.replay.poses.push_back({static_cast<float>(2000 - 12 * f), y, 270, false});
    return l;
}

StoredLines field(std::vector<StoredLine> lines) {
    StoredLines s;
    s.tracks = {1};
    s.lines = std::move(lines);
    return s;
}

TEST(FieldCheck, ApartCarsPassAndCarsSideBySideOverlapForTheirFrames) {
    // 40 apart across the road: clear. Then car 2 moves to 10 apart for 90 frames beside car 1.
    StoredLine a = line(1, 1400), b = line(2, 1440);
    const FieldReport clear = checkFields(field({a, b}));
    ASSERT_EQ(clear.tracks.size(), 1u);
    EXPECT_EQ(clear.tracks[0].worstOverlapShare, 0);
    EXPECT_TRUE(clear.problems.empty()) << clear.problems.front();

    for (long f = 100; f < 190; ++f) b.replay.poses[static_cast<std::size_t>(f - 1)].y = 1410;
    const FieldReport close = checkFields(field({a, b}));
    const TrackFieldFigures& t = close.tracks[0];
    EXPECT_NEAR(t.longestOverlapSeconds, 3.0, 1e-9);
    const double raceFrames = static_cast<double>(b.replay.crossingFrames.back());
    EXPECT_NEAR(t.worstOverlapShare, 90 / raceFrames, 1e-9);
    ASSERT_FALSE(close.problems.empty());
    EXPECT_NE(close.problems[0].find("overlap for 3.0 s"), std::string::npos) << close.problems[0];
    // Every field: the dry ones drawn per slot, for the player on each slot.
    EXPECT_EQ(t.fields, 8);
}

TEST(FieldCheck, PitStopsAreHeldToTheirLapAndToRoomBetweenTheCars) {
    StoredLine a = line(1, 1400), b = line(2, 1440);
    for (long f = 2000; f < 2100; ++f) {
        a.replay.poses[static_cast<std::size_t>(f - 1)] = {880, 1280, 270, true};
        b.replay.poses[static_cast<std::size_t>(f - 1)] = {880, 1300, 270, f < 2050};
    }
    a.replay.pitStopLaps = {5};
    b.replay.pitStopLaps = {6, 8};
    const FieldReport report = checkFields(field({a, b}));
    const TrackFieldFigures& t = report.tracks[0];
    EXPECT_NEAR(t.closestPitUnits, 20, 1e-6);
    EXPECT_EQ(t.firstPitLap, 5);
    EXPECT_EQ(t.mostPitStops, 2);
    std::string all;
    for (const std::string& p : report.problems) all += p + "\n";
    EXPECT_NE(all.find("line 1 pits in lap 5"), std::string::npos) << all;
    EXPECT_NE(all.find("line 3 stops 2 times"), std::string::npos) << all;
    EXPECT_NE(all.find("stand 20 units apart in the pits"), std::string::npos) << all;
}

TEST(FieldCheck, SlotLapsAreHeldToTheirPlacesRange) {
    // Slot 2 lapping at slot 1's pace of 325 frames is below its range 330..368.
    StoredLine a = line(1, 1400), b = line(2, 1440);
    for (int c = 0; c < kLineCrossings; ++c)
        b.replay.crossingFrames[static_cast<std::size_t>(c)] = 10 + c * 325;
    const FieldReport report = checkFields(field({a, b}));
    const TrackFieldFigures& t = report.tracks[0];
    EXPECT_EQ(t.lapsInRange[0], 0);
    EXPECT_EQ(t.lapsInRangeSlot[0], 2);
    std::string all;
    for (const std::string& p : report.problems) all += p + "\n";
    EXPECT_NE(all.find("dry slot 2: 0% of its laps in 330..368"), std::string::npos) << all;
}

}  // namespace
}  // namespace tracktools
