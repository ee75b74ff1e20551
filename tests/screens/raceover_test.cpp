// The screens after a run: race day's records, prize, bonuses, coins and finishing order; the
// championship's points and next round; the session branch; free practice's end.
#include "screens/raceover.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "screens/register.h"
#include "startup/assets.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

std::vector<std::string> standIns() {
    auto names = ScreenRig::defaultStandIns();
    for (const char* name :
         {"menu", "practiceresult", "practiceresultx", "trackstartx", "champfinal"})
        names.push_back(name);
    return names;
}

// Finishing places of cars 1..8.
using Places = std::array<int, 8>;
// Car n finishes in place n. The player drives car 1, so this is a win.
constexpr Places kInOrder{1, 2, 3, 4, 5, 6, 7, 8};

// Puts the result screens on top of the headless rig. A test first calls raceDay(), then overrides
// single values if it needs to, and then opens the scene, because the result is worked out while
// the scene is being built.
struct ResultRig : ScreenRig {
    ResultRig() : ScreenRig(standIns()) { registerResultScreens(game()); }

    // A finished race day on track 4 with 1000 coins, stored bests of 2000 frames (race) and
    // 400 frames (lap); the run drove `raceFrames` with a best lap of `lapFrames`.
    void raceDay(const Places& places, int raceFrames = 2500, int lapFrames = 450, int laps = 5) {
        // Session 1 is the race itself. The tests below store 2 for qualifying, 3 for practice and
        // 4 for free practice to reach the other branches.
        scores().store("Session", 1);
        scores().store("CurrentTrack", 4);
        scores().store("NumLaps", laps);
        scores().store("Coins", 1000);
        // The A keys hold the record for 5 laps and the B keys the one for 10, so both are filled
        // to show which of them a run touches.
        scores().store("MyTimesA4", 2000);
        scores().store("MyTimesAText4", "1m 06.6s");
        scores().store("MyTimesB4", 4000);
        scores().store("MyTimesBText4", "2m 13.3s");
        scores().store("FastestLap4", 400);
        scores().store("FastestLapText4", "0m 13.3s");
        globals().FinalTime = raceFrames;
        globals().FinalTimeText = "race " + std::to_string(raceFrames);
        globals().FastestLap = lapFrames;
        globals().FastestLapText = "lap " + std::to_string(lapFrames);
        globals().NewRecord = false;
        for (int car = 1; car <= 8; ++car) {
            // FinalPositions and OpKart are indexed by car number from 1, while the places array
            // starts at 0. Car 1 therefore reads places[0] and drives team 3.
            globals().FinalPositions[static_cast<std::size_t>(car)] =
                places[static_cast<std::size_t>(car - 1)];
            globals().OpKart[static_cast<std::size_t>(car)] = car + 2;  // teams 3..10
            scores().store("Kart" + std::to_string(car + 2) + "Name",
                           "Team" + std::to_string(car + 2));
        }
    }

    // The fallback of -1 matches no balance a test expects, so a missing or unusable "Coins" fails
    // the comparison.
    long long coins() { return storedWhole(scores(), "Coins", -1); }
    // The cast is unchecked, so the name must belong to a text object and not to a picture or a
    // bar.
    engine::Text& text(const std::string& name) {
        auto object = find(name);
        EXPECT_NE(object, nullptr) << name;
        return static_cast<engine::Text&>(*object);
    }
    // The same spot serves both result screens: it leads to the menu after a race day and to the
    // next round in the championship.
    void tapNext() { tap(240, 280); }
};

// The player's place 1 and 2 swapped with car 2's.
Places playerIn(int place) {
    // Swapping keeps every place taken exactly once, which a paid result requires. playerIn(3)
    // gives {3, 2, 1, 4, 5, 6, 7, 8}; for place 1 both writes hit the first entry and the order
    // stays as it was.
    Places places = kInOrder;
    places[0] = place;
    places[static_cast<std::size_t>(place - 1)] = 1;
    return places;
}

