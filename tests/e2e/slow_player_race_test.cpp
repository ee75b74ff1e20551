// A race day of five laps on each track, the player starting from the back of the grid and
// driving slower than any computer car's session range allows: the computer cars, replaying
// their racing lines, all finish ahead of the player, so the player is classified last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/classification.h"
#include "tests/e2e/race_day_setup.h"

namespace {

constexpr int kLaps = 5;
constexpr long kMaxRuns = 30 * 60 * 6;

class SlowPlayerRace : public ::testing::TestWithParam<int> {};

TEST_P(SlowPlayerRace, FinishesLastFromTheBackOfTheGrid) {
    const int track = GetParam();
    race::test::RaceRig rig;
    race::test::RaceDay day;
    race::test::startRaceDay(rig, day, track, kLaps, {12, 10, 9, 7, 5, 3, 2, 1}, 8);
    race::RaceScene* scene = day.scene;
    int& resultBuilds = day.resultBuilds;
    ASSERT_NE(scene, nullptr);
    tracktools::CentreLine centre;
    ASSERT_TRUE(race::test::trackCentre(track, centre));
    lines::DriveStyle style;
    const lines::RacingLine line(centre, style);
    lines::Autopilot pilot(line, style, track);

    // The player's car held to 70 % of its top speed: its laps take longer than the slowest
    // slot's range allows on every track.
    constexpr double kSlowShare = 0.7;
    while (scene->updateRuns() == 0) rig.runFrames(1);
    const double slowTop = kSlowShare * scene->car().topSpeed;
    std::vector<int> playerLaps;
    for (long run = 0; resultBuilds == 0 && run < kMaxRuns; ++run) {
        race::CarState& car = scene->car();
        const race::LapBook& book = scene->lapBook();
        if (!car.tyreBlown) car.topSpeed = std::min(car.topSpeed, slowTop);
        const int crossings = book.crossings();
        const bool wantPit = scene->tyres().state().pitCallGiven && crossings < kLaps;
        car.steerInput = pilot.steer(car, scene->updateRuns(), wantPit);
        rig.runFrames(1);
        if (resultBuilds == 0 && scene->lapBook().crossings() != crossings && crossings >= 1)
            playerLaps.push_back(scene->lapBook().lastLapFrames());
    }
    const screens::DrawBounds slowest = screens::sessionDrawBounds(track, 8);
    for (int lap : playerLaps) EXPECT_GT(lap, slowest.highFrames) << "the player drives slowly";
    ASSERT_EQ(resultBuilds, 1) << "the race ends after the player's finish";
    const startup::Globals& globals = rig.game().globals;
    ASSERT_TRUE(globals.FinalPositions[1]);
    EXPECT_EQ(*globals.FinalPositions[1], 8) << "track " << track;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, SlowPlayerRace, ::testing::Range(1, 11));

}  // namespace
