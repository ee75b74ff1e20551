// The championship race `gamex`: the race scene on the championship keys. Its config reads the
// championship column wherever the weekend reads its own, and it leaves to the championship
// screens; the end button on race day changes no championship key.
#include <gtest/gtest.h>

#include "race/race_config.h"
#include "tests/race/race_rig.h"

namespace race {
namespace {

// The weekend keys say one thing, the championship keys another.
void storeBothColumns(engine::Box& scores, startup::Globals& globals) {
    // The values differ from their championship counterparts, for instance track 2 against 7 and
    // 10 laps against 5, so a read from the wrong column gives a wrong number in the config.
    scores.store("CurrentTrack", 2);
    scores.store("CurrentKart", 4);
    scores.store("NumLaps", 10);
    scores.store("GhostMode", false);
    scores.store("Session", kPractice);
    scores.store("IsRaining", false);
    scores.store("MyPosition", 1);
    scores.store("JoyRide", true);
    scores.store("CurrentCar", 9);
    // Slots 2 to 8 get the teams 2 to 8, and none of them matches the team in the same ChampKart
    // slot.
    for (int c = 2; c <= 8; ++c) globals.OpKart[static_cast<std::size_t>(c)] = c;

    scores.store("ChampTrack", 7);
    scores.store("NumLapsChamp", 5);
    scores.store("GhostModeChamp", true);
    scores.store("IsRainingChamp", true);
    scores.store("MyPositionChamp", 8);
    // The first entry is the player's team and the other seven are the opponents; keys count from
    // 1, the array from 0.
    const int field[] = {11, 3, 5, 9, 1, 12, 6, 2};  // ChampKart1 .. ChampKart8
    for (int c = 1; c <= 8; ++c) scores.store("ChampKart" + std::to_string(c), field[c - 1]);
    // Here the key's number is the grid slot and the value is the team in it. It holds the same
    // eight teams as the field, once each, so looking up a team gives exactly one slot. Teams 11,
    // 12 and 2 sit elsewhere than in the field, which exposes a mix-up of the two lists.
    const int grid[] = {12, 3, 5, 9, 1, 2, 6, 11};  // Car1QualifyChamp .. Car8QualifyChamp
    for (int p = 1; p <= 8; ++p)
        scores.store("Car" + std::to_string(p) + "QualifyChamp", grid[p - 1]);
}

TEST(ChampionshipRace, ReadsTheChampionshipColumnAndLeavesToTheChampionshipScreens) {
    struct Case {
        int session;
        int laps;
        bool opponentsRace;
        const char* endGame;
        const char* endAction;
    };
    // Practice and qualifying run 3 laps although 5 are stored; race day takes the stored number
    // and is the one session whose end action goes to the hub.
    const Case cases[] = {
        {kPractice, 3, false, "raceoverx", "raceoverx"},
        {kQualifying, 3, false, "raceoverx", "raceoverx"},
        {kRaceDay, 5, true, "raceoverx", "trackstartx"},
    };
    for (const Case& c : cases) {
        // A new rig for each session, so no key or global is left over from the one before.
        test::RaceRig rig;
        storeBothColumns(rig.scores(), rig.game().globals);
        rig.scores().store("SessionChamp", c.session);
        const RaceConfig config = championshipRaceConfig(rig.scores(), rig.game().globals);
        SCOPED_TRACE(c.session);
        EXPECT_EQ(config.variant, RaceVariant::Championship);
        EXPECT_EQ(config.track, 7);
        EXPECT_EQ(config.kartId, 11) << "the kart of ChampKart1, whatever JoyRide says";
        EXPECT_FALSE(config.carVariant);
        EXPECT_TRUE(config.raining);
        EXPECT_EQ(config.laps, c.laps);
        EXPECT_EQ(config.opponentsRace, c.opponentsRace);
        EXPECT_EQ(config.endGameTarget, c.endGame);
        EXPECT_EQ(config.endActionTarget, c.endAction);
        EXPECT_EQ(config.endOfRaceDelayMs, c.session == kRaceDay ? 4000 : 1000);
        // Stops the test here if the list is short, before the entries 0 and 6 are read.
        ASSERT_EQ(config.opponents.size(), 7u);
        EXPECT_EQ(config.opponents[0].kartId, 3);  // ChampKart2
        EXPECT_EQ(config.opponents[6].kartId, 2);  // ChampKart8
        // The grid, the ghost mode and the qualifying slots are checked for race day alone.
        if (c.session != kRaceDay) continue;
        EXPECT_EQ(config.gridSlot, 8);
        EXPECT_EQ(config.gridOrdinal, "8th");
        EXPECT_TRUE(config.ghostMode);
        // Found by looking for team 11 in the qualifying keys, where it stands in
        // Car8QualifyChamp. The grid slot above agrees with the stored MyPositionChamp of 8.
        EXPECT_EQ(config.qualifiedSlot, 8) << "ChampKart1 qualified eighth";
        EXPECT_EQ(config.opponents[6].gridSlot, 6) << "team 2 qualified sixth";
        // The opponents start at ChampKart2, so index 4 is ChampKart6, which holds team 12.
        EXPECT_EQ(config.opponents[4].gridSlot, 1) << "team 12 qualified first";
    }
}

TEST(ChampionshipRace, TheEndButtonOnRaceDayOpensTheHubAndScoresNothing) {
    test::RaceRig rig;
    int hubBuilds = 0;
    rig.app().scenes().registerScene("trackstartx",
                                     [&] { return std::make_unique<test::StandIn>(hubBuilds); });
    // A borrowed pointer: the unique_ptr is handed over when the factory returns, so this one may
    // be used only while the race scene is alive. Its last use is the end action.
    RaceScene* scene = nullptr;
    rig.app().scenes().registerScene("gamex", [&] {
        auto made = std::make_unique<RaceScene>(rig.game(), [](startup::GameState& state) {
            return championshipRaceConfig(state.scores(), state.globals);
        });
        scene = made.get();
        return made;
    });
    // The keys have to be stored before gotoScene, as the race takes its config from them.
    storeBothColumns(rig.scores(), rig.game().globals);
    rig.scores().store("SessionChamp", kRaceDay);
    rig.scores().store("ShowAds", false);
    rig.scores().store("Coins", 1234);
    rig.app().scenes().gotoScene("gamex", {engine::SceneEffect::None, 0});
    ASSERT_NE(scene, nullptr);
    rig.runToGo();
    rig.runFrames(30);
    scene->pauseMenu().toggle();
    rig.runFrames(40);
    // Called with the race under way and after the pause menu was toggled; the frames that follow
    // let the scene change take place before the hub is counted.
    scene->raceEnd().endAction();
    rig.runFrames(20);
    EXPECT_EQ(hubBuilds, 1);
    // The session, the track and the coins must read exactly as they were stored, so leaving this
    // way neither moves the championship on nor pays anything out.
    EXPECT_EQ(rig.scores().retrieve("SessionChamp"), engine::Value(kRaceDay));
    EXPECT_EQ(rig.scores().retrieve("ChampTrack"), engine::Value(7));
    EXPECT_EQ(rig.scores().retrieve("Coins"), engine::Value(1234));
    // Checks that there is a value at all before the next line dereferences it.
    ASSERT_TRUE(rig.game().globals.FastestLap);
    EXPECT_EQ(*rig.game().globals.FastestLap, 1000000);
}

}  // namespace
}  // namespace race
