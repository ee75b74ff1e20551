// Whole weekends and a championship through every screen: the hub, the skip screen, the result
// lists, the loader, the race (the player's car steered by the racing-line autopilot, as a
// player's touches would) and the result screens, checking the coins, the records and the
// session keys the screens leave.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "screens/champfinal.h"
#include "screens/classification.h"
#include "screens/prizes.h"
#include "screens/screen_kit.h"
#include "screens/standings.h"
#include "tests/e2e/race_driver.h"
#include "tests/screens/screen_rig.h"

namespace {

using e2e::Driver;
using engine::Value;

class Season : public ::testing::Test {
  protected:
    Season() : rig({"signup", "multi"}) {
        driver.watch(rig);
        rig.scores().store("ShowAds", false);
        rig.scores().store("SoundOn", false);
        rig.scores().save();
    }
    void tapControl(const std::string& name) {
        const engine::DisplayPtr control = rig.find(name);
        ASSERT_TRUE(control) << "no control \"" << name << "\" on " << rig.current();
        const auto at = control->contentTransform().apply(0, 0);
        rig.tap(at[0], at[1]);
    }
    Value onDisk(const std::string& key) { return rig.startup().scoresOnDisk()[key]; }
    long long coins() { return screens::storedWhole(rig.scores(), "Coins", -1); }

