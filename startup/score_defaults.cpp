/*
 * Seeds the score box with its starting values and counts launches. Small builders each assemble a
 * list of keys, makeGroups puts the lists into one numbered table, and writeDefaultGroups walks
 * that table for a range of numbers. The launch counter stays out of the table, so start-up calls
 * countLaunch between two ranges. Both writers change the Box in memory and leave saving to their
 * caller.
 */
#include "startup/score_defaults.h"

#include <cmath>

#include "engine/core/console.h"

namespace startup {

namespace {

constexpr int kTracks = 10;
constexpr int kTeams = 13;
constexpr int kChampField = 8;
// Stands in a record slot that has no time yet; kNoRecordText is its display twin, and recordKeys
// writes the two as pairs, so change them together.
constexpr int kNoRecordFrames = 10000000;
constexpr const char* kNoRecordText = "--.-";

// numbered("Kart", 3, "Name") gives "Kart3Name"; the number is not padded.
std::string numbered(std::string_view prefix, int n, std::string_view suffix = "") {
    return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// Makes ten keys a track, 100 in all. MyTimesA1, the guard of group 8, is among those for t = 1,
// so writing the group also closes its guard.
std::vector<DefaultKey> recordKeys() {
    std::vector<DefaultKey> keys;
    for (int t = 1; t <= kTracks; ++t) {
        for (const char* name : {"MyTimesB", "MyTimesA", "OnlineTimesB", "OnlineTimesA"})
            keys.push_back({numbered(name, t), kNoRecordFrames});
        for (const char* name : {"MyTimesB", "MyTimesA", "OnlineTimesB", "OnlineTimesA"})
            keys.push_back({numbered(std::string(name) + "Text", t), kNoRecordText});
        keys.push_back({numbered("FastestLap", t), kNoRecordFrames});
        keys.push_back({numbered("FastestLapText", t), kNoRecordText});
    }
    return keys;
}

std::vector<DefaultKey> contractKeys() {
    std::vector<DefaultKey> keys;
    // k <= 2 is stored as a bool: Kart1 and Kart2 start true, Kart3 to Kart13 false.
    for (int k = 1; k <= kTeams; ++k) keys.push_back({numbered("Kart", k), k <= 2});
    for (int k = 1; k <= kTeams; ++k) keys.push_back({numbered("Car", k), false});
    keys.push_back({"CurrentKart", 1});
    keys.push_back({"CurrentCar", 1});
    keys.push_back({"JoyRide", false});
    return keys;
}

// Teams count from 1 and the array from 0, so Kart13Name takes element 12. A kTeams above 13 would
// read past the end of kDefaultTeamNames.
std::vector<DefaultKey> teamNameKeys() {
    std::vector<DefaultKey> keys;
    for (int k = 1; k <= kTeams; ++k)
        keys.push_back({numbered("Kart", k, "Name"), std::string(kDefaultTeamNames[k - 1])});
    return keys;
}

std::vector<DefaultKey> championshipKeys() {
    std::vector<DefaultKey> keys{{"ChampMode", false}};
    for (int c = 1; c <= kChampField; ++c) {
        keys.push_back({numbered("ChampKart", c), c});
        keys.push_back({numbered("ChampPoints", c), 0});
    }
    // Group 18 holds MultiKart too, with the same value. When ChampMode is missing, this group
    // puts a stored MultiKart back to 1.
    keys.push_back({"MultiKart", 1});
    keys.push_back({"ChampTrack", 1});
    keys.push_back({"SessionChamp", 3});
    keys.push_back({"NumLapsChamp", 10});
    keys.push_back({"GhostModeChamp", false});
    keys.push_back({"Payout", false});
    return keys;
}

// A group of one key that guards itself.
DefaultGroup single(int number, std::string key, engine::Value value) {
    return {number, key, {{key, std::move(value)}}};
}

// Each guard must also be a key of its own group; otherwise it would stay missing and the group
// would overwrite saved values at the next launch.
std::vector<DefaultGroup> makeGroups() {
    return {
        single(1, "DontShow", false),
        single(2, "ShowAds", true),
        single(3, "ButConfig", 2),
        single(4, "Difficulty", 1),
        {5,
         "IsRainingChamp",
         {{"IsRaining", false},
          {"IsRainingChamp", false},
          {"RainSettings", 1},
          {"RainSettingsChamp", 1}}},
        single(6, "Camera", 1),
        {7,
         "HD",
         {{"HD", false},
          {"HDDownloaded", false},
          {"ShowHD", true},
          {"HDTrackID", 1},
          {"HDTrackNo", 1},
          {"HDTrackPiece", 1}}},
        {8, "MyTimesA1", recordKeys()},
        single(9, "SoundOn", true),
        single(10, "VibeOn", true),
        single(11, "Coins", 1000),
        single(12, "Session", 1),
        single(13, "CurrentTrack", 1),
        single(14, "GhostMode", false),
        single(15, "GhostModeMulti", true),
        single(16, "NumLaps", 10),
        single(17, "NumLapsMulti", 10),
        {18, "UserID", {{"UserID", 0}, {"UserName", ""}, {"MultiKart", 1}}},
        {19, "Kart1", contractKeys()},
        {21, "Kart1Name", teamNameKeys()},
        {22, "ChampMode", championshipKeys()},
    };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned span
// stays valid.
std::span<const DefaultGroup> scoreDefaultGroups() {
    static const std::vector<DefaultGroup> groups = makeGroups();
    return groups;
}

void writeDefaultGroups(engine::Box& scores, int first, int last) {
    for (const auto& group : scoreDefaultGroups()) {
        if (group.number < first || group.number > last) continue;
        // Read once, before any key is stored. Tested inside the loop below, the guard would stop
        // group 5 right after IsRainingChamp and leave RainSettings unwritten.
        if (!scores.retrieve(group.guard).isNothing()) continue;
        for (const auto& entry : group.keys) scores.store(entry.key, entry.value);
    }
}

void countLaunch(engine::Box& scores) {
    engine::Value stored = scores.retrieve(kLaunchCounterKey);
    double launches = 0;
    // Below 1e15 a double holds whole numbers exactly, so adding 1 really changes the count. A
    // stored 4 becomes 5; 4.5, -1 or NaN fail the test and end as 1.
    if (auto n = stored.number(); n && *n >= 0 && std::floor(*n) == *n && *n < 1e15) {
        launches = *n;
    } else if (!stored.isNothing()) {
        engine::console("start-up: the launch counter \"Tester\" holds no count; counting from 1");
    }
    scores.store(kLaunchCounterKey, launches + 1);
}

}  // namespace startup
