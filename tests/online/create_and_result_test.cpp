// The create-race track choice `selecttrack2` and the online race result `raceover2`, tapped as a
// player would, with the scenes around them standing in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/letterbox.h"
#include "online/raceover2.h"
#include "online/register.h"
#include "online/selecttrack2.h"
#include "tests/screens/screen_rig.h"

namespace {

using screens::test::ScreenRig;

// Scenes the tests leave for, registered as placeholders so a change of scene has somewhere to
// arrive.
std::vector<std::string> standIns() {
    auto names = ScreenRig::defaultStandIns();  // holds "multi"
    for (const char* name : {"menu", "loadrace2", "game2", "upload", "download"})
        names.push_back(name);
    return names;
}

struct OnlineRig : ScreenRig {
    OnlineRig() : ScreenRig(standIns(), "", online::registerOnlineScreens) {}

    // Looks at the saved scores, not those in memory, so it proves that a screen really saved. A
    // key that is absent gives an empty Value.
    engine::Value onDisk(const std::string& key) {
        auto rows = startup().scoresOnDisk();
        return rows.count(key) ? rows[key] : engine::Value{};
    }
    std::string text(const std::string& name) {
        auto object = std::dynamic_pointer_cast<engine::Text>(find(name));
        return object ? object->text : "<none>";
    }
    double alpha(const std::string& name) {
        auto object = find(name);
        return object ? object->alpha : -1;
    }
    // Being visible is not enough: the bounds must also overlap the 480 by 320 content area, so an
    // object parked off screen, or just touching its edge, counts as not shown.
    bool shown(const std::string& name) {
        auto object = find(name);
        if (!object || !object->effectivelyVisible()) return false;
        engine::Bounds b = engine::contentBounds(*object);
        return b.xMax > 0 && b.xMin < 480 && b.yMax > 0 && b.yMin < 320;
    }
    // Taps the middle of the bounds and runs one frame, so a second call right after lands while a
    // fade begun by the first is still going. A failed assertion leaves only this helper; the test
    // goes on.
    void tapOn(const std::string& name) {
        auto object = find(name);
        ASSERT_NE(object, nullptr) << name;
        engine::Bounds b = engine::contentBounds(*object);
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        runFrames(1);
    }
};

// --- selecttrack2 ---

TEST(OnlineTimeOnTrackChoice, NoneAndMinutesWithRoundedDownSeconds) {
    // Times are in frames, 30 a second, and tenths are cut, not rounded: 8999 frames are 299.97
    // seconds and read "4m 59.9s", not "5m 0s". Whole seconds lose the decimal, and 10000000 marks
    // a track without a time.
    const std::pair<std::int64_t, const char*> cases[] = {
        {10000000, "--.-"}, {2590, "1m 26.3s"}, {1357, "0m 45.2s"},
        {8999, "4m 59.9s"}, {1800, "1m 0s"},    {9000, "5m 0s"},
    };
    for (const auto& [frames, expected] : cases)
        EXPECT_EQ(online::storedOnlineTimeText(frames), expected) << frames;
}

class CreateTrackChoice : public ::testing::Test {
  protected:
    // Session 4 is the one that creates a race. The "A" keys hold 5-lap times and the "B" keys
    // 10-lap times; track 3 has both and track 9 only the first, so switching laps changes each in
    // a different way. Saving makes the disk agree with memory before a screen opens.
    void SetUp() override {
        rig.scores().store("Session", 4);
        rig.scores().store("CurrentTrack", 10);
        rig.scores().store("NumLapsMulti", 10);
        rig.scores().store("GhostModeMulti", true);
        rig.scores().store("OnlineTimesA3", 2590);
        rig.scores().store("OnlineTimesB3", 1357);
        rig.scores().store("OnlineTimesA9", 8999);
        rig.scores().store("FastestLapText9", "0m 15.2s");
        rig.scores().save();
        rig.globals().WriteFile = false;
    }
    OnlineRig rig;
};

TEST_F(CreateTrackChoice, PagesFromTheLastTrackAndLapsRefillEveryOnlineTime) {
    rig.open("selecttrack2");
    EXPECT_EQ(rig.alpha("track10"), 1);
    EXPECT_EQ(rig.alpha("next"), screens::Pager::kDimmedAlpha);
    // Already on the last track, so the dimmed arrow must do nothing.
    rig.tapOn("next");
    rig.settle();
    EXPECT_EQ(rig.alpha("track10"), 1);

    rig.tapOn("prev");
    // Were this tap not ignored, the page would end at track 8 instead of 9.
    rig.tapOn("prev");  // within the page fade: ignored
    EXPECT_EQ(rig.alpha("next"), 1);
    rig.settle();
    EXPECT_EQ(rig.alpha("track9"), 1);
    EXPECT_EQ(rig.alpha("track10"), 0);
    EXPECT_EQ(rig.alpha("track8"), 0);
    const auto texts = rig.texts();
    for (const char* line : {"Track Difficulty: Hard", "Fastest Lap: 0m 15.2s"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;

    // 10 laps shown first, then every page takes its 5-lap time.
    EXPECT_EQ(rig.alpha("laps10"), 1);
    // Frames 1357 from the 10-lap key; track 9 has no 10-lap time and shows dashes.
    EXPECT_EQ(rig.text("onlineTime3"), "Your Online Time: 0m 45.2s");
    EXPECT_EQ(rig.text("onlineTime9"), "Your Online Time: --.-");
    rig.tapOn("laps10");
    // Checked before the fade settles, as the choice is saved at the tap itself.
    EXPECT_EQ(rig.onDisk("NumLapsMulti"), engine::Value(5));
    rig.settle();
    EXPECT_EQ(rig.alpha("laps5"), 1);
    EXPECT_EQ(rig.alpha("laps10"), screens::Toggle::kHiddenAlpha);
    EXPECT_EQ(rig.text("onlineTime3"), "Your Online Time: 1m 26.3s");
    EXPECT_EQ(rig.text("onlineTime9"), "Your Online Time: 4m 59.9s");
    EXPECT_EQ(rig.text("onlineTime1"), "Your Online Time: --.-");

    // Back stores nothing more: the laps stay as tapped, the track as it was.
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "multi");
    EXPECT_EQ(rig.onDisk("NumLapsMulti"), engine::Value(5));
    // Paging to track 9 was only looking: the stored track changes when start is tapped.
    EXPECT_EQ(rig.onDisk("CurrentTrack"), engine::Value(10));
    EXPECT_FALSE(rig.globals().WriteFile);
}

TEST_F(CreateTrackChoice, StartStoresTheTrackAndRecordsTheDriveAndGhostStaysOutOfReach) {
    rig.scores().store("CurrentTrack", 6);
    rig.open("selecttrack2");
    EXPECT_FALSE(rig.shown("ghost"));
    EXPECT_FALSE(rig.shown("solid"));
    EXPECT_TRUE(rig.shown("start"));
    auto start = std::dynamic_pointer_cast<engine::Image>(rig.find("start"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->path, "images/butstartcreate.png");
    EXPECT_GT(start->x, 240);
    // If a hidden toggle still took this tap, the stored ghost mode would no longer be true at the
    // end.
    rig.tap(60, 280);  // where other sessions have the ghost toggle
    rig.tapOn("next");
    // Paging from 6 has just begun, and the stored track must be 7, the page being faded in, not
    // the one fading out.
    rig.tapOn("start");  // during the page fade: takes the page reached
    rig.settle();

    EXPECT_EQ(rig.current(), "loadrace2");
    EXPECT_EQ(rig.builds("loadrace2"), 1);
    EXPECT_EQ(rig.onDisk("CurrentTrack"), engine::Value(7));
    EXPECT_EQ(rig.onDisk("GhostModeMulti"), engine::Value(true));
    EXPECT_TRUE(rig.globals().WriteFile);
}

TEST_F(CreateTrackChoice, OutsideCreatingTheGhostToggleStoresAndStartDownloadsWithoutRecording) {
    rig.scores().store("Session", 3);
    // Set to true beforehand, so finding it false at the end shows that start cleared it.
    rig.globals().WriteFile = true;
    rig.open("selecttrack2");
    EXPECT_TRUE(rig.shown("ghost"));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Image>(rig.find("start"))->path,
              "images/butstart.png");
    rig.tapOn("ghost");
    EXPECT_EQ(rig.onDisk("GhostModeMulti"), engine::Value(false));
    rig.settle();
    EXPECT_EQ(rig.alpha("ghost"), screens::Toggle::kHiddenAlpha);
    EXPECT_EQ(rig.alpha("solid"), 1);
    rig.tapOn("start");
    rig.settle();
    EXPECT_EQ(rig.current(), "download");
    EXPECT_FALSE(rig.globals().WriteFile);
}

// --- raceover2 ---

class OnlineResult : public ::testing::Test {
  protected:
    // A race against a downloaded race on track 4, 1000 coins, a lap record of 400 frames.
    void SetUp() override {
        // The finish is a first place in 2500 frames, and the best lap of 450 is slower than the
        // record of 400, so by default no lap record is broken. Tests change single values from
        // here.
        rig.scores().store("Session", 3);
        rig.scores().store("CurrentTrack", 4);
        rig.scores().store("NumLapsMulti", 5);
        rig.scores().store("Coins", 1000);
        rig.scores().store("MultiKart", 7);
        rig.scores().store("SoundOn", true);
        rig.scores().store("FastestLap4", 400);
        rig.scores().store("FastestLapText4", "0m 13.3s");
        rig.scores().save();
        auto& g = rig.globals();
        g.FinalPosition = 1;
        g.FinalTime = 2500;
        g.FastestLap = 450;
        g.FastestLapText = "0m 15s";
        g.WriteFile = true;
    }
    OnlineRig rig;
};

TEST_F(OnlineResult, FirstPlacePaysBeforeCountingUpTwentyFiveAFrameWithOneBeep) {
    rig.open("raceover2");
    // The prize is on disk as soon as the screen opens, while the text still shows the old
    // balance; the count is only for show, and leaving early loses nothing.
    EXPECT_EQ(rig.onDisk("Coins"), engine::Value(1500));
    EXPECT_EQ(rig.text("coinText"), "1,000");
    EXPECT_EQ(rig.text("placeText"), "1st Position ");
    EXPECT_EQ(rig.alpha("placeText"), 0);
    EXPECT_EQ(rig.alpha("coinsWon"), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Image>(rig.find("placePicture"))->path,
              "images/multi1.png");
    const auto fill = std::dynamic_pointer_cast<engine::Rect>(rig.find("teamColour"))->fill;
    const screens::Rgb team7 = screens::TeamColours(7);
    EXPECT_EQ(fill, engine::Color::rgb255(team7.r, team7.g, team7.b));
    EXPECT_TRUE(rig.app().audio().isPlaying(3));

    // The count waits for the coins text to fade in, then moves 25 a frame.
    std::vector<std::string> balances;
    bool beepBeforeCount = false;
    // Keeps the balance text of each frame. 120 frames leave room for the wait of about 60 and the
    // 20 steps of the count.
    for (int frame = 0; frame < 120; ++frame) {
        rig.runFrames(1);
        balances.push_back(rig.text("coinText"));
        if (balances.back() == "1,000" && rig.app().audio().isPlaying(4)) beepBeforeCount = true;
        if (balances.back() == "1,025") {
            EXPECT_EQ(rig.alpha("coinsWon"), 1);
            EXPECT_EQ(rig.alpha("placeText"), 1);
            EXPECT_TRUE(rig.app().audio().isPlaying(4));
        }
    }
    EXPECT_FALSE(beepBeforeCount);
    const auto first = std::find(balances.begin(), balances.end(), "1,025");
    ASSERT_NE(first, balances.end());
    // That is 60 frames; the bound of 55 leaves a little slack.
    EXPECT_GE(first - balances.begin(), 55);  // 2000 ms of delay and fade at 30 frames a second
    // Twenty steps of 25 make the 500 won: the first frame reads 1,025 and the twentieth 1,500,
    // with no frame skipped or repeated.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(*(first + k), screens::commas(1000 + 25 * (k + 1))) << k;
    EXPECT_EQ(balances.back(), "1,500");
    EXPECT_EQ(rig.text("coinsWon"), "Coins won: 500");
    EXPECT_EQ(rig.onDisk("Coins"), engine::Value(1500));
}

TEST_F(OnlineResult, SecondPlacePaysNothingAndNeverBeeps) {
    rig.globals().FinalPosition = 2;
    rig.open("raceover2");
    bool beeped = false;
    for (int frame = 0; frame < 120; ++frame) {
        rig.runFrames(1);
        // Remembers a beep from any frame, as a look at the end alone would miss one that had
        // already stopped.
        beeped = beeped || rig.app().audio().isPlaying(4);
    }
    EXPECT_FALSE(beeped);
    EXPECT_EQ(rig.text("placeText"), "2nd Position ");
    EXPECT_EQ(rig.text("coinsWon"), "Coins won: 0");
    EXPECT_EQ(rig.text("coinText"), "1,000");
    EXPECT_EQ(rig.onDisk("Coins"), engine::Value(1000));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Image>(rig.find("placePicture"))->path,
              "images/multi2.png");
}

TEST_F(OnlineResult, UploadIsOfferedOnlyForARecordedDriveBeatingTheStoredOnlineTime) {
    struct Case {
        const char* name;
        int laps;
        long long storedA, storedB;  // "OnlineTimesA4", "OnlineTimesB4"
        bool writeFile;
        bool offered;
    };
    // The finish time is 2500 frames, and only a stored time above it earns the offer, so 2501
    // does and 2500 does not. In several rows the key for the other lap count would give the
    // opposite result: with 2501 stored for 5 laps, reading the 100 kept for 10 laps would
    // withhold the upload.
    const Case cases[] = {
        {"no online time yet", 5, 10000000, 10000000, true, true},
        {"faster than the stored time", 5, 2501, 100, true, true},
        {"equal to the stored time", 5, 2500, 10000000, true, false},
        {"slower", 5, 2000, 10000000, true, false},
        {"10 laps read the B time", 10, 10000000, 2400, true, false},
        {"10 laps faster", 10, 100, 2600, true, true},
        {"not recorded", 5, 10000000, 10000000, false, false},
        {"neither 5 nor 10 laps", 7, 10000000, 10000000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.scores().store("NumLapsMulti", c.laps);
        rig.scores().store("OnlineTimesA4", c.storedA);
        rig.scores().store("OnlineTimesB4", c.storedB);
        rig.globals().WriteFile = c.writeFile;
        rig.open("raceover2");
        EXPECT_EQ(rig.shown("upload"), c.offered);
        EXPECT_EQ(rig.shown("bonus"), c.offered);
        // The texts make room for the offer.
        EXPECT_LT(rig.find("placeText")->y, rig.find("coinsWon")->y);
        if (c.offered) {
            EXPECT_LT(rig.find("coinsWon")->y + 10, rig.find("bonus")->y - 20);
            // The count starts near frame 60 and lasts 20, so the tap at 70 comes in the middle of
            // it.
            rig.runFrames(70);  // counting
            rig.tapOn("upload");
            rig.settle();
            EXPECT_EQ(rig.current(), "upload");
        }
    }
}

TEST_F(OnlineResult, EveryWayOutStopsTheCountAndKeepsCoinsAndLapRecord) {
    struct Case {
        const char* way;  // a control, or "back" for the back key
        const char* scene;
    };
    const Case cases[] = {{"back", "multi"}, {"menu", "multi"}, {"raceAgain", "game2"}};
    // The expected balance. Each opening is again a first place and pays 500 more, so the rounds
    // end at 1500, 2000 and 2500.
    long long coins = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The previous round stored 390, so the old record is put back to make 390 a new one
        // again.
        rig.scores().store("FastestLap4", 400);
        rig.scores().save();
        rig.globals().FastestLap = 390;
        rig.globals().FastestLapText = "0m 13s";
        // Taken before leaving, so the check below measures only the build caused by this exit.
        const int game2Builds = rig.builds("game2");
        rig.open("raceover2");
        coins += 500;
        // Leaving at once still keeps the new lap record and the prize.
        EXPECT_EQ(rig.onDisk("FastestLap4"), engine::Value(390));
        EXPECT_EQ(rig.onDisk("FastestLapText4"), engine::Value("0m 13s"));
        EXPECT_EQ(rig.onDisk("Coins"), engine::Value(static_cast<double>(coins)));
        rig.runFrames(65);  // the count is under way
        // The text must be strictly between start and end here. If the count had finished already,
        // the check that it stands still would pass without proving anything.
        ASSERT_NE(rig.text("coinText"), screens::commas(coins - 500));
        ASSERT_NE(rig.text("coinText"), screens::commas(coins));
        // Holding the text object itself lets the test keep reading it while the screen is being
        // taken away.
        auto balance = std::dynamic_pointer_cast<engine::Text>(rig.find("coinText"));
        if (std::string(c.way) == "back")
            rig.backKey();
        else
            rig.tapOn(c.way);
        // The count ends with the tap, not when the cross-fade has taken the screen away.
        const std::string shownAtTap = balance->text;
        // A count still running would have added up to 75 in these three frames.
        rig.runFrames(3);
        EXPECT_EQ(balance->text, shownAtTap);
        EXPECT_FALSE(rig.app().audio().isPlaying(4));
        rig.settle();
        EXPECT_EQ(rig.current(), c.scene);
        EXPECT_EQ(rig.onDisk("Coins"), engine::Value(static_cast<double>(coins)));
        if (std::string(c.scene) == "game2") {
            EXPECT_EQ(rig.builds("game2"), game2Builds + 1);
            // Racing again goes straight to the game, not through the loading scene.
            EXPECT_EQ(rig.builds("loadrace2"), 0);
        }
    }
}

}  // namespace
