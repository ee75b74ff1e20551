/*
 * Runs the start of a race, its camera and its rain on a virtual clock and checks their state at
 * exact frames. StartRig builds the engine loop, silent audio, nested display groups and eight
 * cars; a test calls begin() at frame 0 and then moves on with runTo(). From there the owner's
 * timers and frame listeners carry the lamps, beeps, engine rev and intro zoom up to GO, and
 * transitions carry the drops and sprays until stop() cancels them. The tests of the steering zoom
 * need no clock: CameraRig feeds steering inputs straight into a RaceCamera that shares its group.
 */
#include "race/start_camera.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/console.h"
#include "engine/device/random.h"
#include "race/car_state.h"
#include "race/race_sounds.h"
#include "race/rain.h"
#include "startup/sounds.h"
#include "tests/engine/audio/sound_files.h"
#include "tests/engine/loop/loop_rig.h"

namespace race {
namespace {

// Frames after the build: the build runs in frame 0 of the rig's clock.
constexpr std::array<engine::FrameNumber, 5> kLampFrames = {207, 231, 255, 279, 303};
// GO follows the fifth lamp by the same 24 frames that separate the lamps: 303 + 24 = 327. At the
// 30 frames a second used here that is 800 ms.
constexpr engine::FrameNumber kGoFrame = 327;

// Nothing reaches a sound device, yet channels still report whether they play and at what pitch
// and volume, which is what the tests read.
engine::AudioOptions silentOutput() {
    engine::AudioOptions options;
    options.output = engine::AudioOutput::Silent;
    return options;
}

// The defaults describe a dry race with sound, opponents and the dynamic camera; a test changes
// only the fields it is about.
struct RaceSetup {
    int cameraMode = 1;
    bool raining = false;
    bool soundOn = true;
    bool opponentsRace = true;
    StartOptions options;
};

// The start of a race on the virtual clock: the engine's loop, silent audio with short tones of
// known length, and the parts of the race scene this unit touches.
struct StartRig {
    // Members are built in the order of their declaration, not of this list. The groups, car,
    // sounds and marker stand above camera, rain and start because those three are constructed
    // from them; moving one below would hand out something not yet built.
    explicit StartRig(RaceSetup setup = {})
        : setup(setup),
          camera(cameraGroup, setup.cameraMode),
          rain(context, *sceneGroup, random, setup.raining),
          start(context, *sceneGroup, camera, car, raceSounds, rain, targetMarker, setup.options,
                [this] {
                    goFrames.push_back(loop.clock.frame());
                    // Read inside the callback, so it shows whether driving was already enabled
                    // when GO was reported, not merely at some point afterwards.
                    drivingEnabledAtGo = car.drivingEnabled;
                }) {
        // The loop updates the audio itself, so the end of a tone can be checked by frame number
        // like the rest.
        loop.loop.hooks.audioUpdate = [this] { audio.update(); };
        // A visible marker to begin with, so that its fade to 0 at the first light can be seen.
        targetMarker->alpha = 0.5;
        car.drivingEnabled = false;  // to see GO set it
        // Cars stand 40 apart, so a spray placed at the wrong car would show in its x. Index 7 is
        // the player's car; the others are opponents.
        for (int k = 0; k < 8; ++k) {
            cars[k] = loop.stage.newRect(*worldGroup, 1000 + 40 * k, 1400, 25, 50);
            cars[k]->rotation = 270;
        }
        // The sprays need finished cars, so they are built here in the body and not in the
        // initialiser list.
        rain.buildSprays(*worldGroup, cars, setup.opponentsRace);
    }

    // Takes an absolute frame and runs the difference from the clock, so the frames asked for
    // within one test must not go backwards.
    void runTo(engine::FrameNumber frame) { loop.loop.runFrames(frame - loop.clock.frame()); }
    // Whether channel 6 plays the high beep (long) rather than a low one (3 frames).
    bool beepPlaying() const { return audio.isPlaying(kStartBeepChannel); }

