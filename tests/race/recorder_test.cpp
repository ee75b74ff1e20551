// The path recorder: the start screen `write` hands track, grid slot, weather and a kart drawn
// to suit the slot to `gamewrite`, the one race scene as a ten-lap qualifying alone from that
// slot, recorded to "data.txt" and left for `uploadwrite` (endGame) or `menu` (the end button).
#include "race/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "race/pause_menu.h"
#include "race/race_config.h"
#include "startup/assets.h"
#include "tests/race/race_rig.h"
#include "tracks/track_facts.h"

namespace race::test {
namespace {

// Reads in binary so the bytes are compared exactly as written. A file that can't be opened gives
// an empty string and no error, which `expectClosedOnce` then rejects by its length check.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Both phases are sent with no frame between them, so callers run frames afterwards to let the
// scene react. It uses finger 0, not the rig's default finger 1.
void tap(RaceRig& rig, double x, double y) {
    rig.press({x, y}, 0);
    rig.release({x, y}, 0);
}

// Checks the band limits twice: as `carBand` states them and as the draws bear them out. The set
// is sorted, so its first and last elements are the lowest and highest kart drawn. Its size then
// shows that no kart between them is left out: slot 2 must give 12 - 8 + 1 = 5 different karts.
TEST(CarBands, EverySlotDrawsEachKartOfItsBandAndNoOther) {
    const struct {
        int slot, first, last;
    } bands[] = {{1, 10, 12}, {2, 8, 12}, {3, 7, 10}, {4, 5, 8},
                 {5, 4, 7},   {6, 3, 6},  {7, 2, 5},  {8, 1, 4}};
    engine::Random random(7);
    for (const auto& band : bands) {
        SCOPED_TRACE("slot " + std::to_string(band.slot));
        EXPECT_EQ(carBand(band.slot).first, band.first);
        EXPECT_EQ(carBand(band.slot).last, band.last);
        std::set<int> seen;
        // 400 draws for a band of at most five karts make a missed kart very unlikely, and the
        // fixed seed keeps the sequence the same from run to run.
        for (int k = 0; k < 400; ++k) seen.insert(drawRecorderKart(random, band.slot));
        EXPECT_EQ(*seen.begin(), band.first);
        EXPECT_EQ(*seen.rbegin(), band.last);
        EXPECT_EQ(static_cast<int>(seen.size()), band.last - band.first + 1);
    }
}

// The start screen with the recorder's race as a stand-in.
class RecorderStartScreen : public ::testing::Test {
  protected:
    // Both scenes are registered before the start screen opens, since a start tap leads to
    // `kRecorderRaceScene`. The screen opens without a cross-fade, and one frame runs so that the
    // tests can tap it at once.
    RecorderStartScreen() {
        rig.app().scenes().registerScene(kRecorderRaceScene,
                                         [this] { return std::make_unique<StandIn>(races); });
        rig.app().scenes().registerScene(kRecorderStartScene, [this] {
            auto made = std::make_unique<RecorderStart>(rig.game());
            screen = made.get();
            return made;
        });
        rig.app().scenes().gotoScene(kRecorderStartScene, {engine::SceneEffect::None, 0});
        rig.runFrames(1);
    }
    std::string text(const char* name) {
        auto object = std::dynamic_pointer_cast<engine::Text>(
            engine::findByName(*rig.app().scenes().currentGroup(), name));
        return object ? object->text : "<none>";
    }
    // A frame runs after each tap, so every tap is handled on its own and the count of taps equals
    // the count of steps.
    void tapTimes(double x, double y, int times) {
        for (int k = 0; k < times; ++k) {
            tap(rig, x, y);
            rig.runFrames(1);
        }
    }

