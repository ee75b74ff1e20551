/*
 * Checks which defaults start-up writes into the box "scores" and when, by reading the table back
 * from disk after real launches. A first launch must produce exactly the table built here plus the
 * random-looking team names, and a second launch on the same directory may change only "Tester".
 * The last test seeds the box before launching, to show that defaults are written group by group,
 * depending on whether the group's guard key is present.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/console.h"
#include "engine/store/store.h"
#include "tests/startup/startup_rig.h"

namespace startup::test {
namespace {

using Table = std::map<std::string, engine::Value>;

// Every default of the box "scores" after a first launch, written out key by key.
Table firstLaunchTable() {
    // The team names are left out, since the first test checks their form and removes them before
    // it compares.
    Table t{
        {"DontShow", false},     {"ShowAds", true},
        {"ButConfig", 2},        {"Difficulty", 1},
        {"IsRaining", false},    {"IsRainingChamp", false},
        {"RainSettings", 1},     {"RainSettingsChamp", 1},
        {"Camera", 1},           {"HD", false},
        {"HDDownloaded", false}, {"ShowHD", true},
        {"HDTrackID", 1},        {"HDTrackNo", 1},
        {"HDTrackPiece", 1},     {"SoundOn", true},
        {"VibeOn", true},        {"Coins", 1000},
        {"Session", 1},          {"CurrentTrack", 1},
        {"GhostMode", false},    {"GhostModeMulti", true},
        {"NumLaps", 10},         {"NumLapsMulti", 10},
        {"UserID", 0},           {"UserName", ""},
        {"MultiKart", 1},        {"CurrentKart", 1},
        {"CurrentCar", 1},       {"JoyRide", false},
        {"Tester", 1},           {"ChampMode", false},
        {"ChampTrack", 1},       {"SessionChamp", 3},
        {"NumLapsChamp", 10},    {"GhostModeChamp", false},
        {"Payout", false},
    };
    // Each track adds ten keys, five times and their texts. The number goes at the very end, so
    // track 3 gives "MyTimesA3" and "MyTimesAText3".
    for (int track = 1; track <= 10; ++track) {
        std::string n = std::to_string(track);
        for (std::string key : {"MyTimesA", "MyTimesB", "OnlineTimesA", "OnlineTimesB"}) {
            t[key + n] = 10000000;
            t[key + "Text" + n] = "--.-";
        }
        t["FastestLap" + n] = 10000000;
        t["FastestLapText" + n] = "--.-";
    }
    for (int team = 1; team <= 13; ++team) {
        std::string n = std::to_string(team);
        // Only the first two karts are held at the start; karts 3 to 13 and all the cars are not.
        t["Kart" + n] = team <= 2;
        t["Car" + n] = false;
    }
    for (int c = 1; c <= 8; ++c) {
        t["ChampKart" + std::to_string(c)] = c;
        t["ChampPoints" + std::to_string(c)] = 0;
    }
    return t;
}

// Stores `values` into the box "scores" on disk before the launch.
void seedBox(const StartupRig& rig, const Table& values) {
    // The store is closed when this helper returns, before the launch opens the file. A failed
    // ASSERT_TRUE leaves only the helper, so the calling test would still go on to launch.
    engine::Store store(rig.documents());
    auto& box = store.box("scores");
    for (const auto& [key, value] : values) box.store(key, value);
    ASSERT_TRUE(box.save());
}

TEST(ScoreDefaults, FirstLaunchWritesEveryDefaultInOneSave) {
    StartupRig rig;
    rig.launch();
    EXPECT_EQ(rig.app().store().commitCount(), 1);
    EXPECT_EQ(rig.app().store().saveCount(), 1);

    Table onDisk = rig.scoresOnDisk();
    // The team names: an initial, a full stop, a blank and a surname, at most 14 characters.
    for (int team = 1; team <= 13; ++team) {
        auto name = onDisk["Kart" + std::to_string(team) + "Name"].textOr("");
        SCOPED_TRACE(name);
        // An ASSERT, because the checks below read the first three characters. A missing key comes
        // back as "" and stops here; the shortest name that passes has one letter after the blank,
        // as in "A. B".
        ASSERT_GE(name.size(), 4u);
        EXPECT_LE(name.size(), 14u);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
        EXPECT_EQ(name.substr(1, 2), ". ");
        onDisk.erase("Kart" + std::to_string(team) + "Name");
    }
    // With the names erased, comparing whole maps catches an unexpected extra key as well as a
    // missing or wrong one.
    EXPECT_EQ(onDisk, firstLaunchTable());
}

TEST(ScoreDefaults, SecondLaunchChangesOnlyTheLaunchCounter) {
    StartupRig rig;
    rig.launch();
    rig.quit();
    Table first = rig.scoresOnDisk();

    rig.launch();
    // The count belongs to the App of this second launch, so it is 1 again and not 2.
    EXPECT_EQ(rig.app().store().commitCount(), 1);
    Table second = rig.scoresOnDisk();
    EXPECT_EQ(second["Tester"], engine::Value(2));
    // Puts the one permitted difference back, so the comparison of the whole tables covers
    // everything else.
    second["Tester"] = first["Tester"];
    EXPECT_EQ(second, first);
}

struct GuardCase {
    const char* name;
    Table before;  // in the box before the launch
    Table after;   // these keys afterwards (nothing = missing)
};

TEST(ScoreDefaults, AGroupIsWrittenWholeOnlyWhenItsGuardIsMissing) {
    // In the second row ChampMode is missing, so MultiKart goes from 5 to 1 and ChampPoints3 from
    // 40 to 0, while UserID, in another group, stays 7. In the fourth row HD is present, so ShowHD
    // stays missing instead of being filled in.
    const GuardCase cases[] = {
        {"stored false, 0 and empty text count as present",
         {{"ShowAds", false},
          {"SoundOn", false},
          {"UserID", 0},
          {"UserName", ""},
          {"MultiKart", 4},
          {"ChampMode", true}},
         {{"ShowAds", false},
          {"SoundOn", false},
          {"UserID", 0},
          {"UserName", ""},
          {"MultiKart", 4},
          {"ChampMode", true}}},
        {"a missing championship guard resets the whole group, MultiKart included",
         {{"UserID", 7}, {"MultiKart", 5}, {"ChampPoints3", 40}, {"ChampTrack", 6}},
         {{"UserID", 7},
          {"MultiKart", 1},
          {"ChampPoints3", 0},
          {"ChampTrack", 1},
          {"ChampMode", false}}},
        {"a missing contract guard resets contracts already held",
         {{"Kart5", true}, {"CurrentKart", 5}, {"Coins", 5}},
         {{"Kart1", true}, {"Kart5", false}, {"CurrentKart", 1}, {"Coins", 5}}},
        {"a present guard leaves its group alone, even with keys missing",
         {{"HD", true}, {"MyTimesA1", 900}},
         {{"HD", true},
          {"ShowHD", engine::Value()},
          {"HDTrackID", engine::Value()},
          {"MyTimesA1", 900},
          {"MyTimesB1", engine::Value()},
          {"FastestLapText7", engine::Value()}}},
        {"the launch counter counts on", {{"Tester", 41}}, {{"Tester", 42}}},
        {"a launch counter that is no count starts again", {{"Tester", "many"}}, {{"Tester", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig means a new directory, so nothing but the seeded keys is in the box when the
        // row launches.
        StartupRig rig;
        seedBox(rig, c.before);
        rig.launch();
        Table onDisk = rig.scoresOnDisk();
        for (const auto& [key, value] : c.after) {
            auto found = onDisk.find(key);
            // A key that is not on disk is turned into an empty Value, which is how the table
            // above writes "missing". Only the keys listed in `after` are compared.
            engine::Value actual = found == onDisk.end() ? engine::Value() : found->second;
            EXPECT_EQ(actual, value) << key;
        }
    }
}

}  // namespace
}  // namespace startup::test