    RaceSetup setup;
    engine::LoopRig loop;
    // Timers and frame listeners are counted under this owner, which is how the tests see whether
    // anything is still pending.
    engine::OwnerId owner = loop.owners.create();
    engine::SceneContext context{
        owner,      loop.stage,  loop.timers, loop.transitions, loop.frameListeners,
        loop.input, loop.events, loop.scenes, loop.clock,       nullptr};
    engine::testing::TempDir dir;
    engine::Audio audio{silentOutput()};
    // Built in place by a lambda that needs dir and audio, so both are declared above it. The low
    // tone lasts 0.1 s, or 3 frames, and the high one 0.5 s, or 15 frames; that difference lets a
    // test tell them apart on the same channel.
    startup::Sounds sounds = [this] {
        startup::Sounds s;
        s.LowSound = audio.loadSound(engine::testing::writeTone(dir, "low.wav", 0.1));
        s.HighSound = audio.loadSound(engine::testing::writeTone(dir, "high.wav", 0.5));
        s.EngineSound = audio.loadSound(engine::testing::writeTone(dir, "engine.wav", 1));
        s.RainSound = audio.loadSound(engine::testing::writeTone(dir, "rain.wav", 1));
        s.bg1 = audio.loadSound(engine::testing::writeTone(dir, "bg1.wav", 1));
        return s;
    }();
    // The sound setting is passed as a function that reads the setup member, not as a fixed value.
    RaceSounds raceSounds{&audio, sounds, [this] { return setup.soundOn; }};
    // A fixed seed keeps the draws the same from run to run where a test does not script them.
    engine::Random random{7};

    // The scene group holds the camera group, which holds the world group. Zooming the camera
    // group scales the cars but leaves whatever sits directly in the scene group, such as the
    // lights panel, at its size.
    std::shared_ptr<engine::Group> sceneGroup = loop.stage.newGroup(loop.stage.root());
    std::shared_ptr<engine::Group> cameraGroup = loop.stage.newGroup(*sceneGroup);
    std::shared_ptr<engine::Group> worldGroup = loop.stage.newGroup(*cameraGroup);
    std::array<engine::DisplayPtr, 8> cars;
    std::shared_ptr<engine::Image> targetMarker =
        loop.stage.newImage(*worldGroup, "images/target.png", 1390, 1395, 70, 70);
    CarState car;
    RaceCamera camera;
    Rain rain;
    StartSequence start;

    // A list rather than a flag, so that a second GO would show up as a second entry.
    std::vector<engine::FrameNumber> goFrames;
    // Stays empty until GO, which keeps "GO has not come" apart from "GO came with driving
    // disabled".
    std::optional<bool> drivingEnabledAtGo;
};

TEST(StartSequence, LampsComeOnAtTheirFramesWithALowBeepAndGoStartsTheRace) {
    StartRig rig;
    rig.start.begin();
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("lamp " + std::to_string(k));
        const engine::FrameNumber frame = kLampFrames[k - 1];
        // Each lamp is checked on the frame before it is due and again on its own frame, which
        // pins the moment from both sides.
        rig.runTo(frame - 1);
        EXPECT_EQ(rig.start.lampsOn(), k - 1);
        EXPECT_DOUBLE_EQ(rig.start.redLamp(k)->alpha, StartSequence::kLampOffAlpha);
        // The previous low beep lasted 3 frames and ended long before, so a busy channel on the
        // next frame can only be the new beep.
        EXPECT_FALSE(rig.beepPlaying());
        rig.runTo(frame);
        EXPECT_EQ(rig.start.lampsOn(), k);
        EXPECT_TRUE(rig.beepPlaying());
        rig.runTo(frame + 9);  // 300 ms
        EXPECT_DOUBLE_EQ(rig.start.redLamp(k)->alpha, 1.0);
        // Only the red lamp brightens; the grey one beside it stays at its dim level.
        EXPECT_DOUBLE_EQ(rig.start.greyLamp(k)->alpha, StartSequence::kLampOffAlpha);
    }
    // The target marker faded with the first light.
    EXPECT_DOUBLE_EQ(rig.targetMarker->alpha, 0.0);

