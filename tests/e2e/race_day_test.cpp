// A whole race day on track 1 through the real scenes: the loader gives the seven opponents
// their racing lines by the qualifying order the test stores, the race runs ten laps with the
// player's car steered by the racing-line autopilot (as a player's touches would), and the
// race ends with every car classified.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/race_day_setup.h"

namespace {

constexpr int kTrack = 1;
constexpr long kMaxRuns = 30 * 60 * 8;  // far longer than ten laps

TEST(RaceDay, SevenReplayedOpponentsRaceTenLapsToAFinishThatPlacesEveryCar) {
    race::test::RaceRig rig;
    race::test::RaceDay day;
    // The player's team 1, the weakest, qualified last.
    const std::array<int, 8> grid{10, 2, 7, 12, 5, 9, 3, 1};  // Car1Qualify .. Car8Qualify
    race::test::startRaceDay(rig, day, kTrack, 10, grid, 8);
    race::RaceScene* scene = day.scene;
    int& resultBuilds = day.resultBuilds;
    ASSERT_NE(scene, nullptr) << "the loader opens the race";
    startup::Globals& globals = rig.game().globals;
    for (int c = 2; c <= 8; ++c)
        EXPECT_GT(globals.OpGames[static_cast<std::size_t>(c)].size(), 4000u) << "car " << c;
    for (int p = 1; p <= 10; ++p) EXPECT_FALSE(globals.Path[static_cast<std::size_t>(p)]);

    // Every opponent stands on the slot its team qualified in.
    for (const race::OpponentConfig& opponent : scene->config().opponents) {
        const int slot =
            static_cast<int>(std::find(grid.begin(), grid.end(), opponent.kartId) - grid.begin()) +
            1;
        EXPECT_EQ(opponent.gridSlot, slot) << "car " << opponent.carNumber;
    }

    tracktools::CentreLine centre;
    ASSERT_TRUE(race::test::trackCentre(kTrack, centre));
    lines::DriveStyle style;
    const lines::RacingLine line(centre, style);
    lines::Autopilot pilot(line, style, kTrack);

    while (scene->updateRuns() == 0) rig.runFrames(1);
    // The race scene is gone once the result screen is built, so what the test reads of it is
    // taken every frame before.
    std::array<int, 9> crossings{};
    std::array<bool, 9> finished{};
    for (long run = 0; resultBuilds == 0 && run < kMaxRuns; ++run) {
        race::CarState& car = scene->car();
        const race::LapBook& book = scene->lapBook();
        for (int c = 2; c <= 8; ++c) {
            crossings[static_cast<std::size_t>(c)] = book.opponentCrossings(c);
            finished[static_cast<std::size_t>(c)] = book.opponentFinished(c);
        }
        const bool wantPit = scene->tyres().state().pitCallGiven && book.crossings() < 10;
        car.steerInput = pilot.steer(car, scene->updateRuns(), wantPit);
        rig.runFrames(1);
    }
    ASSERT_EQ(resultBuilds, 1) << "the race ends after the finish";

    // The weakest kart from the back of the grid: every opponent drove its line through
    // eleven crossings and finished before the race ended.
    for (int c = 2; c <= 8; ++c) {
        EXPECT_EQ(crossings[static_cast<std::size_t>(c)], 11) << "car " << c;
        EXPECT_TRUE(finished[static_cast<std::size_t>(c)]) << "car " << c;
    }
    std::set<int> places;
    for (int c = 1; c <= 8; ++c) {
        const auto& place = globals.FinalPositions[static_cast<std::size_t>(c)];
        ASSERT_TRUE(place) << "FinalPosition" << c;
        places.insert(*place);
    }
    EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(globals.FastestLap);
    EXPECT_LT(*globals.FastestLap, 1000000);
}

}  // namespace
