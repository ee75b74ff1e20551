// A race day through the real loader and race scene, as the end-to-end races set it up: the
// player's team 1 with a field of seven, the grid by a stored qualifying, the race scene held
// so the test can steer the player, and the result and advert scenes as stand-ins.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "race/loaders.h"
#include "race/race_scene.h"
#include "tests/race/race_rig.h"
#include "tools/lines/autopilot.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"

namespace race::test {

struct RaceDay {
    RaceScene* scene = nullptr;
    int resultBuilds = 0;  // the race is over once the result screen is built
};

// Stores the race day on `track` over `laps` laps, `grid` the teams of grid slots 1..8 and
// `myPosition` the player's slot, and opens the loader; returns once the race scene stands.
inline void startRaceDay(RaceRig& rig, RaceDay& day, int track, int laps,
                         const std::array<int, 8>& grid, int myPosition) {
    registerRaceScenes(rig.game());
    // registerRaceScenes replaced the rig's own `game`; register it again to hold the scene.
    rig.app().scenes().registerScene(kWeekendRaceScene, [&rig, &day] {
        auto made = std::make_unique<RaceScene>(rig.game(), [](startup::GameState& state) {
            return weekendRaceConfig(state.scores(), state.globals);
        });
        day.scene = made.get();
        return made;
    });
    for (const char* name : {"raceover", "ad"})
        rig.app().scenes().registerScene(
            name, [&day] { return std::make_unique<StandIn>(day.resultBuilds); });

    // The field: the player's team 1 and the others in a shuffled order, so the opponent
    // numbers and the grid slots differ.
    engine::Box& scores = rig.scores();
    scores.store("CurrentTrack", track);
    scores.store("Session", kRaceDay);
    scores.store("CurrentKart", 1);
    scores.store("NumLaps", laps);
    scores.store("GhostMode", true);
    scores.store("IsRaining", false);
    scores.store("Difficulty", 1);
    scores.store("SoundOn", false);
    scores.store("ShowAds", false);
    startup::Globals& globals = rig.game().globals;
    const int field[] = {1, 3, 9, 5, 12, 7, 2, 10};  // OpKart1 .. OpKart8
    for (int c = 1; c <= 8; ++c) globals.OpKart[static_cast<std::size_t>(c)] = field[c - 1];
    for (int p = 1; p <= 8; ++p)
        scores.store("Car" + std::to_string(p) + "Qualify", grid[static_cast<std::size_t>(p - 1)]);
    scores.store("MyPosition", myPosition);
    scores.save();

    constexpr engine::FrameNumber kLoaderFrames = 12 * 30 + 30;  // 12 s and the cross-fade
    rig.app().scenes().gotoScene(kLoadRaceScene, {engine::SceneEffect::None, 0});
    rig.runFrames(kLoaderFrames);
}

// The centre line of `track`, for the autopilot that steers the player.
inline bool trackCentre(int track, tracktools::CentreLine& centre) {
    std::vector<tracktools::TrackDesign> designs;
    std::vector<std::string> errors;
    return tracktools::loadDesigns(DROVIK_SOURCE_DIR "/tracks/designs", designs, errors, {track}) &&
           centre.build(designs.front(), errors);
}

}  // namespace race::test