// Covers no bonus, both bonuses and each one alone. The third and fourth cases equal one stored
// best, which earns nothing: third place gives 800 + 250 = 1050 for the time, second place 1150 +
// 250 = 1400 for the lap.
TEST(RaceOver, RaceDayPaysThePlaceAndBonusesIntoCoinsBeforeCountingThemUp) {
    struct Case {
        int place;
        int raceFrames, lapFrames;  // against stored bests of 2000 and 400
        long long total;
        // Lines that do not apply leave no gap. The list starts at y 160 and goes down by 20 for
        // each line shown, so the total stands at 180, 200 or 220.
        std::vector<std::pair<const char*, double>> shownLines;  // name and y, in order
    };
    const Case cases[] = {
        {8, 2500, 450, 0, {{"prizeLine", 160}, {"totalLine", 180}}},
        {1,
         1999,
         399,
         2000,
         {{"prizeLine", 160}, {"lapBonusLine", 180}, {"timeBonusLine", 200}, {"totalLine", 220}}},
        {3, 1999, 400, 1050, {{"prizeLine", 160}, {"timeBonusLine", 180}, {"totalLine", 200}}},
        {2, 2000, 300, 1400, {{"prizeLine", 160}, {"lapBonusLine", 180}, {"totalLine", 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        ResultRig rig;
        rig.raceDay(playerIn(c.place), c.raceFrames, c.lapFrames);
        rig.open(kRaceOverScene);

        // The whole award is stored and saved at once; the balance shown starts from the old one.
        EXPECT_EQ(rig.coins(), 1000 + c.total);
        // The stored balance already holds the award here, while the text still shows the old
        // amount, since the count-up is display only.
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("coinText")).text, "1,000");
        EXPECT_EQ(rig.scores().unsavedCount(), 0u);
        EXPECT_EQ(rig.text("totalLine").text, "Total: " + std::to_string(c.total));
        // Both comparisons are strict, in line with the rule that equalling a stored best is no
        // record.
        const bool bestTime = c.raceFrames < 2000, lapRecord = c.lapFrames < 400;
        EXPECT_EQ(rig.globals().NewRecord, bestTime);
        EXPECT_EQ(rig.globals().NewLapRecord, lapRecord);
        EXPECT_EQ(storedWhole(rig.scores(), "MyTimesA4", 0), bestTime ? c.raceFrames : 2000);
        EXPECT_EQ(rig.text("timeNote").text,
                  bestTime ? "New Best Time: race " + std::to_string(c.raceFrames) : "");
        EXPECT_EQ(rig.text("lapNote").text,
                  lapRecord ? "New Fastest Lap: lap " + std::to_string(c.lapFrames) : "");

        // The lines shown stand one under another; the others stay transparent.
        rig.settle();
        for (const char* name : {"prizeLine", "lapBonusLine", "timeBonusLine", "totalLine"}) {
            // The name is wrapped in a std::string because comparing two const char pointers would
            // compare addresses and not letters.
            auto it = std::find_if(c.shownLines.begin(), c.shownLines.end(), [&](const auto& line) {
                return std::string(line.first) == name;
            });
            const engine::Text& line = rig.text(name);
            EXPECT_EQ(line.alpha, it == c.shownLines.end() ? 0 : 1) << name;
            if (it != c.shownLines.end()) {
                EXPECT_EQ(line.y, it->second) << name;
                // The lines are right-aligned: whatever their width, the right edge of the text
                // lands on x 420.
                EXPECT_EQ(line.x + line.localBounds().xMax, 420) << name;
            }
        }
        // The count: 25 coins a frame into the shown balance, ending on the full award.
        rig.runFrames(c.total / 25 + 3);
        EXPECT_EQ(rig.text("totalLine").text, "Total: " + std::to_string(c.total));
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("coinText")).text, commas(1000 + c.total));
        EXPECT_EQ(rig.coins(), 1000 + c.total);
    }
}

