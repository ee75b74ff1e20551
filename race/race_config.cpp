/*
 * Turns the stored settings in the "scores" box and the startup globals into one RaceConfig, the
 * plain description a race scene is built from. Weekend and championship share a builder that
 * takes a table of key names; the online race and the recorder fill their configs themselves.
 * Stored values pass through small readers that check type and range and put a fallback in place
 * of bad ones, so a damaged setting still gives a usable race. The session is settled early
 * because laps, grid, replays and end scenes depend on it. Box and globals are only read, so the
 * replay lists must be ready before a config is made.
 */
#include "race/race_config.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "engine/core/console.h"
#include "tracks/track_facts.h"

namespace race {

namespace {

WorldPoint gridSpot(int slot) {
    tracks::Point p = tracks::gridSlot(slot);
    return {p.x, p.y};
}

// The finite test comes first and the 1e9 limits before the cast, because converting a double that
// does not fit an int is undefined. A stored 3.0 gives 3; 3.5, NaN, 2e9 or a value that is no
// number gives nothing.
std::optional<int> wholeNumber(const engine::Value& value) {
    auto number = value.number();
    if (!number || !std::isfinite(*number) || std::floor(*number) != *number) return std::nullopt;
    if (*number < -1e9 || *number > 1e9) return std::nullopt;
    return static_cast<int>(*number);
}

// A whole number in lo..hi from the box; anything else gives `fallback` and a console line.
int readRange(const engine::Box& scores, std::string_view key, int lo, int hi, int fallback,
              std::string_view fallbackRule) {
    engine::Value value = scores.retrieve(key);
    // A missing key takes the same path as a wrong one: wholeNumber yields nothing, so the
    // fallback is used and reported.
    if (auto n = wholeNumber(value); n && *n >= lo && *n <= hi) return *n;
    engine::console("race: \"" + std::string(key) + "\" holds " + engine::describe(value) +
                    ", not " + std::to_string(lo) + ".." + std::to_string(hi) + "; using " +
                    std::string(fallbackRule));
    return fallback;
}

// A key that was never stored gives the fallback silently, as on a first start. Only a stored
// value of another type is reported, unlike readRange, which reports whatever it turns down.
bool readFlag(const engine::Box& scores, std::string_view key, bool fallback) {
    engine::Value value = scores.retrieve(key);
    if (auto b = value.boolean()) return *b;
    if (!value.isNothing())
        engine::console("race: \"" + std::string(key) + "\" holds " + engine::describe(value) +
                        ", not true or false; using " + (fallback ? "true" : "false"));
    return fallback;
}

}  // namespace

// Measured against slot 1, so a car starting there gets 0.
double RaceConfig::startRowOffset() const {
    return start.y - gridSpot(1).y;
}

// The shift that brings the start spot to (240, 160), the point the pause overlay is centred on. A
// start at (300, 500) gives (-60, -340), and adding the two gives (240, 160) again.
WorldPoint RaceConfig::worldOrigin() const {
    return {240 - start.x, 160 - start.y};
}

// The endings are right up to 20, after which 21 would read "21th". Callers pass grid slots, none
// above kCarCount.
std::string ordinal(int place) {
    switch (place) {
        case 1:
            return "1st";
        case 2:
            return "2nd";
        case 3:
            return "3rd";
        default:
            return std::to_string(place) + "th";
    }
}

namespace {

// The keys a race variant reads, where the weekend and the championship differ.
struct SessionKeys {
    RaceVariant variant;
    const char* sceneName;
    const char* track;
    const char* team;
    // Looked up only when the session is neither qualifying nor practice; those two have a fixed
    // lap count.
    const char* laps;
    const char* ghost;
    const char* session;
    const char* rain;
    // Read on race day only; in other sessions the player starts from slot 1.
    const char* myPosition;
    const char* qualifySuffix;  // "Car" + p + suffix: the team in grid slot p
    bool freePractice;          // the weekend's session 4 (and its car variant)
    bool fieldFromBox;          // opponents' teams from "ChampKart<c>", else `OpKart<c>`
};

// Filled by position, so the order must follow the fields of SessionKeys. Swapping two keys, or
// the two flags at the end, would still compile.
constexpr SessionKeys kWeekendKeys{RaceVariant::Weekend,
                                   "game",
                                   "CurrentTrack",
                                   "CurrentKart",
                                   "NumLaps",
                                   "GhostMode",
                                   "Session",
                                   "IsRaining",
                                   "MyPosition",
                                   "Qualify",
                                   true,
                                   false};
// The player's team is "ChampKart1", the first of the numbered keys whose entries from 2 on hold
// the opponents' teams.
constexpr SessionKeys kChampionshipKeys{RaceVariant::Championship,
                                        "gamex",
                                        "ChampTrack",
                                        "ChampKart1",
                                        "NumLapsChamp",
                                        "GhostModeChamp",
                                        "SessionChamp",
                                        "IsRainingChamp",
                                        "MyPositionChamp",
                                        "QualifyChamp",
                                        false,
                                        true};

// Only two lengths are accepted, so a range check would not do: a stored 7 lies between them and
// still becomes 10.
int readLapsKey(const engine::Box& scores, const char* key) {
    engine::Value value = scores.retrieve(key);
    if (auto n = wholeNumber(value); n && (*n == 5 || *n == 10)) return *n;
    engine::console("race: \"" + std::string(key) + "\" holds " + engine::describe(value) +
                    ", not 5 or 10; using the default 10");
    return 10;
}

// Shared by weekend and championship. The session is read before everything that branches on it,
// and the qualifying table is filled before the player and the opponents look themselves up in it.
RaceConfig raceConfigFrom(const SessionKeys& keys, const engine::Box& scores,
                          const startup::Globals& globals) {
    RaceConfig config;
    config.variant = keys.variant;
    config.sceneName = keys.sceneName;

    config.soundOn = readFlag(scores, "SoundOn", true);
    config.vibeOn = readFlag(scores, "VibeOn", true);
    config.track = readRange(scores, keys.track, 1, kTrackCount, 1, "track 1");
    config.team = readRange(scores, keys.team, 1, kTeamCount, 1, "team 1");
    // The default kart is the team's own; the free-practice car variant below may replace it while
    // the team stays.
    config.kartId = config.team;
    // Free practice exists only in the weekend, so the same stored number in the championship is
    // out of range and becomes race day.
    const int lastSession = keys.freePractice ? kFreePractice : kPractice;
    config.session = readRange(scores, keys.session, kRaceDay, lastSession, kRaceDay,
                               "the default 1 (race day)");
    // Kept aside for now: it counts on race day only, as the other sessions force ghost mode on
    // further down.
    bool ghostMode = readFlag(scores, keys.ghost, false);
    config.hd = readFlag(scores, "HD", false);
    config.raining = readFlag(scores, keys.rain, false);
    config.buttonLayout = readRange(scores, "ButConfig", 1, kLayoutCount, 2, "the default 2");

    const bool raceDay = config.session == kRaceDay;
    if (config.session == kQualifying || config.session == kPractice)
        config.laps = 3;
    else
        config.laps = readLapsKey(scores, keys.laps);

    // The order of the tests matters: "JoyRide" is looked up only in the weekend's free practice,
    // so a flag left on cannot change the kart in another session.
    if (keys.freePractice && config.session == kFreePractice &&
        readFlag(scores, "JoyRide", false)) {
        config.carVariant = true;
        config.kartId = readRange(scores, "CurrentCar", 1, kTeamCount, 1, "car 1");
    }
    config.cameraMode = readRange(scores, "Camera", 1, kCameraModes, 1, "the default 1");

    config.gridSlot = 1;
    if (raceDay)
        config.gridSlot = readRange(scores, keys.myPosition, 1, kCarCount, 1, "grid slot 1");
    config.start = gridSpot(config.gridSlot);
    config.gridOrdinal = ordinal(raceDay ? config.gridSlot : 1);

    config.opponentsRace = raceDay;
    config.ghostMode = raceDay ? ghostMode : true;

    // On race day every opponent moves to the slot where its team qualified; one that no
    // qualifying key names keeps the slot of its car number.
    std::array<std::optional<int>, kCarCount + 1> qualified;
    // Indexed by grid slot from 1, entry 0 unused. The values need no range check: they are only
    // compared with valid team numbers, and an empty entry equals none of them.
    if (raceDay)
        for (int p = 1; p <= kCarCount; ++p)
            qualified[static_cast<std::size_t>(p)] =
                wholeNumber(scores.retrieve("Car" + std::to_string(p) + keys.qualifySuffix));
    // The slot where the player's team stands in the qualifying keys, which may differ from
    // gridSlot, the place the car starts from. Without a match it falls back to gridSlot; with
    // duplicates the lowest slot wins.
    config.qualifiedSlot = config.gridSlot;
    if (raceDay) {
        for (int p = 1; p <= kCarCount; ++p) {
            if (qualified[static_cast<std::size_t>(p)] == config.team) {
                config.qualifiedSlot = p;
                break;
            }
        }
    }

    // Car 1 is the player, so opponents count from 2. The globals' arrays are indexed by car
    // number too, with no shift.
    for (int c = 2; c <= kCarCount; ++c) {
        OpponentConfig opponent;
        opponent.carNumber = c;
        std::optional<int> kart;
        std::string source;
        if (keys.fieldFromBox) {
            source = "\"ChampKart" + std::to_string(c) + "\"";
            kart = wholeNumber(scores.retrieve("ChampKart" + std::to_string(c)));
        } else {
            source = "OpKart" + std::to_string(c);
            kart = globals.OpKart[static_cast<std::size_t>(c)];
        }
        // The car number can stand in for a team because kCarCount is below kTeamCount: car 5 with
        // a stored 0 or 14 drives for team 5.
        if (kart && *kart >= 1 && *kart <= kTeamCount) {
            opponent.kartId = *kart;
        } else {
            engine::console("race: " + source + " holds " +
                            (kart ? std::to_string(*kart) : std::string("nothing")) +
                            ", not a team 1..13; using team " + std::to_string(c));
            opponent.kartId = c;
        }
        opponent.gridSlot = c;
        if (raceDay) {
            // With kart 7 for car 3 and "Car5Qualify" holding 7, car 3 moves to slot 5. Teams must
            // differ between cars, or two cars would find the same slot.
            for (int p = 1; p <= kCarCount; ++p) {
                if (qualified[static_cast<std::size_t>(p)] == opponent.kartId) {
                    opponent.gridSlot = p;
                    break;
                }
            }
            // Taken by car number, not by grid slot: the loader has already matched each drive to
            // the car's qualifying place.
            opponent.replay = globals.OpGames[static_cast<std::size_t>(c)];
        }
        // Must follow the search above, since the spot depends on the final slot.
        opponent.start = gridSpot(opponent.gridSlot);
        config.opponents.push_back(std::move(opponent));
    }

    if (raceDay)
        config.sessionLabel.clear();
    else if (config.session == kQualifying)
        config.sessionLabel = "Qualifying";
    else
        config.sessionLabel = "Practice";

    config.backgroundEngines = raceDay;
    // Free practice is left out on purpose of this test: ending it early leads to the menu, not to
    // a result screen.
    const bool soloSession = config.session == kQualifying || config.session == kPractice;
    if (keys.variant == RaceVariant::Championship) {
        config.endGameTarget = "raceoverx";
        // Ending qualifying or practice early opens the same scene as finishing it; ending race
        // day goes back to the track start.
        config.endActionTarget = soloSession ? "raceoverx" : "trackstartx";
    } else {
        // Finishing free practice has a result scene of its own; breaking it off, like breaking
        // off race day, returns to the menu.
        config.endGameTarget = config.session == kFreePractice ? "practiceover" : "raceover";
        config.endActionTarget = soloSession ? "raceover" : "menu";
    }
    config.endGameViaAdBreak = true;
    config.endOfRaceDelayMs = raceDay ? 4000 : 1000;
    config.recording = false;
    return config;
}

}  // namespace

RaceConfig weekendRaceConfig(const engine::Box& scores, const startup::Globals& globals) {
    return raceConfigFrom(kWeekendKeys, scores, globals);
}

RaceConfig championshipRaceConfig(const engine::Box& scores, const startup::Globals& globals) {
    return raceConfigFrom(kChampionshipKeys, scores, globals);
}

// Builds both online forms, racing a downloaded drive and creating one. The `create` flag, taken
// from the stored session, decides nearly every difference between them.
RaceConfig onlineRaceConfig(const engine::Box& scores, const startup::Globals& globals) {
    RaceConfig config;
    config.variant = RaceVariant::Online;
    config.sceneName = "game2";
    config.soundOn = readFlag(scores, "SoundOn", true);
    config.vibeOn = readFlag(scores, "VibeOn", true);
    config.track = readRange(scores, "CurrentTrack", 1, kTrackCount, 1, "track 1");
    config.team = readRange(scores, "MultiKart", 1, kTeamCount, 1, "team 1");
    config.kartId = config.team;
    config.laps = readLapsKey(scores, "NumLapsMulti");
    // The weekend uses this same key with other meanings, so the number is translated below into
    // race day or free practice before anything else sees it.
    const int onlineSession = readRange(scores, "Session", kOnlineRaceSession, kOnlineCreateSession,
                                        kOnlineRaceSession, "3 (race a downloaded race)");
    const bool create = onlineSession == kOnlineCreateSession;
    // Defaults to on, where weekend and championship default to off.
    const bool ghostMode = readFlag(scores, "GhostModeMulti", true);
    config.hd = readFlag(scores, "HD", false);
    config.raining = false;  // always dry
    config.buttonLayout = readRange(scores, "ButConfig", 1, kLayoutCount, 2, "the default 2");
    config.cameraMode = readRange(scores, "Camera", 1, kCameraModes, 1, "the default 1");
    // Unlike the weekend's variant this leaves kartId at the team and never reads "CurrentCar".
    config.carSheetOnly = create && readFlag(scores, "JoyRide", false);

    // The race against a downloaded drive runs as race day does (a visible opponent, places,
    // engines); creating one runs alone, as free practice does.
    config.session = create ? kFreePractice : kRaceDay;
    config.opponentsRace = !create;
    config.ghostMode = create ? true : ghostMode;
    // Creating a race must record whatever the setting says, as the drive is what gets uploaded;
    // against an opponent the ghost setting decides.
    config.recording = create || ghostMode;

    // Side 1 is grid slot 1's spot, side 2 the spot 80 further down; the opponent starts where
    // its drive was recorded, the player on the other side.
    const bool opponentOnSide1 = !create && globals.SideID == 1;
    const int playerSide = opponentOnSide1 ? 2 : 1;
    const int opponentSide = opponentOnSide1 ? 1 : 2;
    auto sideSpot = [](int side) {
        return side == 1 ? gridSpot(1)
                         : WorldPoint{tracks::kOnlineStartSide2.x, tracks::kOnlineStartSide2.y};
    };
    // Holds the side number here. For side 2 the start is the special online spot, not
    // gridSpot(2), so do not derive the position from this slot.
    config.gridSlot = playerSide;
    config.start = sideSpot(playerSide);
    config.gridOrdinal = ordinal(1);
    config.qualifiedSlot = playerSide;

    OpponentConfig opponent;
    opponent.carNumber = 2;
    // An unusable car number becomes 2 without a console line.
    opponent.kartId =
        globals.OtherCar >= 1 && globals.OtherCar <= kTeamCount ? globals.OtherCar : 2;
    opponent.gridSlot = opponentSide;
    opponent.start = sideSpot(opponentSide);
    if (!create) opponent.replay = globals.OpGame;
    // Added when creating too, but then without a replay.
    config.opponents.push_back(std::move(opponent));

    config.sessionLabel = create ? "Create Race" : "";
    config.backgroundEngines = !create;
    config.placedCars = 2;
    config.opponentsInOrder = true;
    config.leaderboard = false;
    config.onlineResult = true;
    config.symmetricZoom = true;
    config.shakeCamera = true;
    config.endGameTarget = create ? "upload" : "raceover2";
    config.endGameViaAdBreak = !create;
    config.endActionTarget = "multi";
    config.endActionViaAdBreak = true;
    config.endOfRaceDelayMs = 1000;
    return config;
}

namespace {

// A recorder global out of its range: the start screen sets every one, so this is a scene opened
// some other way; the fallback keeps the race buildable.
int recorderGlobal(const std::optional<int>& value, const char* name, int lo, int hi,
                   int fallback) {
    if (value && *value >= lo && *value <= hi) return *value;
    engine::console("gamewrite: " + std::string(name) + " holds " +
                    (value ? std::to_string(*value) : std::string("nothing")) + ", not " +
                    std::to_string(lo) + ".." + std::to_string(hi) + "; using " +
                    std::to_string(fallback));
    return fallback;
}

}  // namespace

// Track, kart, rain and starting slot come from the globals; only the player's own preferences
// come from the box. The recorder therefore ignores the track and team stored for a weekend.
RaceConfig recorderRaceConfig(const engine::Box& scores, const startup::Globals& globals) {
    RaceConfig config;
    config.variant = RaceVariant::Recorder;
    config.sceneName = "gamewrite";
    config.soundOn = readFlag(scores, "SoundOn", true);
    config.vibeOn = readFlag(scores, "VibeOn", true);
    config.hd = readFlag(scores, "HD", false);
    config.buttonLayout = readRange(scores, "ButConfig", 1, kLayoutCount, 2, "the default 2");
    config.cameraMode = readRange(scores, "Camera", 1, kCameraModes, 1, "the default 1");

    config.track = recorderGlobal(globals.TrackID, "TrackID", 1, kTrackCount, 1);
    // The limit is the recorder's own kart count, not kTeamCount.
    config.team = recorderGlobal(globals.CarID, "CarID", 1, kRecorderKartCount, 1);
    config.kartId = config.team;
    // An unset global means dry and is not reported.
    config.raining = globals.IsRaining.value_or(false);

    // The solo rules of qualifying, but ten laps.
    config.session = kQualifying;
    config.laps = kRecorderLaps;
    config.opponentsRace = false;
    config.ghostMode = true;
    config.sessionLabel = "Qualifying";
    config.backgroundEngines = false;

    // The player's slot is placed as a race-day slot; the hidden cars keep slots 2 to 8.
    config.gridSlot = recorderGlobal(globals.StartFrom, "StartFrom", 1, kCarCount, 1);
    config.start = gridSpot(config.gridSlot);
    config.gridOrdinal = ordinal(config.gridSlot);
    config.qualifiedSlot = config.gridSlot;
    // A hidden car keeps its slot even if the player was given the same one: StartFrom 5 puts the
    // player on car 5's spot.
    for (int c = 2; c <= kCarCount; ++c) {
        OpponentConfig opponent;
        opponent.carNumber = c;
        const auto& kart = globals.OpKart[static_cast<std::size_t>(c)];
        opponent.kartId = kart && *kart >= 1 && *kart <= kTeamCount ? *kart : c;
        opponent.gridSlot = c;
        opponent.start = gridSpot(c);
        // No loader runs first: the hidden cars replay whatever the lists hold.
        opponent.replay = globals.OpGames[static_cast<std::size_t>(c)];
        config.opponents.push_back(std::move(opponent));
    }

    config.recording = true;
    config.handsOnWriteFile = true;
    // Finishing leads to the upload scene, while ending early drops to the menu; neither passes
    // through the ad break.
    config.endGameTarget = "uploadwrite";
    config.endGameViaAdBreak = false;
    // A recording is not a session: the result screen would classify it and store records.
    config.endActionTarget = "menu";
    config.endActionViaAdBreak = false;
    config.endOfRaceDelayMs = 1000;
    // Only the recorder draws the downloaded HD tiles.
    config.hdTiles = config.hd;
    return config;
}

}  // namespace race