    RaceRig rig;
    RecorderStart* screen = nullptr;
    int races = 0;
};

// Each quarter of the screen steps one value, and each value is driven to its last entry and one
// tap further. Track starts at 1, so nine taps show 10 and the tenth wraps to 1; karts wrap after
// 12, slots after 8, and rain toggles.
TEST_F(RecorderStartScreen, TheTextsCycleAndWrapAround) {
    EXPECT_EQ(text("track"), "Track 1");
    EXPECT_EQ(text("car"), "Car 1");
    EXPECT_EQ(text("grid"), "Start Grid 1");
    EXPECT_EQ(text("rain"), "Raining: false");
    tapTimes(120, 50, 9);
    EXPECT_EQ(text("track"), "Track 10");
    tapTimes(120, 50, 1);
    EXPECT_EQ(text("track"), "Track 1");
    tapTimes(360, 50, 11);
    EXPECT_EQ(text("car"), "Car 12");
    tapTimes(360, 50, 1);
    EXPECT_EQ(text("car"), "Car 1");
    tapTimes(120, 180, 7);
    EXPECT_EQ(text("grid"), "Start Grid 8");
    tapTimes(120, 180, 1);
    EXPECT_EQ(text("grid"), "Start Grid 1");
    tapTimes(360, 180, 1);
    EXPECT_EQ(text("rain"), "Raining: true");
    tapTimes(360, 180, 1);
    EXPECT_EQ(text("rain"), "Raining: false");

    rig.app().input().key("back", engine::KeyPhase::Down);
    rig.app().input().key("back", engine::KeyPhase::Up);
    // The other tests need no more than these 40 frames to get through the cross-fade into the
    // race, so a scene change begun by the back key would show by now.
    rig.runFrames(40);
    EXPECT_EQ(rig.app().scenes().currentName(), kRecorderStartScene) << "the back key does nothing";
    EXPECT_EQ(races, 0);
}

// The screen shows "Car 1" at this point, yet the kart must come from slot 1's band of 10 to 12.
// No draw is scripted here, so only the range can be checked.
TEST_F(RecorderStartScreen, AStartWithoutTapsRecordsTrack1Slot1DryWithAFrontKart) {
    startup::Globals& globals = rig.game().globals;
    tap(rig, 240, 280);
    rig.runFrames(40);
    EXPECT_EQ(races, 1) << "the recorder's race, after the cross-fade";
    EXPECT_EQ(globals.TrackID, 1);
    EXPECT_EQ(globals.StartFrom, 1);
    EXPECT_EQ(globals.IsRaining, false);
    // This must be an ASSERT: the next lines dereference `CarID`, which may only be done when it
    // holds a value.
    ASSERT_TRUE(globals.CarID);
    EXPECT_GE(*globals.CarID, 10);
    EXPECT_LE(*globals.CarID, 12);
}

TEST_F(RecorderStartScreen, TheSlotDrawsTheKartWhateverTheCarTextShows) {
    startup::Globals& globals = rig.game().globals;
    tapTimes(120, 50, 3);   // track 4
    tapTimes(360, 50, 11);  // car 12 shown
    tapTimes(120, 180, 7);  // slot 8
    tapTimes(360, 180, 1);  // rain
    // Scripted just before the start tap, after the taps that set up the screen, so the start is
    // what uses it up. Kart 3 lies in slot 8's band of 1 to 4 and differs from the 12 on show, so
    // the result can't have come from the car text.
    rig.app().random().scriptDraws({3});
    tap(rig, 240, 280);
    rig.runFrames(40);
    EXPECT_EQ(races, 1);
    EXPECT_EQ(rig.app().random().scriptedLeft(), 0u) << "one draw decides the kart";
    EXPECT_EQ(globals.TrackID, 4);
    EXPECT_EQ(globals.StartFrom, 8);
    EXPECT_EQ(globals.CarID, 3);
    EXPECT_EQ(globals.IsRaining, true);
}

TEST(RecorderRaceConfig, TheRecorderGlobalsDecideTrackKartSlotAndRain) {
    RaceRig rig;
    engine::Box& scores = rig.scores();
    startup::Globals& globals = rig.game().globals;
    // The store keys that the other races read say otherwise; the recorder reads none of them.
    scores.store("CurrentTrack", 9);
    scores.store("CurrentKart", 2);
    scores.store("Session", 1);
    scores.store("NumLaps", 5);
    scores.store("MyPosition", 3);
    scores.store("IsRaining", false);
    // Odd slots are dry and even ones wet. For slots 2 and 8 the global therefore contradicts the
    // stored `IsRaining`, which shows which of the two is read.
    for (int slot : {1, 2, 5, 8}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        globals.TrackID = 6;
        globals.StartFrom = slot;
        globals.CarID = 11;
        globals.IsRaining = slot % 2 == 0;
        const RaceConfig config = recorderRaceConfig(scores, globals);
        EXPECT_EQ(config.variant, RaceVariant::Recorder);
        EXPECT_EQ(config.track, 6);
        EXPECT_EQ(config.kartId, 11);
        EXPECT_EQ(config.raining, slot % 2 == 0);
        EXPECT_EQ(config.session, kQualifying);
        EXPECT_EQ(config.laps, 10);
        EXPECT_TRUE(config.ghostMode);
        EXPECT_FALSE(config.opponentsRace);
        EXPECT_FALSE(config.backgroundEngines);
        EXPECT_EQ(config.sessionLabel, "Qualifying");
        EXPECT_TRUE(config.recording);
        EXPECT_EQ(config.gridSlot, slot);
        const tracks::Point spot = tracks::gridSlot(slot);
        EXPECT_EQ(config.start, (WorldPoint{spot.x, spot.y}));
        // The world is shifted so that the slot lands on (240, 160), the screen centre: a slot at
        // x = 200 would need a shift of 40.
        EXPECT_EQ(config.worldOrigin(), (WorldPoint{240 - spot.x, 160 - spot.y}));
        // The opponents keep slots 2 to 8 whatever slot the player takes, so from slot 5 the
        // player shares a place with the opponent at index 3. The size is asserted first because
        // the loop indexes all seven.
        ASSERT_EQ(config.opponents.size(), 7u);
        for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(config.opponents[k].gridSlot, int(k) + 2);
        EXPECT_EQ(config.endGameTarget, "uploadwrite");
        EXPECT_FALSE(config.endGameViaAdBreak);
        EXPECT_EQ(config.endActionTarget, "menu");
        EXPECT_FALSE(config.endActionViaAdBreak);
        EXPECT_EQ(config.endOfRaceDelayMs, 1000);
    }
    // Opened some other way than through `write`: buildable, with console lines.
    startup::Globals unset;
    // Track 0 is replaced by 1. The fallback kart is also plain 1, not a draw from slot 1's band
    // of 10 to 12.
    unset.TrackID = 0;
    const RaceConfig fallback = recorderRaceConfig(scores, unset);
    EXPECT_EQ(fallback.track, 1);
    EXPECT_EQ(fallback.gridSlot, 1);
    EXPECT_EQ(fallback.kartId, 1);
    EXPECT_FALSE(fallback.raining);
}

// `gamewrite` as the game registers it, with the scenes it leaves for as stand-ins.
class RecorderRace : public ::testing::Test {
  protected:
    RecorderRace() {
        rig.app().scenes().registerScene("uploadwrite",
                                         [this] { return std::make_unique<StandIn>(uploads); });
        rig.app().scenes().registerScene("menu",
                                         [this] { return std::make_unique<StandIn>(menus); });
        rig.app().scenes().registerScene(kRecorderRaceScene, [this] {
            auto made = std::make_unique<RaceScene>(rig.game(), [](startup::GameState& state) {
                return recorderRaceConfig(state.scores(), state.globals);
            });
            scene = made.get();
            return made;
        });
        rig.scores().store("ShowAds", true);  // neither way out shows an advert
        rig.scores().store("SoundOn", false);
        rig.scores().store("VibeOn", false);
        rig.scores().store("IsRaining", false);
        startup::Globals& globals = rig.game().globals;
        globals.TrackID = 3;
        globals.StartFrom = 5;
        globals.CarID = 6;
        // Set against the stored false above, so a wet race proves that the global decides.
        // `WriteFile` starts false for a like reason: a true seen later was set during the race.
        globals.IsRaining = true;
        globals.WriteFile = false;
    }
    // Tests change the store and globals before this call, as the race is built within it. The
    // scene manager owns the scene, so the returned reference is for use before the race is left;
    // after that the tests read only counters, globals and the file.
    RaceScene& open() {
        rig.app().scenes().gotoScene(kRecorderRaceScene, {engine::SceneEffect::None, 0});
        if (!scene) throw std::runtime_error("gamewrite was not built");
        return *scene;
    }
    std::string hudText(const char* name) {
        auto object = std::dynamic_pointer_cast<engine::Text>(
            engine::findByName(*scene->world().sceneGroup, name));
        return object ? object->text : "<none>";
    }
    // One lap as the lap book sees it: the nine checkpoints, then the line.
    void lap() {
        // The lap book and the contact hook are called directly, so no car has to drive the track.
        // The first call only starts lap 1, so n full laps take n + 1 calls.
        for (int cp = 1; cp <= 9; ++cp) scene->lapBook().playerCheckpoint(cp);
        scene->contacts().hooks().playerCrossedLine();
        rig.runFrames(5);
    }
    // The length is asserted first because `size() - 2` would wrap around on a shorter text and
    // make `substr` throw. A file left open lacks the final slash, one closed twice has two, and
    // the character check catches a "nan" or an exponent among the numbers.
    static void expectClosedOnce(const std::string& text) {
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), ",/") << "the last sample, then one \"/\"";
        EXPECT_EQ(std::count(text.begin(), text.end(), '/'), 1);
        EXPECT_EQ(text.find_first_not_of("0123456789-.,/"), std::string::npos);
    }