// Each case drives one lap count and checks both stored records, so a time written under the wrong
// key shows up. All of them win with a lap of 450 against 400, which keeps the lap bonus out of
// the sum.
TEST(RaceOver, OnlyAFasterRaceTimeIsARecordOfItsOwnLapCount) {
    struct Case {
        int laps;
        int raceFrames;
        bool noStoredTime;
        long long a, b;  // "MyTimesA4", "MyTimesB4" afterwards
        bool record;
    };
    const Case cases[] = {
        {5, 2000, false, 2000, 4000, false},  // equal is no record
        {5, 1990, false, 1990, 4000, true},
        {10, 3990, false, 2000, 3990, true},  // a 10-lap race keeps the 5-lap record alone
        {10, 4100, false, 2000, 4000, false},
        {5, 9000, true, 9000, 4000, true},  // nothing stored yet: any time is a record
    };
    for (const Case& c : cases) {
        // Packs both numbers into one trace value: 10 laps in 3990 frames reads as 1003990.
        SCOPED_TRACE(c.laps * 100000 + c.raceFrames);
        ResultRig rig;
        rig.raceDay(kInOrder, c.raceFrames, 450, c.laps);
        // Has to follow raceDay(), which stores 2000 under the same key. The large number stands
        // for no time yet, so even 9000 frames beat it.
        if (c.noStoredTime) rig.scores().store("MyTimesA4", 10000000);
        rig.open(kRaceOverScene);
        EXPECT_EQ(storedWhole(rig.scores(), "MyTimesA4", 0), c.a);
        EXPECT_EQ(storedWhole(rig.scores(), "MyTimesB4", 0), c.b);
        const std::string text = "race " + std::to_string(c.raceFrames);
        // Without a record the text from raceDay() stays in place, so the comparison is false,
        // just like the flag expected.
        EXPECT_EQ(rig.scores().retrieve(c.laps == 5 ? "MyTimesAText4" : "MyTimesBText4") ==
                      engine::Value(text),
                  c.record);
        // A win pays 1500 and a time record adds 250, so the balance ends at 2750 with a record
        // and 2500 without.
        EXPECT_EQ(rig.coins(), 1000 + 1500 + (c.record ? 250 : 0));
    }
}

TEST(RaceOver, TheFieldIsListedByPlaceWithThePlayersRowMarked) {
    ResultRig rig;
    // Read by car: car 1 came 3rd, car 2 won and car 3 came last. The shuffled order tells a list
    // sorted by place from one sorted by car.
    const Places places{3, 1, 8, 2, 7, 4, 6, 5};
    rig.raceDay(places);
    // Car 3 drives team 5, so the stored name must turn up in the last row, which shows that names
    // are read from the store.
    rig.scores().store("Kart5Name", "Blue Comets");
    rig.open(kRaceOverScene);
    // Place p shows the team of the car that took it (car c drives team c + 2).
    const int teamAtPlace[] = {4, 6, 3, 8, 10, 9, 7, 5};
    for (int place = 1; place <= 8; ++place) {
        const int team = teamAtPlace[place - 1];
        const std::string p = std::to_string(place);
        EXPECT_EQ(rig.text("place" + p).text, p + ". ");
        EXPECT_EQ(rig.text("name" + p).text,
                  team == 5 ? "Blue Comets" : "Team" + std::to_string(team));
        auto& car = static_cast<engine::Image&>(*rig.find("car" + p));
        EXPECT_EQ(car.path, assets::carPicture(team));
        EXPECT_EQ(car.y, 100 + 20 * (place - 1));
        if (place > 1) {
            // Rows 2 to 8 still wait at x -120 at this point, although open() has already run one
            // frame.
            EXPECT_EQ(car.x, 80 - 200);  // slides in from the left, one after another
        }
    }
    // The player is 3rd, so the bar lies on the third row: 100 + 20 * 2 = 140.
    EXPECT_EQ(rig.find("playerBar")->y, 140);
    EXPECT_EQ(static_cast<engine::Image&>(*rig.find("cup")).path, assets::cup(3));
    // The rows start 200 ms apart, so the eighth one begins 7 * 200 ms after the first and needs
    // that much longer to arrive.
    rig.runMs(2000 + 7 * 200);
    for (int place = 1; place <= 8; ++place)
        EXPECT_EQ(rig.find("car" + std::to_string(place))->x, 80);
}

