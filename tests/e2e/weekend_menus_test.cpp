// The way into a race weekend, tapped as a player taps: the main menu's single panel, the
// garage (a contract bought with coins), the track choice (paging, laps, ghost mode) and the
// weekend hub, whose start button opens the loader and then the race. At each step the store and
// the globals are what the screens leave for the next.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/screens/screen_rig.h"

namespace {

using engine::Value;

class WeekendMenus : public ::testing::Test {
  protected:
    // Where a control is drawn on screen, and a tap there.
    void tapControl(const std::string& name) {
        const engine::DisplayPtr control = rig.find(name);
        ASSERT_TRUE(control) << "no control \"" << name << "\" on " << rig.current();
        const auto at = control->contentTransform().apply(0, 0);
        rig.tap(at[0], at[1]);
    }
    // A tap, then long enough for its fade, slide or page lock to end.
    void tapAndSettle(const std::string& name) {
        tapControl(name);
        rig.settle();
    }
    // Stored and saved: the box on disk holds it.
    Value onDisk(const std::string& key) { return rig.startup().scoresOnDisk()[key]; }

    screens::test::ScreenRig rig{{"signup", "multi", "startchamp", "skipevent", "game"}};
};

TEST_F(WeekendMenus, FromTheMainMenuThroughGarageAndTrackChoiceToTheRace) {
    rig.scores().store("Coins", 11000);  // the price of team 3's contract
    rig.scores().store("ShowAds", false);
    rig.scores().save();
    rig.open("menu");
    rig.settle();
    rig.settle();  // the buttons fade in after a second

    // Main menu: the single panel's Race starts a weekend.
    tapAndSettle("single");
    tapAndSettle("race");
    ASSERT_EQ(rig.current(), "selectcar");
    EXPECT_EQ(onDisk("Session"), Value(3));
    EXPECT_FALSE(rig.globals().ChampMode);
    EXPECT_FALSE(rig.globals().MultiMode);

    // Garage: page to team 3, buy its contract with every coin, continue.
    tapAndSettle("next");
    tapAndSettle("next");
    tapAndSettle("contractButton");
    EXPECT_EQ(onDisk("Coins"), Value(0));
    EXPECT_EQ(onDisk("Kart3"), Value(true));
    EXPECT_EQ(onDisk("CurrentKart"), Value(3));
    tapAndSettle("continue");
    ASSERT_EQ(rig.current(), "selecttrack");
    EXPECT_EQ(onDisk("JoyRide"), Value(false));
    EXPECT_TRUE(onDisk("IsRaining").boolean().has_value()) << "the weather is rolled";

    // Track choice: track 2, five laps, ghost mode; continue draws the field.
    tapAndSettle("next");
    tapAndSettle("laps10");
    EXPECT_EQ(onDisk("NumLaps"), Value(5));
    tapAndSettle("solid");
    EXPECT_EQ(onDisk("GhostMode"), Value(true));
    tapAndSettle("continue");
    ASSERT_EQ(rig.current(), "trackstart");
    EXPECT_EQ(onDisk("CurrentTrack"), Value(2));
    const auto& kart = rig.globals().OpKart;
    EXPECT_EQ(kart[1], 3);
    std::set<int> field;
    for (int c = 1; c <= 8; ++c) {
        ASSERT_TRUE(kart[static_cast<std::size_t>(c)]) << "OpKart" << c;
        const int team = *kart[static_cast<std::size_t>(c)];
        EXPECT_TRUE(team >= 1 && team <= 12) << "OpKart" << c << " is team " << team;
        field.insert(team);
    }
    EXPECT_EQ(field.size(), 8u) << "eight different teams";

    // Weekend hub: practice starts through the loader, which opens the race after 12 s.
    tapControl("start");
    rig.runMs(1000);
    ASSERT_EQ(rig.current(), "loadrace");
    rig.backKey();  // nothing: the loader cannot be left
    rig.runMs(12000);
    EXPECT_EQ(rig.builds("game"), 1);
    EXPECT_EQ(rig.current(), "game");
}

TEST_F(WeekendMenus, TheBackKeyDoesWhatEachScreensBackControlDoes) {
    rig.open("menu");
    rig.settle();
    rig.settle();
    tapAndSettle("single");
    tapAndSettle("race");
    ASSERT_EQ(rig.current(), "selectcar");
    tapAndSettle("continue");
    ASSERT_EQ(rig.current(), "selecttrack");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "selectcar");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
    // On the menu the back key asks whether to exit; the prompt's "Cancel" keeps the game.
    rig.settle();
    rig.backKey();
    rig.runFrames(2);
    EXPECT_NE(rig.app().ui().topAlert(), 0u);
}

}  // namespace