    RaceRig rig;
    RaceScene* scene = nullptr;
    int uploads = 0, menus = 0;
};

TEST_F(RecorderRace, TenLapsFromTheChosenSlotEndInTheUploadWithTheFileClosed) {
    RaceScene& race = open();
    const tracks::Point slot5 = tracks::gridSlot(5);
    EXPECT_EQ(race.car().x, slot5.x);
    EXPECT_EQ(race.car().y, slot5.y);
    EXPECT_EQ(race.world().worldGroup->y, 160 - slot5.y) << "the slot at the screen centre";
    EXPECT_TRUE(race.contactState().raining) << "the global, not the store key";
    EXPECT_EQ(hudText("lapText"), "Lap: 1/10");
    EXPECT_EQ(hudText("sessionLabel"), "Qualifying");
    for (const OpponentCar& opponent : race.world().opponents)
        EXPECT_EQ(opponent.sprite->alpha, 0) << "no other car is seen";
    EXPECT_EQ(race.pauseMenu().images().back()->path, "images/butendq.png");

    rig.runToGo();
    race.car().steerInput = 1;  // a turn, so the drive is more than a straight line
    rig.runFrames(60);
    race.car().steerInput = 0;
    lap();  // the first crossing starts lap 1
    for (int k = 1; k <= 3; ++k) lap();
    // Four `lap()` calls have completed three laps here. The pause gives a race set to three laps
    // time to finish wrongly before the flag is checked; seven more calls then complete the tenth.
    rig.runFrames(100);
    EXPECT_FALSE(race.car().finishedFlag) << "ten laps, not three";
    for (int k = 4; k <= 10; ++k) lap();
    EXPECT_TRUE(race.car().finishedFlag);
    // About 13 seconds at 30 frames a second. The 1000 ms delay takes 30 of these frames, and the
    // rest cover the coasting and the change of scene.
    rig.runFrames(400);  // the coast to a stop and the 1000 ms
    EXPECT_EQ(uploads, 1) << "straight to the upload, no advert";
    EXPECT_EQ(menus, 0);
    const startup::Globals& globals = rig.game().globals;
    EXPECT_TRUE(globals.WriteFile);
    EXPECT_TRUE(globals.FinalTimeText);
    EXPECT_TRUE(globals.FinalPositions[1]) << "the race result as the race scene hands it on";
    const std::string text = fileText(rig.documents() / "data.txt");
    // With a start position of 0, `rfind` can match only at the very beginning, so this is a
    // prefix test.
    EXPECT_EQ(text.rfind("-0.21,0,270,0,", 0), 0u) << "recorded from GO";
    expectClosedOnce(text);
}