TEST(RaceOver, AnIncompleteResultPaysAndScoresNothing) {
    for (const char* scene : {kRaceOverScene, kRaceOverChampScene}) {
        SCOPED_TRACE(scene);
        ResultRig rig;
        // Place 2 is taken twice and place 3 by nobody. The 1500 frames would beat the stored
        // 2000, so an unchanged record shows that the whole result is refused and not just the
        // prize.
        rig.raceDay({1, 2, 2, 4, 5, 6, 7, 8}, 1500, 450);
        // The championship keys are set for both scenes, so one setup serves the two rounds of the
        // loop.
        rig.scores().store("SessionChamp", 1);
        rig.scores().store("ChampTrack", 4);
        rig.scores().store("NumLapsChamp", 5);
        for (int car = 1; car <= 8; ++car)
            rig.scores().store("ChampPoints" + std::to_string(car), 7);
        // The capture must exist before the scene opens, because the message is written while the
        // scene is built.
        engine::ConsoleCapture console;
        rig.open(scene);
        EXPECT_TRUE(console.contains("nothing is paid"));
        EXPECT_EQ(rig.coins(), 1000);
        EXPECT_EQ(storedWhole(rig.scores(), "MyTimesA4", 0), 2000);  // no record from it
        for (int car = 1; car <= 8; ++car)
            EXPECT_EQ(storedWhole(rig.scores(), "ChampPoints" + std::to_string(car), 0), 7);
        // The round does not advance either, so the championship stays at round 4.
        EXPECT_EQ(storedWhole(rig.scores(), "ChampTrack", 0), 4);
        EXPECT_EQ(rig.text("totalLine").text, "Total: 0");
        rig.settle();
        rig.runFrames(5);
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("coinText")).text, "1,000");
    }
}

// Records, prize, bonuses, points, next round and a session's classification go to disk in one
// transaction, so a crash can never keep a record without what it earned.
TEST(RaceOver, AResultIsOneTransaction) {
    struct Case {
        const char* scene;
        int session;
    };
    // Covers a paid race on both screens, a practice session on one and a qualifying session on
    // the other.
    for (const Case& c : {Case{kRaceOverScene, 1}, Case{kRaceOverChampScene, 1},
                          Case{kRaceOverScene, 3}, Case{kRaceOverChampScene, 2}}) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.session));
        ResultRig rig;
        rig.raceDay(playerIn(1), 1999, 399);   // both records
        rig.scores().store("CurrentKart", 3);  // car 1's team
        // The two screens read their session from different keys. The std::string makes this a
        // comparison of text and not of pointers.
        rig.scores().store(c.scene == std::string(kRaceOverScene) ? "Session" : "SessionChamp",
                           c.session);
        rig.scores().store("ChampTrack", 4);
        rig.scores().store("NumLapsChamp", 5);
        for (int car = 1; car <= 8; ++car)
            rig.scores().store("ChampKart" + std::to_string(car), car + 2);
        // Writes the setup to disk first. Otherwise its pending values would go out with the
        // result, and the commit count would not be a clean starting point.
        ASSERT_TRUE(rig.scores().save());
        const int commits = rig.app().store().commitCount();

        rig.open(c.scene);
        EXPECT_EQ(storedWhole(rig.scores(), "FastestLap4", 0), 399);
        // Sessions 2 and 3 pay nothing, yet their lap record of 399 is kept; only the race adds
        // 1500 + 250 + 250.
        EXPECT_EQ(rig.coins(), c.session == 1 ? 1000 + 2000 : 1000);
        EXPECT_EQ(rig.scores().unsavedCount(), 0u);
        // Exactly one more commit: a second one would mean the result was split, none that it was
        // not written.
        EXPECT_EQ(rig.app().store().commitCount(), commits + 1);
    }
}

