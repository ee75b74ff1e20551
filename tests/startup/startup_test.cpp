/*
 * Launches the game in a StartupRig and checks what the launch leaves behind: the current scene,
 * the globals, the random sequence, file lookups and the ad network's calls. Each test builds its
 * own rig, so no state passes between tests. Rig settings such as registerMenu and seed are set
 * before launch(), and time then advances only as far as runFrames() takes it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/console.h"
#include "startup/does_file_exist.h"
#include "startup/zun.h"
#include "tests/startup/startup_rig.h"

namespace startup::test {
namespace {

TEST(Startup, HeadlessLaunchWithoutMenusAsksForMenuAndRunsOn) {
    engine::ConsoleCapture console;
    StartupRig rig;
    rig.registerMenu = false;
    rig.launch();
    rig.app().runFrames(60);

    EXPECT_TRUE(console.contains("no scene named \"menu\""));
    EXPECT_TRUE(rig.app().device().statusBarHidden());
    EXPECT_FALSE(rig.scoresOnDisk().empty());
    // No audio files at all: every handle is the silent one, and nothing broke.
    const auto& s = rig.game().sounds;
    for (auto handle : {s.EngineSound, s.bgmusic, s.WellDoneSound[2], s.EndSound[3]})
        EXPECT_TRUE(handle.silent());
    // The globals start where the game expects them.
    const auto& g = rig.game().globals;
    // Slots 2 and 8 hold their own index while slot 1 tests false; likewise Path[5] equals the
    // empty string, but Path[1] tests false.
    EXPECT_EQ(g.SceneToGo, "menu");
    EXPECT_EQ(g.OpKart[2], 2);
    EXPECT_EQ(g.OpKart[8], 8);
    EXPECT_FALSE(g.OpKart[1]);
    EXPECT_EQ(g.Path[5], "");
    EXPECT_FALSE(g.Path[1]);
    EXPECT_EQ(g.CarsPracticePositions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(g.backFunc);
}

TEST(Startup, MenuOpensWithoutATransition) {
    StartupRig rig;
    rig.launch();
    EXPECT_EQ(rig.app().scenes().currentName(), "menu");
    EXPECT_FALSE(rig.app().scenes().isChanging());
    EXPECT_EQ(rig.app().scenes().currentGroup()->alpha, 1);
}

TEST(Startup, TheGeneratorIsSeededThenOneDrawIsThrownAway) {
    StartupRig rig;
    rig.seed = 77;
    rig.launch();
    // Repeats the launch's use of the generator: one extra or missing draw there would shift the
    // sequence and break the comparisons below.
    engine::Random expected(77);
    (void)expected.draw(0, 255);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.app().random().draw(1, 1000), expected.draw(1, 1000));
}

TEST(Startup, DoesFileExist) {
    StartupRig rig;
    rig.launch();
    const auto& files = rig.app().files();
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // checks.
    std::ofstream(files.dir(engine::Dir::Temporary) / "banner.png") << "x";
    std::ofstream(files.dir(engine::Dir::Documents) / "trax1_01.jpg") << "x";
    std::filesystem::create_directories(files.dir(engine::Dir::Documents) / "folder");

    EXPECT_TRUE(doesFileExist(files, "banner.png"));  // the temporary directory by default
    EXPECT_FALSE(doesFileExist(files, "trax1_01.jpg"));
    EXPECT_TRUE(doesFileExist(files, "trax1_01.jpg", engine::Dir::Documents));
    EXPECT_FALSE(doesFileExist(files, "missing.jpg", engine::Dir::Documents));
    EXPECT_FALSE(doesFileExist(files, "folder", engine::Dir::Documents));
    EXPECT_FALSE(doesFileExist(files, "../documents/trax1_01.jpg"));
    EXPECT_FALSE(doesFileExist(files, ""));
}

TEST(Startup, SplashGoesToTheMenuWithTheBanner) {
    StartupRig rig;
    rig.launch();
    rig.app().runFrames(1);  // the consent answer: no address set, so the network starts
    ASSERT_TRUE(rig.network().initialised());
    rig.network().fire({AdEvent::Phase::init});
    // Forgets the calls made so far, so the final comparison sees only those made from the splash
    // on.
    rig.network().calls.clear();

    rig.app().scenes().gotoScene(kZunScene);
    // The 4000 ms take 120 frames, so after 119 (about 3967 ms) the splash must still be showing.
    rig.app().runFrames(119);
    EXPECT_EQ(rig.app().scenes().currentName(), kZunScene);
    rig.app().runFrames(1);  // 2000 ms, then 2000 ms more without an interstitial
    EXPECT_EQ(rig.app().scenes().currentName(), "menu");
    EXPECT_EQ(rig.network().calls, (std::vector<std::string>{"showBanner"}));
}

}  // namespace
}  // namespace startup::test
