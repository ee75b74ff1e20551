#include "race/loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/display/image_cache.h"
#include "startup/assets.h"
#include "startup/local_ad_network.h"
#include "tests/race/race_rig.h"
#include "tests/tracks/paths_fixture.h"

namespace race::test {
namespace {

using tracks::PathsKind;
using tracks::test::fixtureLines;
using tracks::test::writeModule;

constexpr int kTrack = 4;
constexpr engine::FrameNumber kTipFrames = 180;   // 6000 ms
constexpr engine::FrameNumber kRaceFrames = 360;  // 12000 ms

// The list a fixture text splits into: two samples and the closing "/".
startup::ReplayList fixturePieces(int slot, int alternative, PathsKind kind) {
    const std::string dx = "-" + std::to_string(slot), dy = std::to_string(alternative);
    return {dx, dy, "270", "0", dx, dy, "270", kind == PathsKind::Paths ? "0" : "1", "/"};
}

// A launch with the race scene `game` and the three loaders, which read their racing lines from
// a fixture directory of the test's own.
class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (auto mode : {LoaderMode::Weekend, LoaderMode::Championship, LoaderMode::Online}) {
            race.app().scenes().registerScene(loaderRules(mode).sceneName, [this, mode] {
                auto scene = std::make_unique<RaceLoader>(race.game(), mode, lines.path());
                loader = scene.get();
                return scene;
            });
        }
        reset();
    }
    // Replay lists and line texts left over from an earlier race, and no racing-line files.
    void reset() {
        for (const auto& entry : std::filesystem::directory_iterator(lines.path()))
            std::filesystem::remove(entry.path());
        for (auto& list : globals().OpGames) list = {"old"};
        globals().OpGame = {"old"};
        for (auto& text : globals().Path) text = "old";
    }

    startup::Globals& globals() { return race.game().globals; }
    engine::Box& scores() { return race.scores(); }

    // Race day on track 4 with the grid `teams` (slot 1 first) and OpKart2..8 = 2..8.
    void raceDay(std::vector<int> teams = {1, 2, 3, 4, 5, 6, 7, 8}) {
        scores().store("Session", kRaceDay);
        scores().store("CurrentTrack", kTrack);
        for (int p = 1; p <= 8; ++p)
            scores().store("Car" + std::to_string(p) + "Qualify", teams[p - 1]);
    }

    void open(const char* scene) {
        loader = nullptr;
        engine::SceneOptions now;
        now.effect = engine::SceneEffect::None;
        race.app().scenes().gotoScene(scene, now);
        built = race.app().clock().frame();
        ASSERT_NE(loader, nullptr);
    }
    void runToFrameAfterBuild(engine::FrameNumber frames) {
        race.runFrames(built + frames - race.app().clock().frame());
    }
    std::shared_ptr<engine::DisplayObject> shown(const std::string& name) {
        return race.app().scenes().currentGroup()->find(name);
    }

    RaceRig race;
    tracks::test::ScratchDir lines;
    RaceLoader* loader = nullptr;
    engine::FrameNumber built = 0;
};