// A stored number no whole number can hold, or a value of the wrong kind, falls back with a
// console line: the balance starts from 0, a lap record from "none".
TEST(RaceOver, HostileStoredValuesFallBack) {
    // The third number is 2^63, one more than the largest signed 64-bit integer. The text "1000"
    // is refused too, because its kind is wrong even though it reads as a number.
    const engine::Value hostile[] = {1e308, -1e308, 9223372036854775808.0, "NaN", "1000", true};
    for (const engine::Value& value : hostile) {
        SCOPED_TRACE(engine::describe(value));
        ResultRig rig;
        rig.raceDay(playerIn(1), 2500, 450);  // a win, slower than the stored lap record
        // Both overrides replace what raceDay() stored, so they have to come after it.
        rig.scores().store("Coins", value);
        rig.scores().store("FastestLap4", value);
        engine::ConsoleCapture console;
        rig.open(kRaceOverScene);

        EXPECT_TRUE(console.contains("\"Coins\" holds " + engine::describe(value)));
        EXPECT_TRUE(console.contains("\"FastestLap4\" holds "));
        // With the stored lap unusable, 450 counts as a first record, although it would lose
        // against the usual 400.
        EXPECT_TRUE(rig.globals().NewLapRecord);
        EXPECT_EQ(storedWhole(rig.scores(), "FastestLap4", 0), 450);
        // The balance restarts at 0, so it ends at 1500 for the win plus 250 for the lap.
        EXPECT_EQ(rig.coins(), 1500 + 250);
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("coinText")).text, "0");
    }
}

// Another process holds store.db through the whole result: its save waits, fails and keeps the
// prize, which goes to disk with the scene change once the lock is gone.
TEST(RaceOver, APrizeABusyStoreRefusedIsOnDiskOnceTheLockIsGone) {
    ResultRig rig;
    rig.raceDay(playerIn(1), 1999, 399);
    // Puts the setup on disk before the lock is taken, so what remains unsaved later comes from
    // the result alone.
    ASSERT_TRUE(rig.scores().save());
    const std::filesystem::path db = rig.app().store().path();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the game's own connection from writing
    // until it is rolled back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        engine::ConsoleCapture console;
        rig.open(kRaceOverScene);
        EXPECT_TRUE(console.contains("saving box scores failed"));
    }
    // The failed save costs nothing in memory: the award is in the balance and is still marked as
    // unsaved.
    EXPECT_EQ(rig.coins(), 1000 + 2000);
    EXPECT_GT(rig.scores().unsavedCount(), 0u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    rig.tapNext();
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
    EXPECT_EQ(rig.scores().unsavedCount(), 0u);
    // A second store on the same folder reads the file itself, so values held only in the first
    // store's memory cannot satisfy the checks.
    engine::Store onDisk(db.parent_path());
    EXPECT_EQ(onDisk.box("scores").retrieve("Coins"), engine::Value(1000 + 2000));
    EXPECT_EQ(onDisk.box("scores").retrieve("FastestLap4"), engine::Value(399));
}

