// The pause menu on the real race scene: pausing freezes the race and resuming restores it, the
// toggle is inert before GO and during a pit stop, the camera, sound and vibration buttons store
// and save at once, and the end button leaves to the scene of each session.
#include "race/pause_menu.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"
#include "startup/ad.h"
#include "tests/race/race_rig.h"

namespace race::test {
namespace {

// A tap of the mouse finger where a player would put it.
void tap(RaceRig& rig, double x, double y) {
    // Press and release land on the same point with no frame run between them, so a test can check
    // what the tap did on the very next line.
    rig.press({x, y}, 0);
    rig.release({x, y}, 0);
}
void tapPauseButton(RaceRig& rig) {
    tap(rig, pause::kButtonX, pause::kButtonY);
}
void tapMenu(RaceRig& rig, PauseMenu::Button button) {
    // The shown height is where a menu image stands while the race is paused. Otherwise the images
    // rest 320 lower, so the same tap finds no button there.
    tap(rig, pause::kMenuX, pause::kShownY[button]);
}
void backKey(RaceRig& rig) {
    rig.app().input().key("back", engine::KeyPhase::Down);
    rig.app().input().key("back", engine::KeyPhase::Up);
}

// "scores" as a fresh launch would read it from disk.
engine::Value onDisk(RaceRig& rig, const char* key) {
    // A second store opened on the same directory sees just what has been written to disk. A value
    // that the scene stored without saving would not show up here.
    engine::Store store(rig.documents());
    return store.box("scores").retrieve(key);
}

bool anyChannelPlays(RaceRig& rig) {
    // Audio channels count from 1, so the last one, kChannels, belongs to the loop.
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
        if (rig.app().audio().isPlaying(channel)) return true;
    return false;
}

// Takes one race through the whole cycle: refused before GO, paused by the back key, resumed with
// Continue, then toggled by the pause button. The values read just before the pause are the ones
// that must still hold after it.
TEST(PauseMenu, PausingFreezesTheRaceAndResumingRestoresItsLoopsTouchesAndClocks) {
    RaceRig rig;
    rig.scores().store("Session", kRaceDay);
    rig.scores().store("IsRaining", true);
    RaceScene& scene = rig.openRace();
    PauseMenu& menu = scene.pauseMenu();
    engine::Audio& audio = rig.app().audio();

    // Before GO neither the back key nor the button does anything.
    rig.runToFrameAfterBuild(kGoFrames - 10);
    backKey(rig);
    tapPauseButton(rig);
    EXPECT_FALSE(menu.paused());
    EXPECT_EQ(menu.button()->alpha, pause::kButtonStartAlpha);

    rig.runToGo();
    EXPECT_EQ(menu.button()->alpha, 1);
    // The right control is still held when the pause begins, which leaves steerInput at 1. A pause
    // that reset the steering would therefore be noticed.
    rig.press(rig.rightControl());
    rig.runFrames(30);
    const int raceFrames = scene.lapBook().raceFrames();
    const long runs = scene.updateRuns();
    const double x = scene.car().x, y = scene.car().y;

    backKey(rig);
    ASSERT_TRUE(menu.paused());
    EXPECT_FALSE(scene.raceLoopAttached());
    EXPECT_FALSE(scene.controls().attached());
    EXPECT_FALSE(anyChannelPlays(rig));
    EXPECT_EQ(menu.overlay()->alpha, pause::kOverlayPausedAlpha);
    // A hidden image stands 320 below its shown place, so the limit of 280 catches one that did
    // not move up with the rest.
    for (const auto& image : menu.images()) EXPECT_LE(image->y, 280);
    EXPECT_EQ(menu.images().front()->y, pause::kShownY[PauseMenu::Continue]);

    // Paused: the clocks stand, the car stands, the controls change nothing, no sound plays.
    rig.release(rig.rightControl());
    // Both changes come while the controls are detached: the release of the right control must not
    // zero steerInput, and the press of the left must not turn it. The left finger stays down past
    // the resume, so that its release can later show the controls listening again.
    rig.press(rig.leftControl());
    rig.runFrames(90);
    EXPECT_EQ(scene.lapBook().raceFrames(), raceFrames);
    EXPECT_EQ(scene.updateRuns(), runs);
    EXPECT_EQ(scene.car().x, x);
    EXPECT_EQ(scene.car().y, y);
    EXPECT_EQ(scene.car().steerInput, 1) << "the steer input keeps its value";
    EXPECT_FALSE(anyChannelPlays(rig));

    // Every volume is moved away from its race value first, so the checks after Continue prove
    // that resuming sets the engine and rain volumes itself.
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
        audio.setVolume(channel, 1);
    tapMenu(rig, PauseMenu::Continue);
    ASSERT_FALSE(menu.paused());
    EXPECT_TRUE(scene.raceLoopAttached());
    EXPECT_TRUE(scene.controls().attached());
    EXPECT_EQ(menu.overlay()->alpha, 0);
    EXPECT_EQ(menu.images().front()->y, pause::kShownY[PauseMenu::Continue] + 320);
    ASSERT_TRUE(scene.sounds().enginePlaying());
    EXPECT_FLOAT_EQ(audio.volume(scene.sounds().engineChannel()), kEngineVolume);
    EXPECT_TRUE(audio.isPlaying(kBackgroundEnginesChannel));
    EXPECT_TRUE(audio.isPlaying(kRainChannel));
    EXPECT_FLOAT_EQ(audio.volume(kRainChannel), kRainVolume);

    // One frame after the resume adds exactly one race frame: the 90 frames spent paused are not
    // made up.
    rig.runFrames(1);
    EXPECT_EQ(scene.lapBook().raceFrames(), raceFrames + 1);
    EXPECT_EQ(scene.car().steerInput, 1);
    rig.release(rig.leftControl());
    EXPECT_EQ(scene.car().steerInput, 0) << "the touches reach the controls again";

    // The pause button toggles as well.
    tapPauseButton(rig);
    EXPECT_TRUE(menu.paused());
    tapPauseButton(rig);
    EXPECT_FALSE(menu.paused());
}

TEST(PauseMenu, DuringAPitStopNeitherTheButtonNorTheBackKeyPauses) {
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    PauseMenu& menu = scene.pauseMenu();
    rig.runToGo();
    rig.runFrames(10);

    // What the contact handler does when the car touches the pit sensor.
    scene.car().drivingEnabled = false;
    // Together with drivingEnabled off, this puts the race in a pit stop without having to steer
    // the car to the sensor.
    scene.tyres().pitStopStart();
    EXPECT_EQ(menu.button()->alpha, tyre::kPauseButtonDimmedAlpha);
    const int raceFrames = scene.lapBook().raceFrames();
    tapPauseButton(rig);
    backKey(rig);
    EXPECT_FALSE(menu.paused());
    rig.runFrames(30);
    EXPECT_EQ(scene.lapBook().raceFrames(), raceFrames + 30) << "the clocks run on";

    // The integer division gives 166 and the extra frame covers the remainder. With the 30 frames
    // above, 197 have passed since the stop began, by which time driving must be enabled again.
    rig.runFrames(5500 / 33 + 1);
    ASSERT_TRUE(scene.car().drivingEnabled);
    EXPECT_EQ(menu.button()->alpha, 1);
    backKey(rig);
    EXPECT_TRUE(menu.paused());
}

TEST(PauseMenu, CameraSoundAndVibrationButtonsStoreAndSaveAtOnce) {
    RaceRig rig;
    rig.scores().store("Camera", 1);
    rig.scores().store("SoundOn", true);
    rig.scores().store("VibeOn", false);
    // Saving first puts known starting values on disk, so each later read from disk shows a change
    // made by a button.
    rig.scores().save();
    RaceScene& scene = rig.openRace();
    PauseMenu& menu = scene.pauseMenu();
    rig.runToGo();
    tapPauseButton(rig);
    ASSERT_TRUE(menu.paused());

    // Three cycles from mode 1, each view set at once under the overlay.
    const struct {
        int mode;
        double scale;
    } cycle[] = {{2, 1.0}, {3, 0.75}, {1, 0.9}};
    for (const auto& step : cycle) {
        tapMenu(rig, PauseMenu::Camera);
        EXPECT_EQ(scene.camera().mode(), step.mode);
        EXPECT_DOUBLE_EQ(scene.camera().scale(), step.scale);
        // The group shifts so that x = 240 stays in place at any scale. At 0.75 it moves to 60,
        // and 60 + 0.75 * 240 is 240 again; at 0.9 it moves to 24.
        EXPECT_DOUBLE_EQ(scene.camera().group().x, 240 * (1 - step.scale));
        EXPECT_EQ(onDisk(rig, "Camera"), engine::Value(step.mode));
        // Ten frames last about 333 ms, so the fades are over and the alphas can be compared with
        // their end values.
        rig.runFrames(10);  // the 300 ms fades
        for (int m = 1; m <= 3; ++m)
            EXPECT_DOUBLE_EQ(menu.cameraImage(m)->alpha,
                             m == step.mode ? 1 : pause::kHiddenChoiceAlpha);
    }

    // Sound off: stored at once, the "off" image fades in, the resume is silent.
    tapMenu(rig, PauseMenu::Sound);
    EXPECT_FALSE(scene.soundOn());
    EXPECT_EQ(onDisk(rig, "SoundOn"), engine::Value(false));
    rig.runFrames(10);
    EXPECT_EQ(menu.soundOffImage()->alpha, 1);
    // Vibration on: one pulse at the tap; off again: none.
    const int pulses = rig.app().device().vibrationCount();
    tapMenu(rig, PauseMenu::Vibration);
    EXPECT_TRUE(scene.vibeOn());
    EXPECT_EQ(onDisk(rig, "VibeOn"), engine::Value(true));
    EXPECT_EQ(rig.app().device().vibrationCount(), pulses + 1);
    tapMenu(rig, PauseMenu::Vibration);
    EXPECT_EQ(onDisk(rig, "VibeOn"), engine::Value(false));
    EXPECT_EQ(rig.app().device().vibrationCount(), pulses + 1);
    // No key is left waiting for a later save, whichever button stored it.
    EXPECT_EQ(rig.scores().unsavedCount(), 0u);

    tapMenu(rig, PauseMenu::Continue);
    EXPECT_FALSE(menu.paused());
    EXPECT_FALSE(anyChannelPlays(rig));
    // Sound on again, and the next resume brings the engine back.
    tapPauseButton(rig);
    tapMenu(rig, PauseMenu::Sound);
    EXPECT_EQ(onDisk(rig, "SoundOn"), engine::Value(true));
    tapMenu(rig, PauseMenu::Continue);
    EXPECT_TRUE(scene.sounds().enginePlaying());
}

TEST(PauseMenu, TheEndButtonLeavesToTheSceneOfEachSessionWithTheBestLapAlone) {
    const struct {
        int session;
        const char* image;
        const char* target;
        bool showAds;
    } cases[] = {
        {kRaceDay, "images/butmenu.png", "menu", false},
        {kQualifying, "images/butendq.png", "raceover", false},
        {kPractice, "images/butendp.png", "raceover", true},
        {kFreePractice, "images/butmenu.png", "menu", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.session));
        RaceRig rig;
        int raceovers = 0;
        rig.app().scenes().registerScene(
            "raceover", [&raceovers] { return std::make_unique<StandIn>(raceovers); });
        rig.scores().store("Session", c.session);
        rig.scores().store("ShowAds", c.showAds);
        startup::Globals& globals = rig.game().globals;
        // Marker values for results that a finished race would hand on. They must come through the
        // end button unchanged.
        globals.FinalTime = 4321;
        globals.FinalPositions[1] = 5;
        RaceScene& scene = rig.openRace();
        EXPECT_EQ(scene.pauseMenu().images().back()->path, c.image);

        rig.runToGo();
        rig.runFrames(20);
        tapMenu(rig, PauseMenu::End);
        EXPECT_FALSE(scene.left()) << "the end button is on the screen only while paused";
        tapPauseButton(rig);
        tapMenu(rig, PauseMenu::End);
        ASSERT_TRUE(scene.left());
        // With adverts on, the break opens first and SceneToGo holds the scene that follows it;
        // with adverts off, the target opens directly.
        EXPECT_EQ(rig.app().scenes().currentName(), c.showAds ? "ad" : c.target);
        EXPECT_EQ(globals.SceneToGo, c.target);
        // Twenty frames after GO no lap is complete, so the best lap handed on is the "no lap"
        // value with an empty text.
        EXPECT_EQ(globals.FastestLap, kNoLapFrames);
        EXPECT_EQ(globals.FastestLapText, "");
        EXPECT_EQ(globals.FinalTime, 4321) << "the end button hands on the best lap alone";
        EXPECT_EQ(globals.FinalPositions[1], 5);
        EXPECT_FALSE(globals.FinalTimeText);
        EXPECT_FALSE(scene.raceEnd().gameEnded());
        if (!c.showAds) {
            EXPECT_FALSE(globals.backFunc) << "the back action is cleared";
        }

        // The division turns the length of the advert break into frames, and 20 more leave room
        // for the change to the target scene.
        if (c.showAds) rig.runFrames(static_cast<int>(startup::kAdBreakMs / 33) + 20);
        EXPECT_EQ(rig.app().scenes().currentName(), c.target);
        EXPECT_EQ(raceovers, std::string(c.target) == "raceover" ? 1 : 0);
    }
}

}  // namespace
}  // namespace race::test