TEST_F(LoaderTest, RaceDayLinesFollowWeatherAndDifficulty) {
    const std::vector<int> draws{1, 2, 2, 1, 1, 1, 2, 2};
    struct Case {
        const char* what;
        LoaderMode mode;
        std::optional<bool> raining;    // the mode's rain key; none = missing
        std::optional<int> difficulty;  // none = missing
        PathsKind kind;
        int alternative;  // 0: the scripted draws
    };
    const std::vector<Case> cases{
        {"dry, normal", LoaderMode::Weekend, false, 1, PathsKind::Paths, 0},
        {"no keys", LoaderMode::Weekend, std::nullopt, std::nullopt, PathsKind::Paths, 0},
        {"rain, normal", LoaderMode::Weekend, true, 1, PathsKind::PathsX, 1},
        {"rain, hard", LoaderMode::Weekend, true, 2, PathsKind::PathsX, 2},
        {"dry, hard", LoaderMode::Weekend, false, 2, PathsKind::PathsX, 3},
        {"rain, no difficulty", LoaderMode::Weekend, true, std::nullopt, PathsKind::PathsX, 3},
        {"championship rain", LoaderMode::Championship, true, 1, PathsKind::PathsX, 1},
        {"championship dry", LoaderMode::Championship, false, 2, PathsKind::PathsX, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool champ = c.mode == LoaderMode::Championship;
        reset();
        writeModule(lines.path(), kTrack, PathsKind::Paths);
        writeModule(lines.path(), kTrack, PathsKind::PathsX);
        raceDay();
        // The weekend's keys and field say otherwise in the championship.
        if (champ) {
            scores().store("Session", kPractice);
            scores().store("IsRaining", !c.raining.value_or(false));
            scores().store("ChampTrack", kTrack);
            scores().store("SessionChamp", 1);
            // Read through the weekend field, every opponent would take slot 8's line.
            for (int p = 1; p <= 8; ++p) {
                scores().store("Car" + std::to_string(p) + "QualifyChamp", p + 4);
                if (p >= 2) scores().store("ChampKart" + std::to_string(p), p + 4);
                if (p >= 2) globals().OpKart[p] = 12;
            }
        }
        const char* rainKey = champ ? "IsRainingChamp" : "IsRaining";
        scores().store(rainKey, c.raining ? engine::Value(*c.raining) : engine::Value());
        scores().store("Difficulty", c.difficulty ? engine::Value(*c.difficulty) : engine::Value());
        if (c.alternative == 0) race.app().random().scriptDraws(draws);
        open(loaderRules(c.mode).sceneName);

        for (int k = 2; k <= 8; ++k) {
            // Opponent k qualified in slot k on both fields.
            const int alternative = c.alternative ? c.alternative : draws[k - 1];
            EXPECT_EQ(globals().OpGames[k], fixturePieces(k, alternative, c.kind)) << "OpGame" << k;
        }
        EXPECT_TRUE(globals().OpGames[1].empty());
        for (const auto& text : globals().Path) EXPECT_FALSE(text);  // released
        EXPECT_EQ(race.app().random().scriptedLeft(), 0u);
    }
}

TEST_F(LoaderTest, TheOpponentThatQualifiedPthDrivesSlotPsLine) {
    writeModule(lines.path(), kTrack, PathsKind::PathsX);
    // Slot p holds team teams[p-1]; the player (team 1) is on slot 2; team 8 drove in
    // qualifying but OpKart8 is now team 11, which no slot names.
    raceDay({6, 1, 8, 3, 2, 7, 5, 4});
    globals().OpKart[8] = 11;
    scores().store("IsRaining", true);
    open(kLoadRaceScene);
    const std::vector<std::pair<int, int>> opponentSlot{{2, 5}, {3, 4}, {4, 8},
                                                        {5, 7}, {6, 1}, {7, 6}};
    for (auto [k, slot] : opponentSlot)
        EXPECT_EQ(globals().OpGames[k], fixturePieces(slot, 1, PathsKind::PathsX)) << k;
    EXPECT_TRUE(globals().OpGames[8].empty());  // stands on its slot
}

TEST_F(LoaderTest, OutsideRaceDayNothingIsLoadedAndEveryListIsEmpty) {
    for (int session : {kQualifying, kPractice, kFreePractice}) {
        SCOPED_TRACE("session " + std::to_string(session));
        reset();
        writeModule(lines.path(), kTrack, PathsKind::Paths);
        raceDay();
        scores().store("Session", session);
        race.app().random().recordRequests();
        race.app().random().clearRequests();
        open(kLoadRaceScene);
        for (const auto& list : globals().OpGames) EXPECT_TRUE(list.empty());
        EXPECT_EQ(globals().Path[3], "old");  // no line was chosen
        // Only the two tip draws.
        EXPECT_EQ(race.app().random().requests(),
                  (std::vector<std::pair<int, int>>{{1, 6}, {1, 5}}));
    }
}

TEST_F(LoaderTest, OnlineLoaderOnlyEmptiesTheOnlineListAndUsesItsOwnLayout) {
    writeModule(lines.path(), kTrack, PathsKind::Paths);
    raceDay();
    engine::ConsoleCapture console;
    open(kLoadRaceOnlineScene);
    EXPECT_TRUE(globals().OpGame.empty());
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(globals().OpGames[k], startup::ReplayList{"old"});
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(globals().Path[p], "old");
    EXPECT_DOUBLE_EQ(shown("tyre")->y, 160 - 99);
    EXPECT_DOUBLE_EQ(shown("tip1")->y, 160 + 20);

    // `game2` is not in this build yet: the scene manager says so and the screen stays.
    runToFrameAfterBuild(kRaceFrames);
    EXPECT_TRUE(console.contains("no scene named \"game2\""));
    EXPECT_EQ(race.app().scenes().currentName(), kLoadRaceOnlineScene);
}

TEST_F(LoaderTest, TwoDifferentTipsThenTheRaceAfterTwelveSecondsWhateverTheBackKey) {
    for (int a = 1; a <= 6; ++a) {
        for (int b = 1; b <= 5; ++b) {
            race.app().random().scriptDraws({a, b});
            open(kLoadRaceScene);
            EXPECT_EQ(loader->firstTip(), a);
            EXPECT_NE(loader->secondTip(), a);
            EXPECT_EQ(loader->secondTip(), b < a ? b : b + 1);
        }
    }
    race.app().random().scriptDraws({3, 3});
    open(kLoadRaceScene);
    const std::string first = "tip3", second = "tip4";
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(shown("tip" + std::to_string(n))->alpha, n == 3 ? 1 : 0) << n;
    EXPECT_DOUBLE_EQ(shown("tyre")->y, 160 - 70);
    EXPECT_DOUBLE_EQ(shown("tip1")->y, 160 + 40);

    EXPECT_TRUE(race.app().input().key("back", engine::KeyPhase::Down));  // does nothing
    runToFrameAfterBuild(30);
    EXPECT_DOUBLE_EQ(shown("tyre")->rotation, 30 * 15.0);
    runToFrameAfterBuild(kTipFrames);  // first firing: the tips cross over in 400 ms
    runToFrameAfterBuild(kTipFrames + 6);
    EXPECT_DOUBLE_EQ(shown(first)->alpha, 0);
    EXPECT_DOUBLE_EQ(shown(second)->alpha, 0);
    runToFrameAfterBuild(kTipFrames + 12);
    EXPECT_DOUBLE_EQ(shown(second)->alpha, 1);

    runToFrameAfterBuild(kRaceFrames - 1);
    EXPECT_EQ(race.app().scenes().currentName(), kLoadRaceScene);
    runToFrameAfterBuild(kRaceFrames);
    EXPECT_EQ(race.app().scenes().currentName(), kWeekendRaceScene);
    EXPECT_TRUE(race.app().scenes().isChanging());  // cross-fade

    // Once the race has faded in, the loader's pictures leave the image cache with it.
    engine::ImageCache& images = race.app().stage().images();
    EXPECT_TRUE(images.find(assets::tip(3)));
    race.app().runFrames(20);
    EXPECT_FALSE(race.app().scenes().isChanging());
    EXPECT_FALSE(images.find(assets::tip(3)));
    EXPECT_TRUE(images.find(assets::trackTile(1, 1))) << "the race's own stay";
}

// A damaged module costs only the lines it spoils: a console line names file and line, the
// opponents on those slots stand still, and the race opens as usual.
TEST_F(LoaderTest, BadRacingLinesGiveAConsoleLineAndEmptyListsOnlyWhereSpoiled) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Lines&)> damage;  // null: no file
        std::string where;
        std::vector<int> standing;  // opponents (= slots) without a line
    };
    const std::vector<Case> cases{
        {"missing file", nullptr, "track4pathsx.txt:1: ", {2, 3, 4, 5, 6, 7, 8}},
        {"truncated", [](Lines& l) { l.resize(13); }, "track4pathsx.txt:14: ", {6, 7, 8}},
        {"not finite", [](Lines& l) { l[9] = "-1,0,nan,0,"; }, "track4pathsx.txt:10: ", {4}},
        // Numbers that are no drive: the line reads, its opponent stands still.
        {"huge", [](Lines& l) { l[9] = "1e308,0,270,0,/"; }, "grid slot 4: piece 1", {4}},
        {"huge negative", [](Lines& l) { l[9] = "0,-1e308,270,0,/"; }, "grid slot 4: piece 2", {4}},
        {"denormal",
         [](Lines& l) { l[9] = "0,0,0." + std::string(323, '0') + "49,0,/"; },
         "grid slot 4: piece 3",
         {4}},
        {"309 digits",
         [](Lines& l) { l[9] = "0,0,270,1" + std::string(308, '0') + ",/"; },
         "grid slot 4: piece 4",
         {4}},
        {"too far a frame",
         [](Lines& l) { l[9] = "0,0,270,0,25,0,270,0,/"; },
         "grid slot 4: piece 5",
         {4}},
        {"too fast", [](Lines& l) { l[9] = "0,0,270,99,/"; }, "grid slot 4: piece 4", {4}},
        {"oversized module",
         [](Lines& l) { l.back() += std::string(kMaxPathsModuleBytes, ' '); },
         "more than the 4194304 a module may hold",
         {2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        if (c.damage) {
            Lines file = fixtureLines(PathsKind::PathsX);
            c.damage(file);
            writeModule(lines.path(), kTrack, PathsKind::PathsX, file);
        }
        raceDay();
        scores().store("IsRaining", true);
        scores().store("Difficulty", 1);
        engine::ConsoleCapture console;
        open(kLoadRaceScene);
        EXPECT_TRUE(console.contains(c.where)) << ::testing::PrintToString(console.lines());
        for (int k = 2; k <= 8; ++k) {
            const bool standing =
                std::find(c.standing.begin(), c.standing.end(), k) != c.standing.end();
            EXPECT_EQ(globals().OpGames[k],
                      standing ? startup::ReplayList{} : fixturePieces(k, 1, PathsKind::PathsX))
                << "OpGame" << k;
        }
        runToFrameAfterBuild(kRaceFrames);
        EXPECT_EQ(race.app().scenes().currentName(), kWeekendRaceScene);
        race.runFrames(20);  // the race runs on
    }
}

// The command line's race day: without a stored qualifying of this field the cars start in car
// order, so each opponent drives its own slot's line; a stored one is kept.
TEST_F(LoaderTest, CommandLineRaceDayGoesThroughTheLoaderWithAGridOfTheField) {
    struct Case {
        const char* what;
        int kart;                              // --kart
        std::optional<std::vector<int>> grid;  // stored Car1Qualify .. Car8Qualify
        std::vector<int> expectedGrid;
        int opKart3;
        bool said;  // a console line about the grid
    };
    const std::vector<Case> cases{
        {"none stored", 1, std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8}, 3, true},
        // Team 3 is the player's: opponent 3 takes the first team outside the field.
        {"player's team in the field", 3, std::nullopt, {3, 2, 1, 4, 5, 6, 7, 8}, 1, true},
        {"grid of another field",
         1,
         std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9},
         {1, 2, 3, 4, 5, 6, 7, 8},
         3,
         true},
        {"a whole grid is kept",
         1,
         std::vector<int>{5, 1, 8, 3, 2, 7, 6, 4},
         {5, 1, 8, 3, 2, 7, 6, 4},
         3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        writeModule(lines.path(), 1, PathsKind::Paths);
        for (int k = 2; k <= 8; ++k) globals().OpKart[k] = k;
        for (int p = 1; p <= 8; ++p)
            scores().store("Car" + std::to_string(p) + "Qualify",
                           c.grid ? engine::Value((*c.grid)[p - 1]) : engine::Value());
        scores().store("MyPosition", 4);
        scores().store("IsRaining", false);
        scores().store("Difficulty", 1);
        engine::ConsoleCapture console;
        RaceEntryOptions options;
        options.track = 1;
        options.session = kRaceDay;
        options.kart = c.kart;
        loader = nullptr;
        race.app().random().scriptDraws({1, 1, 1, 1, 1, 1, 1, 1});
        openRaceEntry(race.game(), options);
        ASSERT_NE(loader, nullptr);
        built = race.app().clock().frame();
        EXPECT_EQ(race.app().scenes().currentName(), kLoadRaceScene);
        EXPECT_EQ(console.contains("grid is in car order"), c.said);

        for (int p = 1; p <= 8; ++p)
            EXPECT_EQ(scores().retrieve("Car" + std::to_string(p) + "Qualify"),
                      engine::Value(c.expectedGrid[p - 1]))
                << p;
        EXPECT_EQ(scores().retrieve("MyPosition"), engine::Value(c.said ? 1 : 4));
        EXPECT_EQ(globals().OpKart[3], c.opKart3);
        for (int k = 2; k <= 8; ++k) {
            const int team = *globals().OpKart[k];
            const int slot =
                static_cast<int>(std::find(c.expectedGrid.begin(), c.expectedGrid.end(), team) -
                                 c.expectedGrid.begin() + 1);
            EXPECT_EQ(globals().OpGames[k], fixturePieces(slot, 1, PathsKind::Paths)) << k;
        }
    }
    runToFrameAfterBuild(kRaceFrames);
    EXPECT_EQ(race.app().scenes().currentName(), kWeekendRaceScene);
}