TEST(RaceOver, TheMenuButtonAndBackKeyLeaveAtAnyTimeWithTheAwardKept) {
    for (bool backKey : {false, true}) {
        ResultRig rig;
        rig.raceDay(kInOrder, 1999, 399);
        rig.open(kRaceOverScene);
        rig.runMs(2000);
        // By now the count has begun, and the total line shows a number other than the final one.
        rig.runFrames(3);  // into the count
        EXPECT_NE(rig.text("totalLine").text, "Total: 2000");
        backKey ? rig.backKey() : rig.tapNext();
        EXPECT_EQ(rig.current(), "menu");
        // The beep belongs to the count, so leaving halfway has to stop it; otherwise it would
        // sound on in the menu.
        EXPECT_FALSE(rig.app().audio().isPlaying(CoinCountUp::kBeepChannel));
        EXPECT_EQ(rig.coins(), 3000);
    }
    // Leaving before the total has faded in: the count never starts.
    ResultRig rig;
    rig.raceDay(kInOrder, 1999, 399);
    rig.open(kRaceOverScene);
    rig.runMs(1000);
    rig.tapNext();
    // Runs two more seconds, past the moment the count would have begun, so a start that was
    // merely delayed would be caught.
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
    EXPECT_FALSE(rig.app().audio().isPlaying(CoinCountUp::kBeepChannel));
}

// Rain setting 1 is tried with a draw of 3 for rain and 2 for dry, and setting 3 with a draw of 1
// for rain. Round 10 leads to the final and leaves its scripted draw unused.
TEST(RaceOverChamp, EveryTeamGetsThePointsOfItsPlaceAndTheNextRoundIsSet) {
    struct Case {
        int round;
        int rainSetting;
        int draw;  // the weather draw scripted
        bool raining;
        const char* next;
    };
    const Case cases[] = {
        {4, 1, 3, true, "trackstartx"},
        {4, 1, 2, false, "trackstartx"},
        {4, 3, 1, true, "trackstartx"},
        {10, 1, 3, false, "champfinal"},  // after the last round no weather is rolled
    };
    const Places places{1, 5, 2, 8, 3, 7, 4, 6};
    const int points[] = {25, 18, 15, 12, 10, 8, 5, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round * 10 + c.draw);
        ResultRig rig;
        rig.raceDay(places, 1999, 450);
        rig.scores().store("SessionChamp", 1);
        rig.scores().store("ChampTrack", c.round);
        rig.scores().store("NumLapsChamp", 5);
        // raceDay() stores bests for track 4 alone, so the track of the current round gets its
        // own, which round 10 depends on.
        rig.scores().store("MyTimesA" + std::to_string(c.round), 2000);
        rig.scores().store("FastestLap" + std::to_string(c.round), 400);
        rig.scores().store("RainSettingsChamp", c.rainSetting);
        // Starts from the opposite of the expected weather, so a flag that was never written fails
        // the check.
        rig.scores().store("IsRainingChamp", !c.raining);
        for (int car = 1; car <= 8; ++car) {
            // These teams differ from those raceDay() gives the same cars: car 3 has team 5 there
            // and team 10 here. The list must therefore take its names from the championship's
            // teams.
            rig.scores().store("ChampKart" + std::to_string(car), 13 - car);  // teams 12..5
            rig.scores().store("ChampPoints" + std::to_string(car), 10 * car);
            rig.scores().store("Kart" + std::to_string(13 - car) + "Name",
                               "T" + std::to_string(13 - car));
        }
        rig.app().random().scriptDraws({c.draw});
        rig.open(kRaceOverChampScene);

        for (int car = 1; car <= 8; ++car)
            EXPECT_EQ(storedWhole(rig.scores(), "ChampPoints" + std::to_string(car), 0),
                      10 * car + points[places[static_cast<std::size_t>(car - 1)] - 1])
                << car;
        // Place 2 went to car 3, of team 10.
        EXPECT_EQ(rig.text("name2").text, "T10 (+18pts)");
        EXPECT_EQ(rig.coins(), 1000 + 1500 + 250);
        // Session 3 is practice, so the next round begins with its first session again.
        EXPECT_EQ(storedWhole(rig.scores(), "SessionChamp", 0), 3);
        EXPECT_EQ(storedWhole(rig.scores(), "ChampTrack", 0), c.round + 1);
        EXPECT_EQ(rig.app().random().scriptedLeft(), c.round == 10 ? 1u : 0u);
        if (c.round < 10) {
            // The fallback is the wrong answer on purpose, so a missing flag cannot pass for the
            // expected one.
            EXPECT_EQ(storedFlag(rig.scores(), "IsRainingChamp", !c.raining), c.raining);
        }
        EXPECT_EQ(rig.scores().unsavedCount(), 0u);

        rig.backKey();  // does nothing here
        rig.runFrames(1);
        EXPECT_EQ(rig.current(), kRaceOverChampScene);
        rig.tapNext();
        EXPECT_EQ(rig.current(), c.next);
    }
}

