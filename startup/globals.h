// The shared globals: the values scenes hand to one another in memory (the box "scores" holds
// what must survive the app).
//
// One Globals lives in the GameState that start-up builds; every scene reaches it through the
// GameState its factory was given. Start values are the ones the game starts with. A global that
// "holds no value" is an empty optional. Numbered globals are arrays indexed by their number
// (OpKart[3] is `OpKart3`), so a scene can pick one by a computed number; unused slots stay
// empty.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace startup {

// A replay list: the pieces of a split `RecordedPath` (see splitit), in order.
using ReplayList = std::vector<std::string>;

inline constexpr int kCars = 8;  // cars of a race: 1 the player, 2..8 the opponents

struct Globals {
    // The build behaves as the phone build that has a back key: only then is the key listener
    // registered and does a scene install `backFunc`. Never changed.
    static constexpr bool IsAndroid = true;

    // Track 1..10 of the path recorder. Default 1.
    int TrackID = 1;
    // The path recorder's grid slot 1..8, kart 1..12 (drawn to suit the slot) and weather, set
    // by its start screen. No value until then. `IsRaining` is not the store key of that name.
    std::optional<int> StartFrom;
    std::optional<int> CarID;
    std::optional<bool> IsRaining;

    // Replay list of the single opponent of an online race. Default empty.
    ReplayList OpGame;
    // `OpGame2` .. `OpGame8` at [2] .. [8]: replay lists of opponents 2..8. Default empty.
    std::array<ReplayList, kCars + 1> OpGames;
    // `OpKart1` .. `OpKart8` at [1] .. [8]: team 1..13 of each car of the weekend field.
    // Default: `OpKart2` .. `OpKart8` = 2 .. 8, `OpKart1` holds no value.
    std::array<std::optional<int>, kCars + 1> OpKart{
        std::nullopt, std::nullopt, 2, 3, 4, 5, 6, 7, 8};
    // `Path1` .. `Path10` at [1] .. [10]: `RecordedPath` text of each grid slot, from the track
    // data to the race-day loaders. Default: `Path2` .. `Path8` empty text, the others no value.
    std::array<std::optional<std::string>, 11> Path{
        std::nullopt, std::nullopt, "", "", "", "", "", "", "", std::nullopt, std::nullopt};

    // --- RaceResult: set by a race scene when a run ends, for the screen that follows ---
    // The player's place 1 or 2 in an online race. Default 8.
    int FinalPosition = 8;
    // The player's race time, in frames (30 a second). Default 300.
    int FinalTime = 300;
    // `ClockText` of FinalTime. No value until the first finish.
    std::optional<std::string> FinalTimeText;
    // Best lap of the run just ended, in frames; 1000000 when it completed no lap. No value
    // until the first run ends.
    std::optional<int> FastestLap;
    // `ClockText` of FastestLap; empty text when the run completed no lap.
    std::optional<std::string> FastestLapText;
    // `FinalPosition1` .. `FinalPosition8` at [1] .. [8]: finishing place 1..8 of each car.
    std::array<std::optional<int>, kCars + 1> FinalPositions;
    // A race-time record was set. Default false.
    bool NewRecord = false;
    // The last online race was recorded to "data.txt". Default false.
    bool WriteFile = false;

    // --- Online race ---
    // Team 1..13 of the downloaded race's car. Default 2.
    int OtherCar = 2;
    // Start side 1 or 2 of the downloaded race's car. Default 1.
    int SideID = 1;
    // Race id of the race chosen in a race list, for the race download. Default empty.
    std::string DownloadRace;

    // Entry p-1: the team at place p of the last session classification. Start-up fills it
    // with 1..8.
    std::vector<int> CarsPracticePositions;

    // --- Screens ---
    // The garage's continue starts a championship (set by the championship start). Default
    // false. Not the store key "ChampMode".
    bool ChampMode = false;
    // The garage chooses the online kart (set by the online hub's Car button). Default false.
    bool MultiMode = false;
    // The last run set a lap record (the weekend and championship result screens). Default false.
    bool NewLapRecord = false;
    // Which classification the session result list shows: "Practice" or "Qualify". Default
    // empty (set before the list opens).
    std::string ShowType;

    // The back action of the scene on screen; empty = nothing happens on the back key.
    std::function<void()> backFunc;

    // --- Adverts ---
    // The scene that the ad break opens next. Default "menu".
    std::string SceneToGo = "menu";
    // An interstitial advert has loaded at least once this launch; never false again.
    bool ShowInter = false;
};

}  // namespace startup
