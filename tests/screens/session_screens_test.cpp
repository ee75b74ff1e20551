// The session screens: the skip screens classify at once and open their hub a second later with
// the back key inert; the result lists show the stored classification of `ShowType` and go back
// to their hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/classification.h"
#include "screens/practiceresult.h"
#include "screens/register.h"
#include "screens/skipevent.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

// The hubs stand in, so that their opening can be counted.
std::vector<std::string> standIns() {
    // Unlike the rig's default list, this one leaves out "skipevent", because the real skip
    // screens are under test here.
    return {"signup", "multi", "startchamp", "downloadhd", "game", "trackstart", "trackstartx"};
}

// The base constructor has to finish first: it launches the game that `registerSessionScreens`
// needs.
struct Rig : ScreenRig {
    Rig() : ScreenRig(standIns()) { registerSessionScreens(game()); }
};

// The scene that both the skip screens and the result lists of a mode must lead to.
const char* hubOf(SeasonMode mode) {
    return mode == SeasonMode::Championship ? "trackstartx" : "trackstart";
}

TEST(SkipEvent, ClassifiesAtOnceIgnoresBackAndOpensTheHubASecondLater) {
    struct Case {
        SeasonMode mode;
        const char* scene;
        const char* counterKey;
        const char* positionKey;
    };
    // The two modes keep their session counter and the player's position under separate keys, so
    // each case names the keys its screen must write.
    const Case cases[] = {
        {SeasonMode::Weekend, kSkipEventScene, "Session", "MyPosition"},
        {SeasonMode::Championship, kSkipEventChampScene, "SessionChamp", "MyPositionChamp"},
    };
    // A new rig for each case starts the hub's build count at zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Rig rig;
        engine::Box& scores = rig.scores();
        // The weekend field comes from `CurrentKart` and `OpKart`, the championship field from the
        // `ChampKart` keys. Both get the same teams, so one set-up serves either case.
        scores.store("CurrentKart", 4);
        for (int car = 1; car <= 8; ++car) {
            rig.globals().OpKart[car] = car + 3;  // 4..11, the player's 4 first
            scores.store("ChampKart" + std::to_string(car), car + 3);
        }
        scores.store("ChampTrack", 2);
        scores.store(c.counterKey, kSessionQualify);
        rig.open(c.scene);

        // Built and classified: the player without a time is last.
        EXPECT_EQ(scores.retrieve(c.counterKey).numberOr(0), kSessionRaceDay);
        // The skip screen also leaves the session's name in `ShowType`, the global that the result
        // lists read to choose their classification.
        EXPECT_EQ(rig.globals().ShowType, "Qualify");
        EXPECT_EQ(scores.retrieve(c.positionKey).numberOr(0), 8);
        // Nothing is left waiting to be saved once the scene is open, so the result does not
        // depend on reaching the hub.
        EXPECT_EQ(scores.unsavedCount(), 0u);
        // Only the dimmed background.
        const auto& children = rig.app().scenes().currentGroup()->children();
        // An assertion that stops the test, since the lines below index both children.
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(static_cast<engine::Image&>(*children[0]).path, "images/menubg.jpg");
        EXPECT_DOUBLE_EQ(children[1]->alpha, SkipEvent::kDimAlpha);

        rig.backKey();
        // At 30 frames a second, 900 ms is 27 frames, and `open` has already run one: 28 in all,
        // just short of the 30 that make a second. The next 200 ms add 6 and pass it.
        rig.runMs(900);
        EXPECT_EQ(rig.current(), c.scene);
        EXPECT_EQ(rig.builds(hubOf(c.mode)), 0);
        rig.runMs(200);
        EXPECT_EQ(rig.builds(hubOf(c.mode)), 1);
        // The hub is already built at this point; settling lets the scene change end before the
        // current name is checked.
        rig.settle();
        EXPECT_EQ(rig.current(), hubOf(c.mode));
    }
}

// One place of a stored classification.
struct Place {
    int team;
    double timeFrames;
};

// `places` must hold eight entries, first place first. Places in the keys count from 1, hence the
// `p - 1`. Times are in frames, 30 to a second.
void storeClassification(ScreenRig& rig, SeasonMode mode, const std::string& showType,
                         const std::vector<Place>& places) {
    for (int p = 1; p <= 8; ++p) {
        rig.scores().store(placeTeamKey(mode, showType, p), places[p - 1].team);
        rig.scores().store(placeTimeKey(mode, showType, p), places[p - 1].timeFrames);
    }
}

// A missing object gives "(none)", so the comparison fails with a readable text instead of
// dereferencing null.
std::string textOf(ScreenRig& rig, const std::string& name) {
    auto found = rig.find(name);
    return found ? static_cast<engine::Text&>(*found).text : "(none)";
}