TEST_F(RecorderRace, TheEndButtonClosesTheFileAndOpensTheMenu) {
    RaceScene& race = open();
    rig.runToGo();
    rig.runFrames(80);
    // The first call starts lap 1 and the second completes it, which gives the race a lap time for
    // `FastestLap`.
    lap();
    lap();
    tap(rig, pause::kButtonX, pause::kButtonY);
    // The pause menu needs a frame to open before its end button can be tapped.
    rig.runFrames(1);
    tap(rig, pause::kMenuX, pause::kShownY[PauseMenu::End]);
    ASSERT_TRUE(race.left());
    rig.runFrames(40);
    EXPECT_EQ(menus, 1) << "no advert, no result screen";
    EXPECT_EQ(uploads, 0);
    const startup::Globals& globals = rig.game().globals;
    EXPECT_FALSE(globals.WriteFile) << "only endGame sets it";
    EXPECT_TRUE(globals.FastestLap);
    EXPECT_FALSE(globals.backFunc);
    expectClosedOnce(fileText(rig.documents() / "data.txt"));
}

// A "data.txt" that links elsewhere is replaced by the recording; what it pointed to stays.
TEST_F(RecorderRace, ADataTxtLinkLeavesItsTargetUntouched) {
    const std::filesystem::path outside = rig.documents().parent_path() / "outside.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // link is made and the race opens.
    std::ofstream(outside) << "precious";
    std::filesystem::create_symlink(outside, rig.documents() / "data.txt");
    open();
    rig.runToGo();
    rig.runFrames(80);
    tap(rig, pause::kButtonX, pause::kButtonY);
    rig.runFrames(1);
    tap(rig, pause::kMenuX, pause::kShownY[PauseMenu::End]);
    rig.runFrames(40);
    EXPECT_EQ(fileText(outside), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(rig.documents() / "data.txt"));
    expectClosedOnce(fileText(rig.documents() / "data.txt"));
}