TEST(RaceOver, ASessionIsClassifiedAndItsListOpensAfterASecond) {
    struct Case {
        const char* scene;
        const char* sessionKey;
        int session;
        int lapFrames;
        int nextSession;
        const char* showType;
        const char* list;
    };
    // Practice (3) leads to qualifying (2) and qualifying to the race (1), on both screens. A lap
    // of 1000000 stands for a run without a finished lap, and 420 is a lap slower than the record.
    const Case cases[] = {
        {kRaceOverScene, "Session", 3, 420, 2, "Practice", "practiceresult"},
        {kRaceOverScene, "Session", 2, 1000000, 1, "Qualify", "practiceresult"},
        {kRaceOverChampScene, "SessionChamp", 3, 1000000, 2, "Practice", "practiceresultx"},
        {kRaceOverChampScene, "SessionChamp", 2, 420, 1, "Qualify", "practiceresultx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.session));
        ResultRig rig;
        rig.raceDay(kInOrder, 2500, c.lapFrames);
        rig.scores().store("CurrentKart", 3);  // car 1's team
        rig.scores().store("ChampTrack", 4);
        for (int car = 1; car <= 8; ++car)
            rig.scores().store("ChampKart" + std::to_string(car), car);
        rig.scores().store(c.sessionKey, c.session);
        rig.open(c.scene);
        EXPECT_EQ(storedWhole(rig.scores(), c.sessionKey, 0), c.nextSession);
        EXPECT_EQ(rig.globals().ShowType, c.showType);
        EXPECT_EQ(rig.coins(), 1000);
        // A session pays nothing, so its screen has no balance to show at all.
        EXPECT_EQ(rig.find("coinText"), nullptr);
        // A run without a lap keeps the lap record.
        EXPECT_EQ(storedWhole(rig.scores(), "FastestLap4", 0),
                  c.lapFrames < 400 ? c.lapFrames : 400);
        // The back key must not cut the wait short: the scene is still there after 900 ms and
        // gives way by 1100 ms.
        rig.backKey();
        rig.runMs(900);
        EXPECT_EQ(rig.current(), c.scene);
        rig.runMs(200);
        EXPECT_EQ(rig.current(), c.list);
    }
}

TEST(PracticeOver, KeepsTheLapRecordAndReturnsToTheMenuAfterASecond) {
    struct Case {
        int lapFrames;
        long long record;
    };
    // One lap beats the stored 400, one is slower and one run has no finished lap; only the first
    // changes the record.
    for (const Case& c : {Case{350, 350}, Case{450, 400}, Case{1000000, 400}}) {
        ResultRig rig;
        rig.raceDay(kInOrder, 2500, c.lapFrames);
        rig.scores().store("Session", 4);
        // Cleared beforehand, because free practice stores a faster lap without raising this flag,
        // even in the case with 350.
        rig.globals().NewLapRecord = false;
        rig.open(kPracticeOverScene);
        EXPECT_EQ(storedWhole(rig.scores(), "FastestLap4", 0), c.record);
        EXPECT_EQ(rig.scores().unsavedCount(), 0u);
        EXPECT_FALSE(rig.globals().NewLapRecord);
        EXPECT_EQ(rig.coins(), 1000);
        rig.backKey();
        rig.runMs(900);
        EXPECT_EQ(rig.current(), kPracticeOverScene);
        rig.runMs(200);
        EXPECT_EQ(rig.current(), "menu");
    }
}

}  // namespace
}  // namespace screens
