// Registers the race scenes with the scene manager, and the `--race T` test entry.
//
// registerRaceScenes is called from start-up's registerScenes, before any scene opens; the
// factories keep the game state for the scenes they make.
//
// The test entry opens a race straight from the command line, without the menus: `--race T`
// stores "CurrentTrack" T (with `--session S` also "Session" S, with `--kart K` "CurrentKart" K)
// and opens the loader `loadrace` once start-up is done, as the weekend hub does; the loader
// opens `game`. On race day it first makes sure the stored qualifying names the field, so every
// opponent gets its racing line. It serves tests and anyone checking the driving; the game's own
// way into a race is the menus. `--trace FILE` writes the race update's trace. `--recorder`
// opens the path recorder's start screen `write` instead, which no screen of the game leads to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "race/race_scene.h"
#include "startup/game_state.h"

namespace race {

inline constexpr const char* kWeekendRaceScene = "game";
inline constexpr const char* kChampionshipRaceScene = "gamex";
inline constexpr const char* kOnlineRaceScene = "game2";

struct RaceRegistration {
    // `--trace FILE`: shared by every race scene of the launch; null for none.
    std::shared_ptr<RaceTrace> trace;
};

// `game`, the weekend race (and free practice), `gamex`, the championship race, `game2`, the online
// race, the path recorder's `write` and `gamewrite` (race/recorder.h), and the loaders `loadrace`,
// `loadracex` and `loadrace2` (race/loaders.h).
void registerRaceScenes(startup::GameState& game, RaceRegistration registration = {});

// The race options of the command line.
struct RaceEntryOptions {
    std::optional<int> track;    // --race T, 1..10
    std::optional<int> session;  // --session S, 1..4
    std::optional<int> kart;     // --kart K, 1..13
    std::string tracePath;       // --trace FILE; empty = none
    bool recorder = false;       // --recorder: the path recorder's start screen `write`
    std::string error;           // why the arguments were refused; empty = fine

    bool ok() const { return error.empty(); }
};

// Takes the race options (`--race T`, `--session S`, `--kart K`, `--trace FILE`, each also as
// `--name=value`, and the switch `--recorder`) out of `args`, leaving the rest for the engine's
// parser.
RaceEntryOptions takeRaceOptions(std::vector<std::string>& args);

// The lines of the usage text for the options above.
std::string raceUsageText();

// After start-up: with `--recorder`, opens `write` without a transition. With a track given, stores
// the keys and opens `loadrace` without a transition. On race day ("Session" 1), when "Car1Qualify"
// .. "Car8Qualify" do not name each kart of the field (`OpKart1` = "CurrentKart", `OpKart2` ..
// `OpKart8`) exactly once, it stores a grid in car order (the player on slot 1, "MyPosition" 1)
// with a console line; an opponent of the player's own team is first given a team outside the
// field.
void openRaceEntry(startup::GameState& game, const RaceEntryOptions& options);

}  // namespace race