    rig.runTo(kGoFrame - 1);
    EXPECT_TRUE(rig.goFrames.empty());
    EXPECT_FALSE(rig.start.wentGo());
    // In mode 1 the zoom has reached its level long before, by frame 151, yet its listener stays
    // registered until GO removes it.
    EXPECT_EQ(rig.loop.frameListeners.count(rig.owner), 1);  // the intro zoom
    rig.runTo(kGoFrame);
    EXPECT_EQ(rig.goFrames, std::vector<engine::FrameNumber>{kGoFrame});
    EXPECT_EQ(rig.drivingEnabledAtGo, true);
    EXPECT_EQ(rig.loop.frameListeners.count(rig.owner), 0);  // the intro zoom ended
    EXPECT_EQ(rig.loop.timers.count(rig.owner), 0);          // every start timer has fired
    rig.runTo(kGoFrame + 4);
    EXPECT_TRUE(rig.beepPlaying());  // the high beep outlasts a low one

    // Lamps back to 0.6 in 200 ms, then everything fades out from 500 ms to 1 s after GO.
    rig.runTo(kGoFrame + 6);
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(rig.start.redLamp(k)->alpha, 0.6);
    rig.runTo(kGoFrame + 30);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_DOUBLE_EQ(rig.start.redLamp(k)->alpha, 0.0);
        EXPECT_DOUBLE_EQ(rig.start.greyLamp(k)->alpha, 0.0);
    }
    EXPECT_DOUBLE_EQ(rig.start.panelBackground()->alpha, 0.0);
    // Still one entry 30 frames later, so GO was not reported again.
    EXPECT_EQ(rig.goFrames.size(), 1u);
}

// The offset is subtracted from the height of the whole panel. With 80 the first lamp stands at
// 150 - 80 = 70 and the fifth at 70 + 24 * 4 = 166; with 0 they stand at 150 and 246.
TEST(StartSequence, LightsPanelStandsHigherForAnEvenSlotOnRaceDay) {
    for (double rowOffset : {0.0, 80.0}) {
        SCOPED_TRACE(rowOffset);
        RaceSetup setup;
        setup.options.lightsRowOffset = rowOffset;
        StartRig rig(setup);
        rig.start.begin();
        const double y0 = 150 - rowOffset;
        for (int k = 1; k <= 5; ++k) {
            for (const auto& [lamp, x] :
                 {std::pair{rig.start.redLamp(k), 37.0}, std::pair{rig.start.greyLamp(k), 20.0}}) {
                EXPECT_DOUBLE_EQ(lamp->x, x);
                EXPECT_DOUBLE_EQ(lamp->y, y0 + 24 * (k - 1));
                EXPECT_DOUBLE_EQ(lamp->width, 15);
                EXPECT_DOUBLE_EQ(lamp->rotation, 270);
                EXPECT_DOUBLE_EQ(lamp->alpha, 0.6);
                // In the scene group, above the camera group and above the panel behind them.
                EXPECT_GT(rig.sceneGroup->indexOf(lamp.get()),
                          rig.sceneGroup->indexOf(rig.start.panelBackground().get()));
            }
        }
        const auto& panel = *rig.start.panelBackground();
        EXPECT_DOUBLE_EQ(panel.x, 21);
        EXPECT_DOUBLE_EQ(panel.y, y0 + 49);
        EXPECT_DOUBLE_EQ(panel.width, 60);
        EXPECT_DOUBLE_EQ(panel.height, 130);
        // The panel must also lie above the camera group, or the zoomed world would be drawn over
        // the lights.
        EXPECT_GT(rig.sceneGroup->indexOf(&panel), rig.sceneGroup->indexOf(rig.cameraGroup.get()));
    }
}

TEST(StartSequence, EngineRevsUpAfterTheFirstLight) {
    StartRig rig;
    rig.start.begin();
    const int channel = rig.raceSounds.engineChannel();
    ASSERT_TRUE(rig.audio.isPlaying(channel));
    // The pitch is half the rev value: 1.0 gives 0.5 here, and 1.75 gives 0.875 after the rev-up.
    EXPECT_FLOAT_EQ(rig.audio.pitch(channel), 0.5f);
    EXPECT_FLOAT_EQ(rig.audio.volume(channel), 0.7f);

    rig.runTo(kLampFrames[0] - 1);
    EXPECT_DOUBLE_EQ(rig.car.engineRev, 1.0);
    // Fifteen ticks of 0.05 within the first frames after the light: 1.75, pitch 0.875.
    rig.runTo(kLampFrames[0] + 20);
    EXPECT_NEAR(rig.car.engineRev, 1.75, 1e-9);
    EXPECT_FLOAT_EQ(rig.audio.pitch(channel), 0.875f);
    // The rev stops after its fifteen ticks, 1 + 15 * 0.05 = 1.75, and holds there up to GO
    // instead of climbing on.
    rig.runTo(kGoFrame - 1);
    EXPECT_NEAR(rig.car.engineRev, 1.75, 1e-9);
}

