// The track choice: the grades, the pages' records, the two toggles (stored and saved at once),
// the pager's ends and continue's keys and globals on a weekend and in free practice.
#include "screens/selecttrack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

// These tests open the track choice in a headless rig, tap it at fixed content coordinates and
// then read back three places: the drawn objects by name, the scores on disk and the race globals.
// The scenes around it are placeholders, so leaving the screen shows up as a build count instead
// of running another screen. Values that the screen reads while building are stored before `open`.
// Taps on the pager are followed by `settle` unless a test wants to act during the fade.
constexpr double kPrevX = 60, kNextX = 420, kPagerY = 165;
constexpr double kGhostX = 60, kLapsX = 160, kToggleY = 280, kContinueX = 370;

std::vector<std::string> standIns() {
    auto names = ScreenRig::defaultStandIns();
    for (const char* name : {"selectcar", "loadrace", "trackstart"}) names.push_back(name);
    return names;
}

// Compares whole texts. `texts()` walks the groups without looking at alpha, so a line on a page
// that is faded out counts as well.
bool hasText(ScreenRig& rig, const std::string& text) {
    auto texts = rig.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The page of track t's best-time line, whatever page is on top.
std::string bestTimeOf(ScreenRig& rig, int track) {
    auto page = std::dynamic_pointer_cast<engine::Group>(rig.find("track" + std::to_string(track)));
    // `rfind` from position 0 can only match at the start, so this is a prefix test. The returned
    // text keeps its "Best Time: " prefix, and the checks compare against the full line.
    for (const auto& child : page->children())
        if (auto* text = dynamic_cast<engine::Text*>(child.get()))
            if (text->text.rfind("Best Time: ", 0) == 0) return text->text;
    // An empty result means the page has no such line, which fails the caller's comparison.
    return {};
}

TEST(TrackGrades, EasyMediumHardByTrack) {
    // Indexed by track number. Entries 0 and 11 lie just outside the ten tracks and must give an
    // empty grade; 1 and 2 are easy, 3 to 6 medium, 7 to 10 hard.
    const char* grades[] = {"",       "Easy", "Easy", "Medium", "Medium", "Medium",
                            "Medium", "Hard", "Hard", "Hard",   "Hard",   ""};
    for (int t = 0; t <= 11; ++t) EXPECT_EQ(TrackGrades(t), grades[t]) << t;
}

TEST(SelectTrack, PagesShowTheRecordsOfTheChosenLapsAndTheLapsToggleSwitchesAllTen) {
    ScreenRig rig(standIns());
    // Five laps select the A text and ten laps the B text. Track 3 gets both, with different
    // times, so reading the wrong key would show.
    rig.scores().store("NumLaps", 5);
    rig.scores().store("CurrentTrack", 3);
    rig.scores().store("MyTimesAText3", "1m 05.0s");
    rig.scores().store("MyTimesBText3", "2m 10.0s");
    rig.scores().store("FastestLapText3", "0m 12.3s");
    rig.open(kSelectTrackScene);

    EXPECT_EQ(rig.find("track3")->alpha, 1);
    EXPECT_EQ(rig.find("track1")->alpha, 0);
    EXPECT_TRUE(hasText(rig, "Track Difficulty: Medium"));
    EXPECT_TRUE(hasText(rig, "Fastest Lap: 0m 12.3s"));
    EXPECT_TRUE(hasText(rig, "Fastest Lap: --.-"));  // a track without records
    EXPECT_EQ(bestTimeOf(rig, 3), "Best Time: 1m 05.0s");
    EXPECT_EQ(bestTimeOf(rig, 7), "Best Time: --.-");
    EXPECT_EQ(rig.find("laps5")->alpha, 1);
    EXPECT_EQ(rig.find("laps10")->alpha, Toggle::kHiddenAlpha);

    // The tap must rewrite the best times without reopening the scene. Track 3 moves from its A to
    // its B text, while track 7, which has neither, keeps the dashes.
    rig.tap(kLapsX, kToggleY);
    EXPECT_EQ(bestTimeOf(rig, 3), "Best Time: 2m 10.0s");
    EXPECT_EQ(bestTimeOf(rig, 7), "Best Time: --.-");
    EXPECT_EQ(rig.find("laps10")->alpha, 1);
    EXPECT_EQ(rig.startup().scoresOnDisk()["NumLaps"], engine::Value(10));
    rig.tap(kLapsX, kToggleY);
    EXPECT_EQ(bestTimeOf(rig, 3), "Best Time: 1m 05.0s");
    EXPECT_EQ(rig.startup().scoresOnDisk()["NumLaps"], engine::Value(5));
}

TEST(SelectTrack, TheGhostToggleStoresAndSavesAtOnceOverTheOpaqueSolidButton) {
    ScreenRig rig(standIns());
    // A weekend session keeps the ghost toggle in its place; in session 4 it is moved aside and
    // this tap would miss it.
    rig.scores().store("Session", 3);
    rig.open(kSelectTrackScene);
    EXPECT_EQ(rig.find("ghost")->alpha, Toggle::kHiddenAlpha);
    // The first tap turns the ghost on and the second turns it off again, so each direction is
    // checked on disk and on screen. The solid picture underneath stays opaque in both states.
    for (bool on : {true, false}) {
        rig.tap(kGhostX, kToggleY);
        EXPECT_EQ(rig.startup().scoresOnDisk()["GhostMode"], engine::Value(on));
        EXPECT_EQ(rig.find("ghost")->alpha, on ? 1 : Toggle::kHiddenAlpha);
        EXPECT_EQ(rig.find("solid")->alpha, 1);
    }
}

TEST(SelectTrack, PagerEndsStoreNothingAndBackLeavesTheTrackAlone) {
    ScreenRig rig(standIns());
    rig.scores().store("CurrentTrack", 1);
    // Puts track 1 on disk as the baseline for the last check, which must still find it after the
    // pager has shown page 10.
    rig.scores().save();
    rig.open(kSelectTrackScene);
    EXPECT_EQ(rig.find("prev")->alpha, Pager::kDimmedAlpha);
    rig.tap(kPrevX, kPagerY);
    rig.settle();
    EXPECT_EQ(rig.find("track1")->alpha, 1);
    // Nine taps lead from page 1 to page 10, so the last three fall on the dimmed end. Settling
    // after each tap lets the page lock run out before the next one.
    for (int i = 0; i < 12; ++i) {  // two taps more than there are pages
        rig.tap(kNextX, kPagerY);
        rig.settle();
    }
    EXPECT_EQ(rig.find("track10")->alpha, 1);
    EXPECT_EQ(rig.find("next")->alpha, Pager::kDimmedAlpha);
    EXPECT_EQ(rig.find("prev")->alpha, 1);
    rig.backKey();
    EXPECT_EQ(rig.builds("selectcar"), 1);
    EXPECT_EQ(rig.startup().scoresOnDisk()["CurrentTrack"], engine::Value(1));
}

TEST(SelectTrack, WeekendContinueStoresTheTrackAndDrawsTheFieldInOrder) {
    ScreenRig rig(standIns());
    rig.scores().store("Session", 3);
    rig.scores().store("CurrentKart", 5);
    rig.scores().store("CurrentTrack", 2);
    rig.open(kSelectTrackScene);
    rig.tap(kNextX, kPagerY);
    rig.settle();
    rig.tap(kNextX, kPagerY);  // continue during the fade takes the page already reached
    engine::Random& random = rig.app().random();
    random.recordRequests();
    // A draw is a 1-based position among the teams still free. Without the player's team 5, eleven
    // remain: 11 picks team 12, then 10 picks team 11, and so on. The final 5 picks from 1, 2, 3,
    // 4, 6 and gives team 6.
    random.scriptDraws({11, 10, 9, 8, 7, 6, 5});  // always the last team left
    rig.tap(kContinueX, kToggleY);

    EXPECT_EQ(rig.startup().scoresOnDisk()["CurrentTrack"], engine::Value(4));
    const auto& g = rig.globals();
    EXPECT_EQ(g.OpKart[1], 5);
    const int field[] = {12, 11, 10, 9, 8, 7, 6};
    for (int c = 2; c <= 8; ++c) EXPECT_EQ(g.OpKart[static_cast<std::size_t>(c)], field[c - 2]);
    // One draw for each of the seven opponents: a picked team leaves the list, so no draw is
    // repeated because of a duplicate.
    EXPECT_EQ(random.requests().size(), 7u);
    EXPECT_EQ(rig.builds("trackstart"), 1);
    EXPECT_EQ(rig.builds("loadrace"), 0);
}

TEST(SelectTrack, FreePracticeHidesTheGhostToggleAndContinuesWithoutADraw) {
    ScreenRig rig(standIns());
    rig.scores().store("Session", 4);
    rig.scores().store("CurrentTrack", 6);
    rig.open(kSelectTrackScene);
    auto ghost = rig.find("ghost");
    // The toggle is put aside by position, not by alpha: its origin in content coordinates lies
    // more than 45 to the right of 480. The laps toggle stays at its usual x.
    EXPECT_GT(ghost->contentTransform().apply(0, 0)[0], 480 + 45);
    EXPECT_EQ(rig.find("laps10")->contentTransform().apply(0, 0)[0], kLapsX);

    // Recording starts after the scene is built, so the empty list speaks for the continue tap.
    rig.app().random().recordRequests();
    rig.tap(kContinueX, kToggleY);
    EXPECT_TRUE(rig.app().random().requests().empty());
    EXPECT_EQ(rig.builds("loadrace"), 1);
    EXPECT_EQ(rig.builds("trackstart"), 0);
    EXPECT_EQ(rig.startup().scoresOnDisk()["CurrentTrack"], engine::Value(6));
    EXPECT_FALSE(rig.globals().OpKart[1].has_value());
    EXPECT_EQ(rig.globals().OpKart[2], 2);
}

TEST(SelectTrack, TheLongestTextsStayInsideTheContentArea) {
    ScreenRig rig(standIns());
    for (int t = 1; t <= 10; ++t) {
        rig.scores().store("MyTimesBText" + std::to_string(t), "10m 59.9s");
        rig.scores().store("FastestLapText" + std::to_string(t), "10m 59.9s");
    }
    rig.open(kSelectTrackScene);
    // The limit is 45 to the left of the next button's origin, so a long text may not run under
    // the button.
    auto next = rig.find("next")->contentTransform().apply(0, 0)[0] - 45;
    for (int t = 1; t <= 10; ++t) {
        auto page = std::dynamic_pointer_cast<engine::Group>(rig.find("track" + std::to_string(t)));
        for (const auto& child : page->children()) {
            // Pictures are skipped, which also makes the cast to Text in the message below valid.
            if (child->kind() != engine::DisplayObject::Kind::Text) continue;
            auto bounds = child->localBounds();
            EXPECT_LT(child->x + bounds.xMax, next) << static_cast<engine::Text&>(*child).text;
        }
    }
}

}  // namespace
}  // namespace screens