TEST(RecorderEntry, OnlyTheCommandLineSwitchOpensTheStartScreen) {
    const struct {
        std::vector<std::string> args;
        bool recorder;
        bool ok;
    } cases[] = {
        {{"--recorder"}, true, true},
        {{"--recorder=1"}, true, false},
        {{"--recorder", "--race", "2"}, true, false},
        {{"--race", "2"}, false, true},
    };
    for (const auto& c : cases) {
        // A copy is passed so that the failure message can still read `c.args.front()`, whatever
        // the call does to its argument.
        auto args = c.args;
        const RaceEntryOptions options = takeRaceOptions(args);
        EXPECT_EQ(options.recorder, c.recorder) << c.args.front();
        EXPECT_EQ(options.ok(), c.ok) << options.error;
    }
    RaceRig rig;
    registerRaceScenes(rig.game());
    RaceEntryOptions options;
    options.recorder = true;
    openRaceEntry(rig.game(), options);
    rig.runFrames(1);
    EXPECT_EQ(rig.app().scenes().currentName(), kRecorderStartScene);
}

}  // namespace
}  // namespace race::test

namespace race::test {
namespace {

// Only the recorder draws the HD pack's tiles, and only those that lie in the documents.
TEST_F(RecorderRace, WithTheHdPackTheRecorderDrawsTheDownloadedTilesItFinds) {
    // Only two tiles of track 3, the fixture's track, are put in the documents. `copy_file` throws
    // if the source is absent, so missing art fails the test here and not in a later comparison.
    for (int piece : {1, 2}) {
        char name[32];
        std::snprintf(name, sizeof name, "trax3_%02d.jpg", piece);
        std::filesystem::copy_file(std::filesystem::path(DROVIK_RESOURCE_DIR) / "hd" / name,
                                   rig.documents() / name);
    }
    // A tile of another track, which must not turn up among those of track 3.
    std::filesystem::copy_file(std::filesystem::path(DROVIK_RESOURCE_DIR) / "hd" / "trax1_01.jpg",
                               rig.documents() / "trax1_01.jpg");
    rig.scores().store("HD", true);
    RaceScene& race = open();
    const auto& tiles = race.world().tiles;
    // `tiles` counts from 0 and the file names from 1, so `tiles[2]` is piece 3, the first one not
    // copied.
    EXPECT_EQ(tiles[0]->path, (rig.documents() / "trax3_01.jpg").string());
    EXPECT_EQ(tiles[1]->path, (rig.documents() / "trax3_02.jpg").string());
    EXPECT_EQ(tiles[2]->path, assets::trackTile(3, 3)) << "a tile not downloaded stays built in";
}

}  // namespace
}  // namespace race::test