// The game as `--race 1 --session 1` starts it, with the desktop's advert stand-ins: the banner
// that start-up asks for is up before the race, and the race's own HideAds keeps it away.
TEST(RaceEntry, CommandLineRaceShowsNoBannerOverTheRace) {
    startup::test::StartupRig rig;
    rig.scriptedAds = false;
    for (const char* folder : {"images", "audio"}) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(
            std::filesystem::path(DROVIK_RESOURCE_DIR) / folder, rig.resources() / folder, ec);
    }
    writeModule(rig.resources() / "tracks", 1, PathsKind::Paths);
    rig.launch();
    registerRaceScenes(rig.game());
    RaceEntryOptions options;
    options.track = 1;
    options.session = kRaceDay;
    openRaceEntry(rig.game(), options);
    EXPECT_EQ(rig.app().scenes().currentName(), kLoadRaceScene);
    for (int k = 2; k <= 8; ++k) EXPECT_FALSE(rig.game().globals.OpGames[k].empty()) << k;
    auto& network = static_cast<startup::LocalAdNetwork&>(rig.game().adverts().network());
    rig.app().runFrames(3);
    EXPECT_TRUE(network.isBannerShowing());  // over the loading screen, as after the menus

    rig.app().runFrames(kRaceFrames + 60);
    EXPECT_EQ(rig.app().scenes().currentName(), kWeekendRaceScene);
    EXPECT_FALSE(network.isBannerShowing());
}

}  // namespace
}  // namespace race::test
