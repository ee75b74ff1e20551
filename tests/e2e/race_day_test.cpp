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

#include "race/loaders.h"
#include "race/race_scene.h"
#include "tests/race/race_rig.h"
#include "tools/lines/autopilot.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"
#include "tracks/track_facts.h"

namespace {

constexpr int kTrack = 1;
constexpr engine::FrameNumber kLoaderFrames = 12 * 30 + 30;  // 12 s and the cross-fade
constexpr long kMaxRuns = 30 * 60 * 8;                       // far longer than ten laps

TEST(RaceDay, SevenReplayedOpponentsRaceTenLapsToAFinishThatPlacesEveryCar) {
    race::test::RaceRig rig;
    race::registerRaceScenes(rig.game());
    // registerRaceScenes replaced the rig's own `game`; register it again to hold the scene.
    race::RaceScene* scene = nullptr;
    rig.app().scenes().registerScene(race::kWeekendRaceScene, [&rig, &scene] {
        auto made = std::make_unique<race::RaceScene>(rig.game(), [](startup::GameState& state) {
            return race::weekendRaceConfig(state.scores(), state.globals);
        });
        scene = made.get();
        return made;
    });
    int resultBuilds = 0;
    rig.app().scenes().registerScene("raceover", [&resultBuilds] {
        return std::make_unique<race::test::StandIn>(resultBuilds);
    });
    rig.app().scenes().registerScene(
        "ad", [&resultBuilds] { return std::make_unique<race::test::StandIn>(resultBuilds); });

    // The field: the player's team 1, the weakest, qualified last; the others in a shuffled order,
    // so the opponent numbers and the grid slots differ.
    engine::Box& scores = rig.scores();
    scores.store("CurrentTrack", kTrack);
    scores.store("Session", race::kRaceDay);
    scores.store("CurrentKart", 1);
    scores.store("NumLaps", 10);
    scores.store("GhostMode", true);
    scores.store("IsRaining", false);
    scores.store("Difficulty", 1);
    scores.store("SoundOn", false);
    scores.store("ShowAds", false);
    startup::Globals& globals = rig.game().globals;
    const int field[] = {1, 3, 9, 5, 12, 7, 2, 10};  // OpKart1 .. OpKart8
    for (int c = 1; c <= 8; ++c) globals.OpKart[static_cast<std::size_t>(c)] = field[c - 1];
    const int grid[] = {10, 2, 7, 12, 5, 9, 3, 1};  // Car1Qualify .. Car8Qualify
    for (int p = 1; p <= 8; ++p) scores.store("Car" + std::to_string(p) + "Qualify", grid[p - 1]);
    scores.store("MyPosition", 8);
    scores.save();

    rig.app().scenes().gotoScene(race::kLoadRaceScene, {engine::SceneEffect::None, 0});
    rig.runFrames(kLoaderFrames);
    ASSERT_NE(scene, nullptr) << "the loader opens the race";
    for (int c = 2; c <= 8; ++c)
        EXPECT_GT(globals.OpGames[static_cast<std::size_t>(c)].size(), 4000u) << "car " << c;
    for (int p = 1; p <= 10; ++p) EXPECT_FALSE(globals.Path[static_cast<std::size_t>(p)]);

    // Every opponent stands on the slot its team qualified in.
    for (const race::OpponentConfig& opponent : scene->config().opponents) {
        const int slot = static_cast<int>(std::find(grid, grid + 8, opponent.kartId) - grid) + 1;
        EXPECT_EQ(opponent.gridSlot, slot) << "car " << opponent.carNumber;
    }

    std::vector<tracktools::TrackDesign> designs;
    std::vector<std::string> errors;
    tracktools::CentreLine centre;
    ASSERT_TRUE(
        tracktools::loadDesigns(DROVIK_SOURCE_DIR "/tracks/designs", designs, errors, {kTrack}) &&
        centre.build(designs.front(), errors));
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