    screens::test::ScreenRig rig;
    Driver driver;
};

TEST_F(Season, AWeekendOnTrackOneSkipsPracticeDrivesQualifyingAndRaceDay) {
    rig.scores().store("CurrentTrack", 1);
    rig.scores().store("CurrentKart", 1);
    rig.scores().store("Session", 3);
    rig.scores().store("NumLaps", 10);
    rig.scores().store("GhostMode", true);
    rig.scores().store("IsRaining", false);
    rig.scores().store("Coins", 1000);
    rig.scores().save();
    rig.open("selecttrack");
    rig.settle();
    tapControl("continue");
    ASSERT_TRUE(driver.until(rig, "trackstart"));

    // Practice skipped: classified at once with no time for the player, back at the hub.
    tapControl("skip");
    ASSERT_TRUE(driver.until(rig, "skipevent"));
    ASSERT_TRUE(driver.until(rig, "trackstart"));
    EXPECT_EQ(onDisk("Session"), Value(2));
    EXPECT_EQ(onDisk("MyPosition"), Value(8));
    EXPECT_EQ(onDisk("Car8Practice"), Value(1));
    tapControl("practiceResult");
    ASSERT_TRUE(driver.until(rig, "practiceresult"));
    EXPECT_EQ(rig.globals().ShowType, "Practice");
    rig.backKey();
    ASSERT_TRUE(driver.until(rig, "trackstart"));

    // Qualifying driven: three laps, classified with the best of them.
    tapControl("start");
    ASSERT_TRUE(driver.until(rig, "game"));
    ASSERT_TRUE(driver.until(rig, "practiceresult"));
    EXPECT_EQ(onDisk("Session"), Value(1));
    ASSERT_TRUE(rig.globals().FastestLap);
    const int bestLap = *rig.globals().FastestLap;
    EXPECT_LT(bestLap, 1000000);
    EXPECT_EQ(onDisk("FastestLap1"), Value(bestLap)) << "the lap record of the qualifying";
    std::set<int> grid;
    for (int p = 1; p <= 8; ++p) {
        const auto team = rig.scores().retrieve("Car" + std::to_string(p) + "Qualify").number();
        ASSERT_TRUE(team);
        grid.insert(static_cast<int>(*team));
    }
    EXPECT_EQ(grid.size(), 8u);
    rig.backKey();
    ASSERT_TRUE(driver.until(rig, "trackstart"));

    // Race day: ten laps against the seven lines, then the result with its prize and records.
    const long long before = coins();
    tapControl("start");
    ASSERT_TRUE(driver.until(rig, "raceover"));
    const auto& places = rig.globals().FinalPositions;
    ASSERT_TRUE(places[1]);
    std::set<int> all;
    for (int c = 1; c <= 8; ++c) all.insert(places[static_cast<std::size_t>(c)].value_or(0));
    EXPECT_EQ(all, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(onDisk("MyTimesB1"), Value(rig.globals().FinalTime)) << "the first 10-lap record";
    EXPECT_TRUE(rig.globals().NewRecord);
    const bool lapRecord = rig.globals().NewLapRecord;
    EXPECT_EQ(lapRecord, *rig.globals().FastestLap < bestLap);
    EXPECT_EQ(coins(), before + screens::RaceAward(*places[1], true, lapRecord))
        << "the prize of the place and the record bonuses";
    EXPECT_EQ(onDisk("Coins"), Value(static_cast<double>(coins())));
    EXPECT_EQ(onDisk("Session"), Value(1));

    // The result's button leads back to the menu.
    rig.settle();
    rig.settle();
    rig.tap(240, 280);
    EXPECT_TRUE(driver.until(rig, "menu"));
}

TEST_F(Season, AChampionshipRunsTwoRoundsAndFromTheLastRoundToItsFinalPrize) {
    rig.scores().store("Coins", 1000);
    rig.scores().store("CurrentKart", 2);
    rig.scores().store("NumLapsChamp", 5);
    rig.scores().store("GhostModeChamp", true);
    rig.scores().store("RainSettings", 2);  // dry
    rig.scores().save();

    // The start screen, the garage's championship set-up, the hub of round 1.
    rig.open("startchamp");
    rig.settle();
    tapControl("new");
    ASSERT_TRUE(driver.until(rig, "selectcar"));
    EXPECT_TRUE(rig.globals().ChampMode);
    rig.settle();
    tapControl("continue");
    ASSERT_TRUE(driver.until(rig, "trackstartx"));
    EXPECT_EQ(onDisk("ChampTrack"), Value(1));
    EXPECT_EQ(onDisk("ChampKart1"), Value(2));
    EXPECT_EQ(onDisk("SessionChamp"), Value(3));
    EXPECT_EQ(onDisk("IsRainingChamp"), Value(false));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<long long> pointsBefore;
        for (const auto& car : screens::storedChampionship(rig.scores()))
            pointsBefore.push_back(car.points);
        // Practice and qualifying skipped.
        for (int session : {3, 2}) {
            EXPECT_EQ(onDisk("SessionChamp"), Value(session));
            tapControl("skip");
            ASSERT_TRUE(driver.until(rig, "skipeventx"));
            ASSERT_TRUE(driver.until(rig, "trackstartx"));
        }
        EXPECT_EQ(onDisk("SessionChamp"), Value(1));
        EXPECT_EQ(onDisk("MyPositionChamp"), Value(8));
        tapControl("start");
        ASSERT_TRUE(driver.until(rig, "gamex"));
        ASSERT_TRUE(driver.until(rig, "raceoverx"));
        // Every car scored the points of its place.
        const auto cars = screens::storedChampionship(rig.scores());
        for (int c = 1; c <= 8; ++c) {
            const auto place = rig.globals().FinalPositions[static_cast<std::size_t>(c)];
            ASSERT_TRUE(place);
            EXPECT_EQ(
                cars[static_cast<std::size_t>(c - 1)].points,
                pointsBefore[static_cast<std::size_t>(c - 1)] + screens::ChampPointsTable(*place))
                << "car " << c;
        }
        EXPECT_EQ(onDisk("ChampTrack"), Value(round + 1));
        EXPECT_EQ(onDisk("SessionChamp"), Value(3));
        rig.settle();
        rig.settle();
        rig.tap(240, 280);  // next race
        ASSERT_TRUE(driver.until(rig, "trackstartx"));
    }

    // The store moves the championship on to its last round's race day.
    rig.scores().store("ChampTrack", 10);
    rig.scores().store("SessionChamp", 1);
    rig.scores().save();
    rig.open("trackstartx");
    rig.settle();
    tapControl("start");
    ASSERT_TRUE(driver.until(rig, "gamex"));
    ASSERT_TRUE(driver.until(rig, "raceoverx"));
    EXPECT_EQ(onDisk("ChampTrack"), Value(11));
    rig.settle();
    rig.settle();
    const long long beforeFinal = coins();
    rig.tap(240, 280);  // the final
    ASSERT_TRUE(driver.until(rig, "champfinal"));
    std::vector<long long> points;
    for (const auto& car : screens::storedChampionship(rig.scores())) points.push_back(car.points);
    const int standing = screens::StandingsRank(points)[0];
    EXPECT_EQ(coins(), beforeFinal + screens::ChampPrizeTable(standing).coins);
    EXPECT_EQ(onDisk("Payout"), Value(true));
    // A second visit pays nothing.
    rig.open("champfinal");
    rig.settle();
    EXPECT_EQ(coins(), beforeFinal + screens::ChampPrizeTable(standing).coins);
}

}  // namespace