// Each sound hangs on its own conditions: the rain loop needs sound and rain, the background
// engines need sound and a race day, and the beeps and the engine need sound alone.
TEST(StartSequence, SoundsFollowTheSoundSettingTheWeatherAndTheSession) {
    struct Case {
        const char* name;
        bool soundOn, raining, raceDay;
    };
    for (const Case& c :
         {Case{"dry practice", true, false, false}, Case{"wet race day", true, true, true},
          Case{"silent", false, true, true}}) {
        SCOPED_TRACE(c.name);
        RaceSetup setup;
        setup.soundOn = c.soundOn;
        setup.raining = c.raining;
        setup.options.backgroundEngines = c.raceDay;
        StartRig rig(setup);
        engine::PlayOptions leftOver;  // from the menu before
        leftOver.channel = 3;
        // An endless loop cannot run out by itself, so finding the channel quiet later proves that
        // it was stopped.
        leftOver.loops = -1;
        rig.audio.play(rig.sounds.bg1, leftOver);
        rig.start.begin();
        EXPECT_FALSE(rig.audio.isPlaying(3));  // every channel stopped at the build
        EXPECT_EQ(rig.audio.isPlaying(kRainChannel), c.soundOn && c.raining);
        if (c.soundOn && c.raining) {
            EXPECT_FLOAT_EQ(rig.audio.volume(kRainChannel), 0.5f);
        }
        EXPECT_EQ(rig.raceSounds.enginePlaying(), c.soundOn);

        bool beeped = false;
        // Goes frame by frame because a low beep lasts only 3 frames and a coarser step could miss
        // it. The same loop shows that the background engines never start before GO.
        for (engine::FrameNumber f = 1; f < kGoFrame; ++f) {
            rig.runTo(f);
            beeped = beeped || rig.beepPlaying();
            ASSERT_FALSE(rig.audio.isPlaying(kBackgroundEnginesChannel)) << f;
        }
        EXPECT_EQ(beeped, c.soundOn);
        rig.runTo(kGoFrame);
        EXPECT_EQ(rig.beepPlaying(), c.soundOn);
        EXPECT_EQ(rig.audio.isPlaying(kBackgroundEnginesChannel), c.soundOn && c.raceDay);
        // Silent or not, the rev-up ran.
        EXPECT_NEAR(rig.car.engineRev, 1.75, 1e-9);
    }
}

TEST(StartSequence, StopBeforeGoCancelsEverythingPending) {
    RaceSetup setup;
    setup.raining = true;
    setup.cameraMode = 3;  // still zooming at the second lamp
    StartRig rig(setup);
    rig.start.begin();
    rig.runTo(kLampFrames[1]);
    // At frame 231 the zoom stands near 1 - 0.231 = 0.769, still above the 0.75 that mode 3 is
    // heading for. The check against 0.75 below makes sure there was a running zoom to cancel.
    const double scale = rig.camera.scale();
    rig.start.stop();
    // A second stop has to be harmless, since it finds nothing left to cancel.
    rig.start.stop();
    EXPECT_EQ(rig.loop.timers.count(rig.owner), 0);
    EXPECT_EQ(rig.loop.frameListeners.count(rig.owner), 0);
    EXPECT_TRUE(rig.rain.stopped());
    EXPECT_GT(scale, 0.75);
    // Runs well past the frame where GO would have come; a timer that survived would light lamp 3
    // or report GO.
    rig.runTo(kGoFrame + 60);
    EXPECT_EQ(rig.start.lampsOn(), 2);
    EXPECT_TRUE(rig.goFrames.empty());
    EXPECT_DOUBLE_EQ(rig.camera.scale(), scale);
}

