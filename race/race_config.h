// RaceConfig: everything a race scene needs to know before it builds, read once from the box
// "scores" and the globals. One race scene serves the weekend, the championship, the online race
// and the path recorder; what differs between them is this record, made by one factory per
// variant. The weekend and the championship share one reader over their own keys; the online race
// and the recorder will fill the same fields from theirs (start sides, the recorder's globals).
//
// The factory is where outside input is checked: a stored value out of its range falls back to
// the rule of the race or to its default, with a console line, so the scene itself never sees a
// track 0 or a grid slot 9.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "race/kart_tuning.h"
#include "startup/globals.h"

namespace race {

inline constexpr int kTrackCount = 10;
inline constexpr int kCarCount = 8;  // car 1 the player, 2..8 the opponents
inline constexpr int kLayoutCount = 6;
inline constexpr int kCameraModes = 3;

// "Session" values of the weekend.
enum Session : int { kRaceDay = 1, kQualifying = 2, kPractice = 3, kFreePractice = 4 };

enum class RaceVariant { Weekend, Championship, Online, Recorder };

// A point of the world group, content units.
struct WorldPoint {
    double x = 0, y = 0;
    bool operator==(const WorldPoint&) const = default;
};

struct OpponentConfig {
    int carNumber = 2;           // 2..8: `CarID` of its body, index of `OpKart`/`OpGame`
    int kartId = 2;              // team 1..13: its kart sheet and `myID`
    int gridSlot = 2;            // 1..8, where it starts
    WorldPoint start;            // world position of that slot
    startup::ReplayList replay;  // the split `RecordedPath` it replays; empty = stands still
};

struct RaceConfig {
    RaceVariant variant = RaceVariant::Weekend;
    std::string sceneName = "game";  // the scene's own name, for console lines

    // --- Track and session ---
    int track = 1;            // 1..10
    int session = kPractice;  // a weekend "Session" value (the variants map theirs onto it)
    int laps = 3;             // laps to drive: 3 in practice and qualifying
    bool raining = false;     // wet race: sprays, drops, rain loop, wet grip
    // Opponents race (visible at alpha 1, replaying, on the leaderboard); false in the solo
    // sessions, where they are built at alpha 0 and stand still.
    bool opponentsRace = false;
    // Opponents pass through the player's car; forced on when they do not race.
    bool ghostMode = true;

    // --- Settings as read at the build (the pause menu may change the first three) ---
    bool soundOn = true;
    bool vibeOn = true;
    int cameraMode = 1;    // 1 dynamic, 2 fixed 1.0, 3 fixed 0.75
    int buttonLayout = 2;  // `ControlLayout` 1..6
    bool hd = false;       // "HD", for HDPackCheck
    bool hdTiles = false;  // draw the HD pack's tiles from the documents directory (recorder)

    // --- The player's car ---
    int kartId = 1;           // team 1..13 (or the car variant's car): sheet and `KartTuning` row
    int team = 1;             // the player's team, for the leaderboard (differs in the car variant)
    bool carVariant = false;  // free practice with "JoyRide": the one-frame car image
    int gridSlot = 1;         // 1..8
    WorldPoint start;         // world position of the player's slot
    std::string gridOrdinal = "1st";  // ordinal of the grid slot, for the position text
    // Where the player's minimap dot starts. Race day: the slot whose "Car<p>Qualify" holds the
    // player's team (the grid slot when no key holds it); alone: the slot the car starts from
    // (1 in the weekend's solo sessions, the recorder's slot, the online start side).
    int qualifiedSlot = 1;

    // --- Opponents: cars 2..8 in car-number order ---
    std::vector<OpponentConfig> opponents;

    // --- HUD ---
    // Text at (90, 28): empty on race day (the position text shows), else the session label
    // ("Qualifying", "Practice").
    std::string sessionLabel;

    // --- Sounds ---
    bool backgroundEngines = false;  // `bg1` on channel 7 from GO (race day)

    // --- Ways out ---
    std::string endGameTarget = "raceover";    // after the finish
    std::string endActionTarget = "raceover";  // the pause menu's end button
    bool endGameViaAdBreak = true;
    double endOfRaceDelayMs = 1000;  // from the car's stop after the finish to `endGame`

    // --- Recording (online race, path recorder) ---
    bool recording = false;

    // --- The online race: two cars ---
    int placedCars = kCarCount;     // cars that take places (2 online)
    bool opponentsInOrder = false;  // an opponent's checkpoints and lines count in order
    bool leaderboard = true;        // race day's leaderboard (none online)
    // endGame hands on `FinalPosition` (the player's place of two) and `WriteFile` instead of
    // `FinalPosition1`..`FinalPosition8`, and the end sound is the online one.
    bool onlineResult = false;
    bool endActionViaAdBreak = true;
    // endGame sets `WriteFile` to whether "data.txt" holds the whole drive (the online race
    // always; the path recorder too).
    bool handsOnWriteFile = false;
    bool symmetricZoom = false;  // camera mode 1 zooms in alike for both sides
    bool shakeCamera = false;    // the contact shake moves the camera group (no shake group)
    bool carSheetOnly = false;   // the drawn car uses the car sheet at the kart scale, nothing else

    // The row offset of the player's start from the front row (80 on an even slot), which
    // lifts the start lights.
    double startRowOffset() const;
    // World group position that puts the player's start at the screen centre (240, 160).
    WorldPoint worldOrigin() const;
};

// "1st", "2nd", "3rd", "4th" .. "8th" (any other number: its digits and "th").
std::string ordinal(int place);

// The weekend race `game`: the weekend keys of the box "scores" and the globals `OpKart2` ..
// `OpKart8` and `OpGame2` .. `OpGame8`. Values out of range fall back with a console line.
RaceConfig weekendRaceConfig(const engine::Box& scores, const startup::Globals& globals);

// The championship race `gamex`: the same race on the championship keys ("ChampTrack",
// "ChampKart1" .. "ChampKart8", "SessionChamp", "NumLapsChamp", "GhostModeChamp",
// "IsRainingChamp", "MyPositionChamp", "Car<p>QualifyChamp"); no free practice; it leaves to
// `raceoverx`, or from race day's end button to `trackstartx`.
RaceConfig championshipRaceConfig(const engine::Box& scores, const startup::Globals& globals);

// The online race `game2`: two cars on the start sides. "Session" 3 races the downloaded drive
// (`OpGame`, kart `OtherCar`, from side `SideID`; the player on the other side), recorded while
// "GhostModeMulti" is on, and leaves to `raceover2`; "Session" 4 creates a race alone, always
// recorded, and leaves to `upload` directly. "MultiKart", "NumLapsMulti", always dry; the end
// button leaves for `multi`.
RaceConfig onlineRaceConfig(const engine::Box& scores, const startup::Globals& globals);

// The path recorder's race `gamewrite`: a qualifying session (alone, the other cars hidden on
// slots 2 to 8) of ten laps from grid slot `StartFrom`, placed as on race day, on track
// `TrackID` with kart `CarID` and rain from the global `IsRaining` (not the store key), always
// recorded. endGame opens `uploadwrite` directly with `WriteFile`; the end button opens `menu`.
RaceConfig recorderRaceConfig(const engine::Box& scores, const startup::Globals& globals);

// The recorder's karts 1..12 (kart 13 is never drawn); laps always 10.
inline constexpr int kRecorderKartCount = 12;
inline constexpr int kRecorderLaps = 10;

// Online "Session" values.
inline constexpr int kOnlineRaceSession = 3;
inline constexpr int kOnlineCreateSession = 4;

}  // namespace race