TEST(PracticeResult, ListsTheStoredClassificationOfShowTypeAndItsMode) {
    struct Case {
        SeasonMode mode;
        const char* scene;
        const char* showType;
        const char* header;
    };
    const Case cases[] = {
        {SeasonMode::Weekend, kPracticeResultScene, "Practice", "images/resultp.png"},
        {SeasonMode::Weekend, kPracticeResultScene, "Qualify", "images/resultq.png"},
        {SeasonMode::Championship, kPracticeResultChampScene, "Practice", "images/resultp.png"},
        {SeasonMode::Championship, kPracticeResultChampScene, "Qualify", "images/resultq.png"},
    };
    // Frames divided by 30 give the shown seconds: 345.0732 becomes 11.5 and 3003 becomes 100.1,
    // while 3001, or 100.03, shows as plain 100. The value 1000000 shows as no time. Second place
    // is slower than third, and sixth slower than seventh, so a list that sorted by time instead
    // of following the stored places would fail.
    const std::vector<Place> listed{{12, 330.00221}, {11, 345.0732}, {10, 333}, {9, 350.00234},
                                    {7, 353.00341},  {5, 3003},      {3, 3001}, {1, 1000000}};
    // What the list must not read: the same keys of the other session and of the other mode.
    const std::vector<Place> decoy{{1, 500}, {3, 500.1}, {5, 501},  {7, 502},
                                   {9, 503}, {10, 504},  {11, 505}, {12, 506}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.showType);
        Rig rig;
        const SeasonMode other =
            c.mode == SeasonMode::Weekend ? SeasonMode::Championship : SeasonMode::Weekend;
        const std::string otherShowType =
            std::string(c.showType) == "Practice" ? "Qualify" : "Practice";
        storeClassification(rig, c.mode, c.showType, listed);
        storeClassification(rig, c.mode, otherShowType, decoy);
        storeClassification(rig, other, c.showType, decoy);
        // The player is team 1 in this mode, team 12 in the other.
        rig.scores().store(c.mode == SeasonMode::Weekend ? "CurrentKart" : "ChampKart1", 1);
        rig.scores().store(c.mode == SeasonMode::Weekend ? "ChampKart1" : "CurrentKart", 12);
        rig.scores().store("Kart12Name", "Renamed");  // read when the list opens
        rig.globals().ShowType = c.showType;
        // Taken before the list opens and compared at the end: showing a result must not save
        // anything.
        const int saves = rig.app().store().saveCount();
        rig.open(c.scene);

        EXPECT_EQ(textOf(rig, "row1"), "Renamed : 11.0 sec");
        EXPECT_EQ(textOf(rig, "row2"),
                  rig.scores().retrieve("Kart11Name").textOr("") + " : 11.5 sec");
        EXPECT_EQ(textOf(rig, "row3"),
                  rig.scores().retrieve("Kart10Name").textOr("") + " : 11.1 sec");
        EXPECT_EQ(textOf(rig, "row6"),
                  rig.scores().retrieve("Kart5Name").textOr("") + " : 100.1 sec");
        EXPECT_EQ(textOf(rig, "row7"),
                  rig.scores().retrieve("Kart3Name").textOr("") + " : 100 sec");
        EXPECT_EQ(textOf(rig, "row8"),
                  rig.scores().retrieve("Kart1Name").textOr("") + " : (No Time)");
        EXPECT_EQ(textOf(rig, "place8"), "8. ");
        // The picture follows the team, not the row: third place is held by team 10.
        EXPECT_EQ(static_cast<engine::Image&>(*rig.find("car3")).path, "images/car10.png");
        // The bar marks the player's row only.
        auto bar = rig.find("playerBar");
        ASSERT_NE(bar, nullptr);
        // Team 1 is in eighth place. If the screen read the other mode's key, the player would be
        // team 12 and the bar would lie on row 1.
        EXPECT_DOUBLE_EQ(bar->y, rig.find("row8")->y);
        EXPECT_DOUBLE_EQ(bar->alpha, 0.3);
        EXPECT_EQ(static_cast<engine::Image&>(*rig.find("header")).path, c.header);
        EXPECT_EQ(rig.app().store().saveCount(), saves);
    }
}

TEST(PracticeResult, BackButtonAndBackKeyReturnToTheModesHub) {
    for (SeasonMode mode : {SeasonMode::Weekend, SeasonMode::Championship}) {
        const char* scene =
            mode == SeasonMode::Weekend ? kPracticeResultScene : kPracticeResultChampScene;
        SCOPED_TRACE(scene);
        Rig rig;
        storeClassification(
            rig, mode, "Practice",
            {{1, 400}, {2, 401}, {3, 402}, {4, 403}, {5, 404}, {6, 405}, {7, 406}, {8, 407}});
        rig.globals().ShowType = "Practice";

        rig.open(scene);
        rig.backKey();
        rig.settle();
        EXPECT_EQ(rig.builds(hubOf(mode)), 1);

        // The back key has left the list, so it is opened again for the button. The rig is the
        // same one, so the hub's count goes on from 1 to 2.
        rig.open(scene);
        rig.tap(30, 70);  // the back button, top left
        rig.settle();
        EXPECT_EQ(rig.builds(hubOf(mode)), 2);
    }
}

}  // namespace
}  // namespace screens