// --- Camera ---

// The camera group's position always belongs to its scale, so the screen centre stays put.
void expectCentred(const RaceCamera& camera, engine::Group& group) {
    // Scaling about the origin moves the centre (240, 160), and the offset moves it back. At 0.75
    // the group stands at x = 60, and 60 + 0.75 * 240 = 240 again.
    EXPECT_NEAR(group.x, 240 * (1 - camera.scale()), 1e-9);
    EXPECT_NEAR(group.y, 160 * (1 - camera.scale()), 1e-9);
    EXPECT_DOUBLE_EQ(group.xScale, group.yScale);
}

// The zoom falls by 0.001 a frame from 1.0, so 0.85 takes 150 frames and 0.75 takes 250. The
// frames in the table allow one more, because repeated subtraction may end a hair above the level
// and need another step.
TEST(RaceCamera, IntroZoomReachesTheLevelOfEachModeBeforeGo) {
    struct Case {
        int mode;
        engine::FrameNumber reachedBy;
        double level;
    };
    for (const Case& c : {Case{1, 151, 0.85}, Case{2, 1, 1.0}, Case{3, 251, 0.75}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        RaceSetup setup;
        setup.cameraMode = c.mode;
        StartRig rig(setup);
        rig.start.begin();
        rig.runTo(100);
        EXPECT_NEAR(rig.camera.scale(), c.mode == 2 ? 1.0 : 0.9, 1e-9);  // 0.001 a frame
        expectCentred(rig.camera, *rig.cameraGroup);
        rig.runTo(c.reachedBy);
        const double reached = rig.camera.scale();
        // The tolerance is one step of 0.001 and a little more, for that possible extra step.
        EXPECT_NEAR(reached, c.level, 0.0011);
        rig.runTo(kGoFrame + 30);
        // Compared with the value actually reached, not the nominal level: the scale must not move
        // at all after that, GO included.
        EXPECT_DOUBLE_EQ(rig.camera.scale(), reached);
        expectCentred(rig.camera, *rig.cameraGroup);
    }
}

struct CameraRig {
    // The scale is set on the group after the camera has been built, and camera.scale() still
    // returns it. The camera therefore works on the shared group, which has to be declared before
    // it.
    explicit CameraRig(int mode, double scale = 1.0) : camera(group, mode) {
        group->xScale = group->yScale = scale;
        group->x = 240 * (1 - scale);
        group->y = 160 * (1 - scale);
    }
    // Scale after each of the given steering frames.
    std::vector<double> steer(const std::vector<int>& inputs) {
        std::vector<double> scales;
        for (int input : inputs) {
            camera.steeringFrame(input);
            scales.push_back(camera.scale());
        }
        return scales;
    }
    std::shared_ptr<engine::Group> group = std::make_shared<engine::Group>();
    RaceCamera camera;
};

// The first ten steering frames only count. From the eleventh the scale grows by 0.02 a frame:
// 0.87 at frame 11, 0.99 at frame 17 and 1.01 at frame 18, where it stops because it is no longer
// below 1.
TEST(RaceCamera, DynamicZoomStartsOnTheEleventhSteeringFrameAndRightZoomsFaster) {
    CameraRig rig(1, 0.85);
    const auto scales = rig.steer(std::vector<int>(20, +1));
    for (int frame = 1; frame <= 10; ++frame) EXPECT_DOUBLE_EQ(scales[frame - 1], 0.85) << frame;
    for (int frame = 11; frame <= 18; ++frame)
        EXPECT_NEAR(scales[frame - 1], 0.85 + 0.02 * (frame - 10), 1e-9) << frame;
    EXPECT_NEAR(scales[19], 1.01, 1e-9);  // the last step overshoots and holds
    EXPECT_EQ(rig.camera.steeringFrames(), 20);
    expectCentred(rig.camera, *rig.group);

    // One straight frame resets the counter and zooms out by 0.002.
    rig.steer({0});
    EXPECT_EQ(rig.camera.steeringFrames(), 0);
    EXPECT_NEAR(rig.camera.scale(), 1.008, 1e-9);

    // Left zooms in by 0.015; the sides share the counter.
    CameraRig left(1, 0.85);
    // Five frames right and five left make ten together, so the zoom begins on the eleventh frame,
    // though the left side alone has only six by then.
    const auto mixed = left.steer({+1, +1, +1, +1, +1, -1, -1, -1, -1, -1, -1, -1});
    EXPECT_DOUBLE_EQ(mixed[9], 0.85);
    EXPECT_NEAR(mixed[10], 0.865, 1e-9);
    EXPECT_NEAR(mixed[11], 0.88, 1e-9);
    expectCentred(left.camera, *left.group);
}

// From 0.9 in steps of 0.002 the floor of 0.85 is 25 frames away. Rounding may allow one step
// more, hence the tolerance of 0.002, and the scale has to stand still well before frame 40.
TEST(RaceCamera, StraightDrivingZoomsOutDownToTheFloorOnly) {
    CameraRig rig(1, 0.9);  // just after a camera cycle to mode 1
    const auto scales = rig.steer(std::vector<int>(40, 0));
    EXPECT_NEAR(scales[0], 0.898, 1e-9);
    EXPECT_NEAR(scales[39], 0.85, 0.002);
    EXPECT_LE(scales[39], 0.85 + 1e-9);
    EXPECT_DOUBLE_EQ(scales[39], scales[30]);  // no longer above 0.85: it stays
    expectCentred(rig.camera, *rig.group);
}

TEST(RaceCamera, FixedModesKeepTheirScaleButTheCounterStillCounts) {
    for (auto [mode, scale] : {std::pair{2, 1.0}, std::pair{3, 0.75}}) {
        SCOPED_TRACE(mode);
        CameraRig rig(mode, scale);
        rig.steer(std::vector<int>(30, +1));
        EXPECT_EQ(rig.camera.steeringFrames(), 30);
        rig.steer(std::vector<int>(30, 0));
        // The straight frames in between reset the counter. Without them the left turn would carry
        // on from 30 and end at 42 instead of 12.
        rig.steer(std::vector<int>(12, -1));
        EXPECT_EQ(rig.camera.steeringFrames(), 12);
        EXPECT_DOUBLE_EQ(rig.camera.scale(), scale);
    }
}

TEST(RaceCamera, CameraCycleSetsTheScaleOfTheNextModeAtOnce) {
    CameraRig rig(1, 0.93);
    const std::vector<std::pair<int, double>> expected = {{2, 1.0}, {3, 0.75}, {1, 0.9}};
    for (const auto& [mode, scale] : expected) {
        EXPECT_EQ(rig.camera.cycleMode(), mode);
        EXPECT_EQ(rig.camera.mode(), mode);
        EXPECT_DOUBLE_EQ(rig.camera.scale(), scale);
        expectCentred(rig.camera, *rig.group);
    }
}

TEST(RaceCamera, ModeOutsideOneToThreeFallsBackToDynamic) {
    // The capture must exist before the rig, because the message is written while the camera is
    // being built.
    engine::ConsoleCapture console;
    CameraRig rig(4);
    EXPECT_EQ(rig.camera.mode(), 1);
    EXPECT_TRUE(console.contains("Camera 4"));
}

// --- Rain ---

TEST(Rain, DropsAppearAfterHalfASecondAtRandomPlacesAndKeepFalling) {
    RaceSetup setup;
    setup.raining = true;
    StartRig rig(setup);
    rig.random.recordRequests();
    // Each drop takes two draws, x and then y, so drop i + 1 lands at (10 * i, 20 + 10 * i) and a
    // mix-up of order or drop shows in its position.
    std::vector<int> draws;
    for (int i = 0; i < 20; ++i) {
        draws.push_back(10 * i);       // x
        draws.push_back(20 + 10 * i);  // y
    }
    draws.push_back(300);  // drop 1's second cycle, the first to end
    draws.push_back(200);
    rig.random.scriptDraws(draws);
    // Counted before begin(), which adds eleven objects to the scene group: five red lamps, five
    // grey ones and the panel. The drops follow from index childrenBefore + 11.
    const int childrenBefore = rig.sceneGroup->numChildren();
    rig.start.begin();
    rig.runTo(14);
    EXPECT_EQ(rig.rain.drops()[0], nullptr);
    rig.runTo(15);  // 500 ms
    ASSERT_NE(rig.rain.drops()[0], nullptr);
    // Above everything the scene group held, the lights panel included.
    EXPECT_EQ(rig.sceneGroup->numChildren(), childrenBefore + 11 + 20);
    for (int i = 0; i < 20; ++i) {
        const auto& drop = *rig.rain.drops()[i];
        EXPECT_EQ(rig.sceneGroup->indexOf(&drop), childrenBefore + 11 + i);
        EXPECT_DOUBLE_EQ(drop.x, 10 * i);
        EXPECT_DOUBLE_EQ(drop.y, 20 + 10 * i);
        EXPECT_DOUBLE_EQ(drop.alpha, 0.7);
        EXPECT_DOUBLE_EQ(drop.radius, 2);
        EXPECT_EQ(drop.fill, engine::Color::rgb255(200, 200, 255));
    }
    ASSERT_GE(rig.random.requests().size(), 2u);
    // The x range starts at 0 but the y range at 20, so no drop begins in the top 20 units of the
    // screen.
    EXPECT_EQ(rig.random.requests()[0], (std::pair{0, 480}));
    EXPECT_EQ(rig.random.requests()[1], (std::pair{20, 320}));

    // Drop 1 waits 20 ms and falls for 500 ms: its first cycle ends 16 frames later, where it
    // has moved by (7, 7) and shrunk; the next cycle starts at once from a new place.
    rig.runTo(30);
    const auto& drop1 = *rig.rain.drops()[0];
    EXPECT_GT(drop1.x, 6);
    EXPECT_LT(drop1.alpha, 0.15);
    EXPECT_LT(drop1.xScale, 0.3);
    rig.runTo(31);
    EXPECT_DOUBLE_EQ(drop1.x, 300);
    EXPECT_DOUBLE_EQ(drop1.y, 200);
    EXPECT_DOUBLE_EQ(drop1.alpha, 0.7);
    EXPECT_DOUBLE_EQ(drop1.xScale, 1);
    // The second cycle began at frame 31 without the first one's wait, so 14 of its 15 frames have
    // passed: x is 300 + 7 * 14 / 15, about 306.53, and the scale 1 - 0.8 * 14 / 15, about 0.25.
    rig.runTo(31 + 14);  // 14 of its 15 frames
    EXPECT_NEAR(drop1.x, 300 + 7.0 * 14 / 15, 1e-9);
    EXPECT_NEAR(drop1.y, 200 + 7.0 * 14 / 15, 1e-9);
    EXPECT_NEAR(drop1.xScale, 1 - 0.8 * 14 / 15, 1e-9);

    // Still falling long after, one tween each, until the clean-up.
    rig.runTo(kGoFrame + 300);
    for (const auto& drop : rig.rain.drops())
        EXPECT_EQ(rig.loop.transitions.countTarget(drop.get()), 1);
    rig.start.stop();
    // Stopping leaves the drops on screen where they were, so their state is copied here and
    // compared 100 frames later to show that nothing moves them any more.
    std::vector<std::array<double, 3>> held;
    for (const auto& drop : rig.rain.drops()) held.push_back({drop->x, drop->y, drop->alpha});
    rig.runTo(kGoFrame + 400);
    for (int i = 0; i < 20; ++i) {
        const auto& drop = *rig.rain.drops()[i];
        EXPECT_EQ(rig.loop.transitions.countTarget(&drop), 0);
        EXPECT_EQ((std::array<double, 3>{drop.x, drop.y, drop.alpha}), held[i]);
    }
}

TEST(Rain, SpraysFollowTheirCarsFromGoAndOnlyShownOnesAreDrawn) {
    for (bool raceDay : {true, false}) {
        SCOPED_TRACE(raceDay ? "race day" : "qualifying");
        RaceSetup setup;
        setup.raining = true;
        setup.opponentsRace = raceDay;
        StartRig rig(setup);
        rig.start.begin();
        // Sprays are numbered from 1 and cars from 0, so spray k belongs to cars[k - 1] and the
        // player's spray to cars[7].
        for (int k = 1; k <= kRainSprays; ++k) {
            const auto& spray = *rig.rain.spray(k);
            EXPECT_DOUBLE_EQ(spray.alpha, 0);
            EXPECT_DOUBLE_EQ(spray.width, 32);
            EXPECT_DOUBLE_EQ(spray.height, 40);
            EXPECT_EQ(spray.parent(), rig.worldGroup.get());
            EXPECT_EQ(rig.rain.show(k), raceDay || k == kPlayerSpray);
        }
        rig.runTo(kGoFrame - 1);
        // The sprays exist from the build on but have no transition until GO starts their cycles.
        EXPECT_EQ(rig.loop.transitions.countTarget(rig.rain.spray(1).get()), 0);
        rig.runTo(kGoFrame);
        for (int k = 1; k <= kRainSprays; ++k) {
            const auto& spray = *rig.rain.spray(k);
            EXPECT_DOUBLE_EQ(spray.x, rig.cars[k - 1]->x);
            EXPECT_DOUBLE_EQ(spray.rotation, 270);
            EXPECT_DOUBLE_EQ(spray.alpha, rig.rain.show(k) ? 0.5 : 0.0);
            EXPECT_EQ(rig.loop.transitions.countTarget(&spray), 1);  // hidden ones cycle too
        }
        // A 70 ms cycle: faded and at scale 3 three frames on, then back at its moved car, shown
        // again, and from then on only fading (the scale stays 3).
        rig.cars[7]->x += 12;
        // The car is moved by hand in the middle of a cycle. The spray takes over a car's position
        // and rotation when a cycle starts, so the change shows at the next one.
        rig.cars[7]->rotation = 300;
        rig.runTo(kGoFrame + 3);
        const auto& player = *rig.rain.spray(kPlayerSpray);
        EXPECT_DOUBLE_EQ(player.x, rig.cars[7]->x);
        EXPECT_DOUBLE_EQ(player.rotation, 300);
        EXPECT_DOUBLE_EQ(player.alpha, 0.5);
        EXPECT_DOUBLE_EQ(player.xScale, 3);

        // Hidden at the pit sensor: it cycles on unseen and shows again at its next cycle.
        rig.rain.setShow(kPlayerSpray, false);
        // A change of show takes effect at the next cycle start, so the test waits three frames,
        // enough for a 70 ms cycle at about 33 ms a frame.
        rig.runTo(kGoFrame + 6);
        EXPECT_DOUBLE_EQ(player.alpha, 0);
        // A long wait spans many cycles, so a spray that came back by itself would be caught.
        rig.runTo(kGoFrame + 60);
        EXPECT_DOUBLE_EQ(player.alpha, 0);
        rig.rain.setShow(kPlayerSpray, true);
        rig.runTo(kGoFrame + 63);
        EXPECT_DOUBLE_EQ(player.alpha, 0.5);

        // Every opponent's spray stays unseen in a solo session, cycling or not.
        if (!raceDay) {
            for (int k = 1; k < kPlayerSpray; ++k) EXPECT_DOUBLE_EQ(rig.rain.spray(k)->alpha, 0);
        }

        rig.start.stop();
        rig.runTo(kGoFrame + 100);
        for (int k = 1; k <= kRainSprays; ++k)
            EXPECT_EQ(rig.loop.transitions.countTarget(rig.rain.spray(k).get()), 0);
    }
}

// Runs past both moments at which a wet race would show something, the drops at frame 15 and the
// sprays at GO, before it checks that there is nothing.
TEST(Rain, DryRaceHasNoDropsSpraysOrRainLoop) {
    StartRig rig;  // dry
    rig.start.begin();
    rig.runTo(kGoFrame + 30);
    EXPECT_EQ(rig.rain.drops()[0], nullptr);
    EXPECT_EQ(rig.rain.spray(kPlayerSpray), nullptr);
    EXPECT_FALSE(rig.audio.isPlaying(kRainChannel));
    rig.rain.setShow(kPlayerSpray, false);        // the pit sensor leaves the absent spray alone
    EXPECT_EQ(rig.worldGroup->numChildren(), 9);  // the cars and the target marker
}

}  // namespace
}  // namespace race
