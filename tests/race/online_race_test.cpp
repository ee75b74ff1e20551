// The online race `game2`: the one race scene with two cars on the start sides. Racing a
// downloaded drive records while the online ghost mode is on and leaves for `raceover2`;
// creating a race drives alone, always records, and opens `upload` directly. The opponent counts
// its checkpoints and lines in order, as the player does.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "race/lap_book.h"
#include "race/race_config.h"
#include "race/replay.h"
#include "startup/split.h"
#include "tests/race/race_rig.h"

namespace race {
namespace {

TEST(OnlineLapBook, AnOpponentCountsItsCheckpointsAndLinesInOrder) {
    LapBook book(2, LapBook::Rules{2, true});
    EXPECT_TRUE(book.opponentCrossedLine(2).counted) << "its first crossing starts lap 1";
    EXPECT_FALSE(book.opponentCrossedLine(2).counted) << "no lap without the checkpoints";
    for (int cp = 1; cp <= 9; ++cp) {
        if (cp == 4) {
            EXPECT_FALSE(book.opponentCheckpoint(2, 5).counted) << "out of order";
        }
        EXPECT_TRUE(book.opponentCheckpoint(2, cp).counted) << cp;
    }
    EXPECT_TRUE(book.opponentCrossedLine(2).counted);
    EXPECT_FALSE(book.opponentFinished(2));
    for (int cp = 1; cp <= 9; ++cp) book.opponentCheckpoint(2, cp);
    const LapEvents last = book.opponentCrossedLine(2);
    EXPECT_EQ(last.opponentFinished, 2) << "crossing laps + 1 finishes it";
    EXPECT_EQ(book.position(2), 1);
    EXPECT_EQ(book.position(1), 2);
    EXPECT_EQ(book.position(5), 5) << "only two cars take places";
}

TEST(OnlineRace, StartSidesOpponentAndExitsFollowTheSession) {
    struct Case {
        int session;
        int sideId;
        bool ghost;
        WorldPoint player, opponent;
        bool recording;
        const char* endGame;
        bool viaAdBreak;
        const char* label;
    };
    const Case cases[] = {
        {3, 1, true, {1390, 1475}, {1390, 1395}, true, "raceover2", true, ""},
        {3, 2, true, {1390, 1395}, {1390, 1475}, true, "raceover2", true, ""},
        {3, 1, false, {1390, 1475}, {1390, 1395}, false, "raceover2", true, ""},
        {4, 1, false, {1390, 1395}, {1390, 1475}, true, "upload", false, "Create Race"},
    };
    for (const Case& c : cases) {
        test::RaceRig rig;
        SCOPED_TRACE(testing::Message() << "session " << c.session << " side " << c.sideId);
        rig.scores().store("Session", c.session);
        rig.scores().store("GhostModeMulti", c.ghost);
        rig.scores().store("MultiKart", 6);
        rig.scores().store("NumLapsMulti", 5);
        rig.scores().store("IsRaining", true);
        rig.game().globals.SideID = c.sideId;
        rig.game().globals.OtherCar = 77;  // not a team: team 2
        rig.game().globals.OpGame = startup::splitit("-1,0,270,1,", ",");
        const RaceConfig config = onlineRaceConfig(rig.scores(), rig.game().globals);
        EXPECT_EQ(config.start, c.player);
        ASSERT_EQ(config.opponents.size(), 1u);
        EXPECT_EQ(config.opponents[0].start, c.opponent);
        EXPECT_EQ(config.opponents[0].kartId, 2);
        EXPECT_EQ(config.opponents[0].replay.empty(), c.session == 4);
        EXPECT_EQ(config.opponentsRace, c.session == 3);
        EXPECT_EQ(config.ghostMode, c.session == 4 || c.ghost);
        EXPECT_EQ(config.recording, c.recording);
        EXPECT_EQ(config.kartId, 6);
        EXPECT_EQ(config.laps, 5);
        EXPECT_FALSE(config.raining);
        EXPECT_FALSE(config.leaderboard);
        EXPECT_EQ(config.endGameTarget, c.endGame);
        EXPECT_EQ(config.endGameViaAdBreak, c.viaAdBreak);
        EXPECT_EQ(config.endActionTarget, "multi");
        EXPECT_EQ(config.sessionLabel, c.label);
        EXPECT_EQ(config.worldOrigin().y, 160 - c.player.y);
    }
}

// Registers `game2` and builds it now; the scene it built.
RaceScene* openOnlineRace(test::RaceRig& rig) {
    RaceScene* scene = nullptr;
    rig.app().scenes().registerScene("game2", [&] {
        auto made = std::make_unique<RaceScene>(rig.game(), [](startup::GameState& state) {
            return onlineRaceConfig(state.scores(), state.globals);
        });
        scene = made.get();
        return made;
    });
    rig.app().scenes().gotoScene("game2", {engine::SceneEffect::None, 0});
    return scene;
}

// Only what the two cars use is built: two start markers, and one opponent dot on the minimap
// (shown while the downloaded drive races, hidden when a race is created alone).
TEST(OnlineRace, TwoCarsHaveTwoStartMarkersAndOneOpponentDot) {
    for (int session : {3, 4}) {
        SCOPED_TRACE(session);
        test::RaceRig rig;
        rig.scores().store("Session", session);
        rig.game().globals.SideID = 1;
        rig.game().globals.OpGame = startup::splitit("-1,0,270,1,", ",");
        RaceScene* scene = openOnlineRace(rig);
        ASSERT_NE(scene, nullptr);
        int markers = 0, opponentDots = 0;
        std::function<void(const engine::Group&)> count = [&](const engine::Group& group) {
            for (const auto& child : group.children()) {
                if (child->name == "startmarker") ++markers;
                if (child->name.rfind("opponentDot", 0) == 0) ++opponentDots;
                if (auto* sub = dynamic_cast<const engine::Group*>(child.get())) count(*sub);
            }
        };
        count(*scene->world().sceneGroup);
        EXPECT_EQ(markers, 2);
        EXPECT_EQ(opponentDots, 1);
        ASSERT_NE(scene->hud().dot(2), nullptr);
        EXPECT_EQ(scene->hud().dot(2)->alpha, session == 3 ? 1 : 0);
        EXPECT_EQ(scene->world().startMarkers[1]->x,
                  scene->world().opponents[0].sprite->x - world::kStartMarkerAhead);
    }
}

// A drive straight off the line, created alone: the first samples of data.txt are the golden
// opening from either side, and endGame opens `upload` without an advert, with `WriteFile` set.
TEST(OnlineRace, ACreatedRaceRecordsFromGoAndEndsInTheUpload) {
    test::RaceRig rig;
    int uploads = 0;
    rig.app().scenes().registerScene("upload",
                                     [&] { return std::make_unique<test::StandIn>(uploads); });
    rig.scores().store("Session", 4);
    rig.scores().store("NumLapsMulti", 5);
    rig.scores().store("ShowAds", true);
    rig.scores().store("SoundOn", false);
    rig.game().globals.WriteFile = false;
    RaceScene* scene = openOnlineRace(rig);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->world().opponents[0].sprite->alpha, 0);
    rig.runToGo();
    rig.runFrames(10);
    // Finish as the lap book would, then let the car coast and the timer run out.
    for (int k = 0; k <= 5; ++k) {
        for (int cp = 1; cp <= 9; ++cp) scene->lapBook().playerCheckpoint(cp);
        scene->contacts().hooks().playerCrossedLine();
    }
    rig.runFrames(200);
    EXPECT_EQ(uploads, 1) << "straight to the upload";
    EXPECT_TRUE(rig.game().globals.WriteFile);
    EXPECT_EQ(rig.game().globals.FinalPosition, 1);
    std::ifstream in(rig.documents() / "data.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_EQ(text.rfind("-0.21,0,270,0,-0.41,0,270,0,-0.6,0,270,0,-0.8,0,270,0,-1,0,270,1,", 0),
              0u);
    EXPECT_EQ(text.substr(text.size() - 2), ",/");
}

}  // namespace
}  // namespace race
