// The race scene built for real through the scene manager, on the virtual clock: the start
// sequence on every track, the grid, the car driving and steering with every control layout,
// drifting, contacts with opponents, walls and bridges, the way out, the trace and the test
// entry's options.
#include "race/race_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/console.h"
#include "race/loaders.h"
#include "race/register.h"
#include "startup/assets.h"
#include "tests/race/race_rig.h"
#include "tracks/outline.h"
#include "tracks/track_facts.h"

namespace race::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Compares alpha exactly, so an image in the middle of a fade is not counted; callers pass resting
// values that the scene sets directly, such as 0 for a hidden mark and 0.5 for a fresh skid mark.
int shown(const std::vector<std::shared_ptr<engine::Image>>& pool, double alpha) {
    int count = 0;
    for (const auto& image : pool)
        if (image->alpha == alpha) ++count;
    return count;
}

// --- The start ---

TEST(RaceStart, LightsComeOnAtTheirTimesAndGoStartsTheRaceOnEveryTrack) {
    // Every track gets its own rig, hence a fresh launch, store and clock, so nothing of one
    // track's start carries over to the next.
    for (int track = 1; track <= kTrackCount; ++track) {
        SCOPED_TRACE("track " + std::to_string(track));
        RaceRig rig;
        rig.scores().store("CurrentTrack", track);
        RaceScene& scene = rig.openRace();

        // Stops one frame short of the first light, at frame 206 after the build, to catch a lamp
        // that comes on early as well as one that comes on late.
        rig.runToFrameAfterBuild(kFirstLightFrames - 1);
        EXPECT_EQ(scene.start().lampsOn(), 0);
        EXPECT_EQ(scene.world().target->alpha, world::kTargetAlpha);
        for (int lamp = 1; lamp <= 5; ++lamp) {
            // For lamp 1 this target is frame 206, already reached, so nothing runs. For lamp 2 it
            // is 207 + 24 - 1 = 230, while the previous pass ended at 207 + 9 = 216. The nine fade
            // frames must stay below the spacing of 24, or the next check would start too late.
            rig.runToFrameAfterBuild(kFirstLightFrames + (lamp - 1) * kLightSpacingFrames - 1);
            EXPECT_EQ(scene.start().lampsOn(), lamp - 1) << "just before light " << lamp;
            rig.runFrames(1);
            EXPECT_EQ(scene.start().lampsOn(), lamp) << "light " << lamp;
            rig.runFrames(9);  // its 300 ms fade-in
            EXPECT_EQ(scene.start().redLamp(lamp)->alpha, 1);
        }
        EXPECT_EQ(scene.world().target->alpha, 0) << "faded out by the first light";

        // Nothing moves before GO, however the controls are held.
        rig.press(rig.rightControl());
        // Frame 326, the last before GO. The control has been held since frame 312, so steerInput
        // is already 1 while speed and heading still have their start values: input is recorded
        // before the race loop uses it.
        rig.runToFrameAfterBuild(kGoFrames - 1);
        EXPECT_FALSE(scene.raceLoopAttached());
        EXPECT_EQ(scene.car().carSpeed, 0);
        EXPECT_EQ(scene.car().travelHeading, 270);
        EXPECT_EQ(scene.car().steerInput, 1);

        // The race loop is attached and makes its first update within the GO frame itself, which
        // is why one frame gives one update and a speed of 0.2, not 0.
        rig.runFrames(1);  // 10.9 s
        EXPECT_TRUE(scene.start().wentGo());
        EXPECT_TRUE(scene.raceLoopAttached());
        EXPECT_EQ(scene.updateRuns(), 1);
        EXPECT_DOUBLE_EQ(scene.car().carSpeed, 0.2);
    }
}

// Checks the state right after the build, with no frame run, so everything seen here comes from
// the build and not from a timer or an update.
TEST(RaceStart, TheBuildLeavesTheRaceInItsStartState) {
    RaceRig rig;
    rig.scores().store("IsRaining", true);
    rig.scores().store("NumLaps", 5);
    // Free practice is what makes the stored NumLaps count; in a practice or qualifying the race
    // would have three laps whatever the store holds.
    rig.scores().store("Session", kFreePractice);
    RaceScene& scene = rig.openRace();
    const RaceWorld& world = scene.world();

    EXPECT_EQ(scene.config().laps, 5);
    EXPECT_FALSE(rig.game().globals.NewRecord);
    EXPECT_FLOAT_EQ(rig.app().audio().volume(kSkidChannel), kSkidVolume);

    // The nesting of the groups and the drawing order inside the world.
    EXPECT_EQ(world.sceneGroup->children().front(), world.cameraGroup);
    EXPECT_EQ(world.cameraGroup->children().front(), world.shakeGroup);
    EXPECT_EQ(world.shakeGroup->children().front(), world.worldGroup);
    const auto& order = world.worldGroup->children();
    // Looks up the drawing position of an object among the world group's children. A lower index
    // is drawn earlier and so lies underneath, which is what the comparisons below rely on.
    auto at = [&](const engine::DisplayPtr& object) {
        return world.worldGroup->indexOf(object.get());
    };
    EXPECT_EQ(order[0], world.tileLayer);
    EXPECT_EQ(order[1], world.particleLayer);
    EXPECT_LT(at(world.trackOutline), at(world.checkpointOutlines[8]));
    EXPECT_LT(at(world.startFinishRect), at(world.startMarkers[0]));
    EXPECT_LT(at(world.opponents.back().sprite), at(world.carVisible));
    EXPECT_LT(at(world.carVisible), at(world.target));
    EXPECT_EQ(order.back(), world.target);

    // Pools, tiles and grass.
    EXPECT_EQ(world.particleLayer->numChildren(), 10 + 10 + kDebrisPieces + 80);
    EXPECT_EQ(shown(world.skidMarkPool, 0), 80);
    EXPECT_EQ(world.tileLayer->numChildren(), 16 + 20);
    // The first child is drawn first, so the grass lies beneath everything else in the tile layer.
    EXPECT_EQ(world.tileLayer->children().front()->name, "grass");
    EXPECT_EQ(world.tiles[5]->x, 700);
    EXPECT_EQ(world.tiles[5]->y, 750);

    // Nothing drives before GO; the counts stand at their start values.
    EXPECT_EQ(scene.car().onTrackCount, 1);
    EXPECT_EQ(scene.car().pitLaneCount, 0);
    EXPECT_TRUE(scene.contactState().ghostMode);
    EXPECT_TRUE(scene.rain().raining());
    EXPECT_EQ(world.carVisible->sequence(), "driving");
    // Fatal, because the next line dereferences the body.
    ASSERT_TRUE(world.targetBody);
    EXPECT_EQ(world.targetBody->angularVelocity(), world::kTargetTurnDegPerSec);
}

// Missing images must cost the race its looks and not its logic: the console names the files, and
// the start, the update loop and the driving go on as usual.
TEST(RaceStart, WithoutItsArtTheRaceSaysSoAndStillRuns) {
    RaceRig rig(/*withArt=*/false);
    // The capture has to exist before the race is built, since the missing files are reported
    // during the build.
    engine::ConsoleCapture console;
    RaceScene& scene = rig.openRace();
    EXPECT_TRUE(console.contains("images/tracks/trax1_01.jpg"));
    EXPECT_TRUE(console.contains("images/kart1.png"));
    rig.runToGo();
    rig.runFrames(10);
    // One update in the GO frame and one in each of the ten frames after it. At a gain of 0.2 an
    // update the speed is then about 2.2, just above the bound below.
    EXPECT_EQ(scene.updateRuns(), 11);
    EXPECT_GT(scene.car().carSpeed, 2);
}

TEST(RaceGrid, RaceDayPutsEveryCarOnItsQualifyingSlot) {
    RaceRig rig;
    rig.scores().store("Session", kRaceDay);
    // Has to agree with the qualifying list stored below, where team 1 stands fourth; the two are
    // separate keys in the store.
    rig.scores().store("MyPosition", 4);
    // Qualifying: team 5 first, the player (team 1) fourth, the others in their car order.
    const int qualifying[9] = {0, 5, 2, 3, 1, 4, 6, 7, 8};
    for (int p = 1; p <= 8; ++p)
        rig.scores().store("Car" + std::to_string(p) + "Qualify", qualifying[p]);
    RaceScene& scene = rig.openRace();
    const RaceWorld& world = scene.world();

    // Slots lie 40 apart in x, starting at 1390, and even slots 80 further down: slot 4 is 1390 +
    // 3 * 40 = 1510 across and 1395 + 80 = 1475 down.
    EXPECT_EQ(world.carVisible->x, 1510);
    EXPECT_EQ(world.carVisible->y, 1475);
    // The world group is moved so that the car appears at the screen centre (240, 160): 240 - 1510
    // = -1270 and 160 - 1475 = -1315.
    EXPECT_EQ(world.worldGroup->x, -1270);
    EXPECT_EQ(world.worldGroup->y, -1315);
    EXPECT_EQ(scene.config().gridOrdinal, "4th");
    EXPECT_EQ(scene.start().redLamp(1)->y, 70) << "the lamps stand 80 higher on an even slot";
    // Car 5 (team 5) qualified first; team 4 (car 4) fifth.
    EXPECT_EQ(world.opponents[3].sprite->x, 1390);
    EXPECT_EQ(world.opponents[3].sprite->y, 1395);
    // The opponents start with car 2 at index 0, so index 2 is car 4. It qualified fifth, which
    // gives 1390 + 4 * 40 = 1550.
    EXPECT_EQ(world.opponents[2].sprite->x, 1550);
    for (const OpponentCar& opponent : world.opponents) {
        EXPECT_EQ(opponent.sprite->alpha, 1);
        // Markers are indexed by car number, with the player's at 0, while the opponents' list
        // begins at car 2. The marker therefore has to be found through carNumber and not through
        // the opponent's own index.
        EXPECT_EQ(world.startMarkers[opponent.carNumber - 1]->x, opponent.sprite->x - 20);
    }
    EXPECT_EQ(world.startMarkers[0]->x, 1490);
    EXPECT_FALSE(scene.contactState().ghostMode);
}

// Stores a ghost mode of false and grid slot 5, both of which would matter on race day, to show
// that the solo sessions override them: the car stands on slot 1 and ghost mode is on.
TEST(RaceGrid, SoloSessionsBuildInvisibleOpponentsThatPassThrough) {
    for (int session : {kQualifying, kPractice, kFreePractice}) {
        RaceRig rig;
        rig.scores().store("Session", session);
        rig.scores().store("GhostMode", false);
        rig.scores().store("MyPosition", 5);
        RaceScene& scene = rig.openRace();
        EXPECT_EQ(scene.world().carVisible->x, 1390) << "slot 1 outside race day";
        EXPECT_TRUE(scene.contactState().ghostMode);
        for (const OpponentCar& opponent : scene.world().opponents)
            EXPECT_EQ(opponent.sprite->alpha, 0);
        for (const auto& marker : scene.world().startMarkers)
            EXPECT_EQ(marker->alpha, world::kStartMarkerAlpha);
    }
}

// The joy ride swaps the picture and scale of the visible car. The separate car sprite keeps the
// kart scale, and the opponents keep their kart pictures.
TEST(RaceGrid, FreePracticeJoyRideDrivesTheCarVariant) {
    RaceRig rig;
    rig.scores().store("Session", kFreePractice);
    rig.scores().store("JoyRide", true);
    rig.scores().store("CurrentCar", 9);
    RaceScene& scene = rig.openRace();
    EXPECT_EQ(scene.world().carVisible->path, "images/cars/9.png");
    EXPECT_DOUBLE_EQ(scene.world().carVisible->xScale, world::kCarVariantScale);
    EXPECT_DOUBLE_EQ(scene.world().car->xScale, world::kKartScale);
    EXPECT_EQ(scene.world().opponents[0].sprite->path, "images/kart2.png");
    // 10.2 + 0.8 * 1 = 11.0, lower than the 12.4 at which kart 1 cruises, so a joy ride that kept
    // the kart's figures would fail here.
    EXPECT_DOUBLE_EQ(scene.car().topSpeed, 10.2 + 0.8 * 1);
    EXPECT_DOUBLE_EQ(scene.car().pitchOffset, 0.7);
}

// --- Settings that come from outside: out of range falls back, with a console line ---

TEST(RaceConfigFallbacks, StoreValuesOutOfRangeFallBackWithAConsoleLine) {
    // One bad store entry and the setting expected in its place. The value may be of the wrong
    // type or not a whole number, as well as outside the range.
    struct Case {
        const char* key;
        engine::Value value;
        // The session in which the key takes effect. NumLaps needs free practice, because a
        // practice has three laps and would not show the fallback of 10; MyPosition needs race
        // day, because other sessions use slot 1 anyway.
        int session;
        std::function<bool(const RaceConfig&)> fellBack;
    };
    const std::vector<Case> cases = {
        {"CurrentTrack", 11, kPractice, [](const RaceConfig& c) { return c.track == 1; }},
        {"CurrentTrack", "two", kPractice, [](const RaceConfig& c) { return c.track == 1; }},
        {"CurrentKart", 14, kPractice, [](const RaceConfig& c) { return c.kartId == 1; }},
        {"ButConfig", 7, kPractice, [](const RaceConfig& c) { return c.buttonLayout == 2; }},
        {"Camera", 0, kPractice, [](const RaceConfig& c) { return c.cameraMode == 1; }},
        {"NumLaps", 7, kFreePractice, [](const RaceConfig& c) { return c.laps == 10; }},
        {"MyPosition", 9, kRaceDay,
         [](const RaceConfig& c) { return c.gridSlot == 1 && c.gridOrdinal == "1st"; }},
        {"MyPosition", 2.5, kRaceDay, [](const RaceConfig& c) { return c.gridSlot == 1; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        RaceRig rig;
        rig.scores().store("Session", test.session);
        rig.scores().store(test.key, test.value);
        // Created before the race is built, because the settings are read, and the fallback
        // reported, during the build.
        engine::ConsoleCapture console;
        RaceScene& scene = rig.openRace();
        EXPECT_TRUE(test.fellBack(scene.config()));
        // Looks for the key in double quotes, so the line has to name the setting at fault and not
        // merely complain.
        EXPECT_TRUE(console.contains(std::string("\"") + test.key + "\"")) << "a console line";
    }
}

// Calls weekendRaceConfig on the store directly, without building a scene. The configuration is
// worked out afresh on each call, so one rig can serve three sessions.
TEST(RaceConfigFallbacks, PracticeAndQualifyingAreThreeLapsWhateverNumLapsHolds) {
    RaceRig rig;
    rig.scores().store("NumLaps", 10);
    for (int session : {kQualifying, kPractice}) {
        rig.scores().store("Session", session);
        EXPECT_EQ(weekendRaceConfig(rig.scores(), rig.game().globals).laps, 3);
    }
    rig.scores().store("Session", kRaceDay);
    EXPECT_EQ(weekendRaceConfig(rig.scores(), rig.game().globals).laps, 10);
}

// Two rigs that differ in one file. Without the tile in the documents directory the HD keys are
// reset and saved during the build; with it they stay as stored.
TEST(RaceBuild, HdPackCheckResetsTheHdKeysOnlyWhenTheFirstTileIsMissing) {
    {
        RaceRig rig;
        rig.scores().store("HD", true);
        rig.scores().store("HDTrackID", 77);
        rig.openRace();
        EXPECT_EQ(rig.scores().retrieve("HD"), engine::Value(false));
        EXPECT_EQ(rig.scores().retrieve("ShowHD"), engine::Value(true));
        EXPECT_EQ(rig.scores().retrieve("HDTrackID"), engine::Value(1));
        EXPECT_EQ(rig.scores().unsavedCount(), 0u) << "saved at once";
    }
    {
        RaceRig rig;
        rig.scores().store("HD", true);
        rig.scores().store("HDTrackID", 77);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the build looks for it. Its content is no real picture: that the file
        // exists is enough to keep the keys.
        std::ofstream(rig.documents() / "trax1_01.jpg") << "tile";
        rig.openRace();
        EXPECT_EQ(rig.scores().retrieve("HD"), engine::Value(true));
        EXPECT_EQ(rig.scores().retrieve("HDTrackID"), engine::Value(77));
    }
}

// --- Driving ---

TEST(RaceDriving, TheCarDrivesItselfWhileTheWorldKeepsItAtTheScreenCentre) {
    // After GO the car needs no touch to gather speed. Its world position moves while its place on
    // the screen does not.
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.runFrames(99);
    const CarState& car = scene.car();
    EXPECT_NEAR(car.carSpeed, 12.4, 1e-9) << "kart 1 cruises at 12.4";
    // With the update of the GO frame this is 100 updates. A gain of 0.2 up to 12.4 takes 62 of
    // them and covers about 391 units; the other 38 at full speed add about 471. That makes some
    // 862, so the bound of 800 leaves a little room.
    EXPECT_LT(car.x, 1390 - 800);
    EXPECT_EQ(car.y, 1395);
    // Goes through the full chain of group transforms, so it fails if the world group does not
    // move against the car by the same amount. The tolerance allows for rounding in that chain.
    const Point drawn = RaceRig::onScreen(*scene.world().carVisible);
    EXPECT_NEAR(drawn.x, 240, 1e-9);
    EXPECT_NEAR(drawn.y, 160, 1e-9);
    EXPECT_DOUBLE_EQ(scene.world().car->x, car.x);
    EXPECT_DOUBLE_EQ(scene.world().carMain->rotation, car.travelHeading);
}

// Where a player taps to steer each way: layouts 5 and 6 overlap, and there the left control has
// the last word, so the right turn is tapped where only the right control lies.
struct LayoutTaps {
    int layout;
    // Content points, tapped as given and not taken from the controls' centres, so that the
    // overlapping layouts can be tried where just the wanted control reacts.
    Point left, right;
};

TEST(RaceDriving, BothControlsOfEveryLayoutSteerTheCar) {
    const LayoutTaps layouts[] = {
        {1, {120, 250}, {360, 250}}, {2, {80, 270}, {400, 270}}, {3, {80, 270}, {400, 270}},
        {4, {80, 270}, {400, 270}},  {5, {40, 270}, {250, 270}}, {6, {300, 270}, {450, 270}},
    };
    for (const LayoutTaps& taps : layouts) {
        SCOPED_TRACE("layout " + std::to_string(taps.layout));
        RaceRig rig;
        rig.scores().store("ButConfig", taps.layout);
        RaceScene& scene = rig.openRace();
        rig.runToGo();
        // Gives the car some speed before it is steered.
        rig.runFrames(30);
        CarState& car = scene.car();

        rig.press(taps.left);
        // No frame has run since the press: the touch sets steerInput at once, and the next
        // updates turn the car by it.
        EXPECT_EQ(car.steerInput, -1);
        const double before = car.travelHeading;
        rig.runFrames(5);
        // Headings grow clockwise, so a left turn lowers the value. More than 10 degrees in 5
        // frames means over 2 degrees a frame on average.
        EXPECT_LT(car.travelHeading, before - 10) << "turns left";
        EXPECT_EQ(scene.world().carVisible->sequence(), "turnleft");
        rig.release(taps.left);
        EXPECT_EQ(car.steerInput, 0);
        // Without steering the drawn heading and the travel heading close up. Ten frames are
        // enough for them to become exactly equal, so the right turn starts without a leftover
        // drift.
        rig.runFrames(10);
        EXPECT_EQ(car.drawnHeading, car.travelHeading) << "the headings come together";

        // Uses another finger than the left turn, so the press does not depend on the finger
        // number.
        rig.press(taps.right, 2);
        EXPECT_EQ(car.steerInput, 1);
        // A new baseline, because the left turn has already moved the heading away from its value
        // at the start.
        const double turned = car.travelHeading;
        rig.runFrames(5);
        EXPECT_GT(car.travelHeading, turned + 10) << "turns right";
        EXPECT_EQ(scene.world().carVisible->sequence(), "turnright");
        rig.release(taps.right, 2);
        EXPECT_EQ(car.steerInput, 0);
    }
}

// Saves the content area in the test's documents directory, and in $DROVIK_RACE_SHOTS when that
// is set, for a person to look at.
void savePicture(RaceRig& rig, const std::string& name) {
    const auto path = rig.documents() / name;
    EXPECT_TRUE(rig.screenshot(path));
    if (const char* dir = std::getenv("DROVIK_RACE_SHOTS")) {
        // Takes up a failed copy without throwing: the extra picture is a convenience and must not
        // fail the test, unlike the screenshot itself, which is checked above.
        std::error_code ec;
        std::filesystem::copy_file(path, std::filesystem::path(dir) / name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

TEST(RaceDriving, ADriftLeavesSkidMarksAndSmokeAndPlaysTheSkid) {
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    savePicture(rig, "go.png");
    // Into the left-hand bend after the line: there is room there for a drift of 20 frames.
    rig.runFrames(40);
    rig.press(rig.leftControl());
    // Fatal, because without steering there would be no drift and all the counts below would fail
    // for the wrong reason.
    ASSERT_EQ(scene.car().steerInput, -1);
    rig.runFrames(12);
    EXPECT_EQ(shown(scene.world().skidMarkPool, 0.5), 0) << "no mark in the first 12 frames";
    rig.runFrames(1);
    EXPECT_EQ(shown(scene.world().skidMarkPool, 0.5), 1) << "the first mark in the 13th";
    rig.runFrames(7);
    // One mark a frame from the 13th on: after 20 frames of steering 20 - 12 = 8 are visible. They
    // still have exactly 0.5, so none has begun to fade.
    EXPECT_EQ(shown(scene.world().skidMarkPool, 0.5), 8);
    // Smoke fades from 0.8 after it is placed; the newest puff is still dense.
    int puffs = 0;
    for (const auto& puff : scene.world().smokePool) puffs += puff->alpha > 0.5 ? 1 : 0;
    EXPECT_GE(puffs, 1);
    const auto& mark = scene.world().skidMarkPool[0];
    EXPECT_NE(mark->x, 0);
    EXPECT_EQ(scene.world().carVisible->sequence(), "turnleft");
    EXPECT_TRUE(rig.app().audio().isPlaying(kSkidChannel));
    savePicture(rig, "drift.png");
}

// Follows one contact from start to end: the block with its shake, vibration, sound and debris,
// then the backing off that ends the overlap, then the effects dying away on their own time.
TEST(RaceDriving, AnOpponentAheadBlocksTheCarWhichShakesStopsAndBacksOff) {
    RaceRig rig;
    rig.scores().store("Session", kRaceDay);
    // Matches the list below, where team 1 stands third. Slots 1 and 3 share the same y and lie 80
    // apart in x, so driving straight on leads into car 2.
    rig.scores().store("MyPosition", 3);
    // Team 2 (car 2) stands in slot 1, right ahead of the player in slot 3; it replays nothing.
    const int qualifying[9] = {0, 2, 3, 1, 4, 5, 6, 7, 8};
    for (int p = 1; p <= 8; ++p)
        rig.scores().store("Car" + std::to_string(p) + "Qualify", qualifying[p]);
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.app().audio().stop(kCrashChannel);  // the start's high beep shares the channel
    const int vibrationsBefore = rig.app().device().vibrationCount();

    CarState& car = scene.car();
    // One budget for both loops: up to 60 frames to reach the opponent, then up to 120 in total
    // until the block ends. A car that stays stuck fails the check after the loop instead of
    // hanging the test.
    int frames = 0;
    while (!car.blockedFlag && frames++ < 60) rig.runFrames(1);
    ASSERT_TRUE(car.blockedFlag) << "the front strip reaches the opponent";
    EXPECT_TRUE(scene.contactState().shakeRunning);
    // Exactly one vibration, so the contact must not be reported again within the frame.
    EXPECT_EQ(rig.app().device().vibrationCount(), vibrationsBefore + 1);
    EXPECT_TRUE(rig.app().audio().isPlaying(kCrashChannel));
    for (const auto& piece : scene.world().debris) EXPECT_EQ(piece->alpha, 1);

    // Kept so that the wait for the effects can be counted from the contact, 15 frames for 500 ms,
    // and not from the moment the block ended, which took a varying number of frames.
    const engine::FrameNumber contactFrame = rig.app().clock().frame();
    // The car drives towards smaller x, so the minimum is its furthest point forward; a larger x
    // at the end of the loop proves that it really moved back and did not just lose speed.
    double closest = car.x;
    while (car.blockedFlag && frames++ < 120) {
        rig.runFrames(1);
        closest = std::min(closest, car.x);
    }
    EXPECT_FALSE(car.blockedFlag) << "backing off ends the overlap";
    EXPECT_LT(car.carSpeed, 0) << "the car backs off";
    EXPECT_GT(car.x, closest);

    // 500 ms after the contact the shake and the debris are over (the car has not come back).
    rig.runFrames(contactFrame + 15 - rig.app().clock().frame());
    ASSERT_FALSE(car.blockedFlag);
    EXPECT_FALSE(scene.contactState().shakeRunning) << "the shake is over";
    // The shake must put its group back exactly to zero, or the world would stay shifted or tilted
    // for the rest of the race.
    EXPECT_EQ(scene.world().shakeGroup->x, 0);
    EXPECT_EQ(scene.world().shakeGroup->rotation, 0);
    for (const auto& piece : scene.world().debris) EXPECT_EQ(piece->alpha, 0);
}

// --- The track: surface, walls and bridges from the track data ---

TEST(RaceTrack, TheOnTrackCountIsOneAtGoOnEveryTrackAndGridSlot) {
    // Every pair of track and grid slot gets its own launch. A count wrong at GO would make the
    // car slow down as if on the grass, or keep its speed when off the track.
    for (int track = 1; track <= kTrackCount; ++track) {
        for (int slot = 1; slot <= kCarCount; ++slot) {
            SCOPED_TRACE("track " + std::to_string(track) + ", slot " + std::to_string(slot));
            RaceRig rig;
            rig.scores().store("CurrentTrack", track);
            // Race day is needed for MyPosition to take effect, and ghost mode then lets the car
            // pass through the opponents, so that none in front stops it during the 30 frames.
            rig.scores().store("Session", kRaceDay);
            rig.scores().store("GhostMode", true);
            rig.scores().store("MyPosition", slot);
            RaceScene& scene = rig.openRace();
            rig.runToGo();
            EXPECT_EQ(scene.car().onTrackCount, 1);
            EXPECT_EQ(scene.car().pitLaneCount, 0);
            // The overlap check below dereferences this body, so its absence has to end the test
            // here.
            ASSERT_TRUE(scene.world().trackBody);
            ASSERT_TRUE(
                rig.app().physics().overlapping(*scene.world().carBody, *scene.world().trackBody))
                << "the front strip stands on the surface";
            // The piece under the grid is a real one: driving on, the car stays on the track.
            for (int frame = 0; frame < 30; ++frame) {
                rig.runFrames(1);
                // At least 1 and not exactly 1, because the count may rise where the car stands on
                // two neighbouring pieces at once.
                ASSERT_GE(scene.car().onTrackCount, 1) << "frame " << frame << " after GO";
            }
        }
    }
}

TEST(RaceTrack, OffTheSurfaceTheCarSlowsToHalfItsTopSpeedShakesAndLeavesDirt) {
    for (int track : {1, 3}) {
        SCOPED_TRACE("track " + std::to_string(track));
        RaceRig rig;
        rig.scores().store("CurrentTrack", track);
        RaceScene& scene = rig.openRace();
        rig.runToGo();
        rig.runFrames(40);
        CarState& car = scene.car();
        // The slowing is visible only above half the top speed. After 41 updates the car does
        // about 8.2, against a half of 6.2 for kart 1.
        ASSERT_GT(car.carSpeed, car.topSpeed / 2);
        // Out on the grass border, beyond every piece of the track.
        rig.placeCar(-150, 1000, 0);
        // The update of the next frame still finds the car on the track; its physics step
        // reports the surface left behind.
        rig.runFrames(1);
        ASSERT_LE(car.onTrackCount, 0);
        const int vibrations = rig.app().device().vibrationCount();
        // Read after the frame that still counted as on the track, so the next update is the first
        // to brake, by 0.5.
        const double speed = car.carSpeed;
        rig.runFrames(1);
        EXPECT_DOUBLE_EQ(car.carSpeed, speed - 0.5);
        rig.runFrames(20);
        // Above half the top speed an update takes off 0.5, otherwise it adds 0.2, so the speed
        // swings about the limit. For kart 1 the half is 6.2: it can rise to at most 6.4 and fall
        // to just above 5.7. The 1e-9 covers rounding.
        EXPECT_LE(car.carSpeed, car.topSpeed / 2 + 0.2 + 1e-9);
        EXPECT_GT(car.carSpeed, car.topSpeed / 2 - 0.5);
        EXPECT_GE(rig.app().device().vibrationCount(), vibrations + 20);
        const auto& dirt = scene.world().dirtPool;
        EXPECT_EQ(dirt[0]->path, assets::dirtImage(track));
        int marks = 0;
        // Counts the marks still visible at negative x, where the car was put; it faces straight
        // up, so its x stays there. Marks that have faded out are left aside.
        for (const auto& mark : dirt) marks += mark->alpha > 0 && mark->x < 0 ? 1 : 0;
        EXPECT_GE(marks, 5) << "dirt fades over 500 ms, one mark a frame";
    }
}

// Drives the car from `from` towards `to` (world points) until a wall holds it, then checks
// the stop, the back-off and the release.
void expectStopsAndBacksOff(RaceRig& rig, Point from, Point to) {
    // placeCar keeps the speed, so the car starts from what it had and gathers more on the way.
    // The ASSERT below ends just this helper, not the test that called it.
    CarState& car = rig.scene().car();
    // Heading 0 points up the screen, towards smaller y, and grows clockwise, hence the swapped
    // arguments and the minus sign. A target straight to the left gives -90, the same direction as
    // the 270 of the grid.
    const double heading = std::atan2(to.x - from.x, -(to.y - from.y)) * 180 / 3.14159265358979;
    rig.placeCar(from.x, from.y, heading);
    // Shared by both loops, as a limit of 90 frames to reach the wall and 150 in total for the
    // release.
    int frames = 0;
    while (!car.blockedFlag && frames++ < 90) rig.runFrames(1);
    ASSERT_TRUE(car.blockedFlag) << "no wall between the two points";
    // Read in the frame of the contact. The physics step comes after the update, so the speed set
    // by the wall is still untouched here, and the next update turns it into -2.
    EXPECT_EQ(car.carSpeed, 1) << "a wall sets the speed to 1";
    EXPECT_EQ(car.contactReleaseSpeed, 0);
    rig.runFrames(1);
    EXPECT_EQ(car.carSpeed, -2) << "then the car backs off";
    while (car.blockedFlag && frames++ < 150) rig.runFrames(1);
    EXPECT_FALSE(car.blockedFlag) << "backing off releases the block";
    rig.runFrames(1);
    // The speed stays at -2 for as long as the block lasts, however many frames that takes. The
    // first update after the release adds the usual 0.2, which gives -1.8.
    EXPECT_DOUBLE_EQ(car.carSpeed, -1.8) << "and the car gathers speed again";
}

// Averages the corner points of a flat x, y, x, y list; {0,0, 10,0, 10,10, 0,10} gives (5, 5). The
// list must hold at least one point, since the sum is divided by their number.
Point centreOf(const std::vector<double>& shape) {
    Point sum;
    for (std::size_t i = 0; i + 1 < shape.size(); i += 2) {
        sum.x += shape[i];
        sum.y += shape[i + 1];
    }
    const double n = static_cast<double>(shape.size() / 2);
    return {sum.x / n, sum.y / n};
}

TEST(RaceTrack, TheCarStopsAndBacksOffAtTheWallsOfEveryTrack) {
    for (int track = 1; track <= kTrackCount; ++track) {
        SCOPED_TRACE("track " + std::to_string(track));
        const auto walls = tracks::wallModule(track).physicsDatahit(1).get(tracks::kWallOutline);
        const auto surface =
            tracks::surfaceModule(track).physicsData(1).get(tracks::kSurfaceOutline);
        // The wall is picked by index from the middle of the list, which needs at least one entry,
        // and the search below needs surface pieces to choose from.
        ASSERT_FALSE(walls.empty());
        ASSERT_FALSE(surface.empty());
        // From the middle of the surface piece nearest to a wall piece (but some way off it),
        // straight at that wall, as a car that runs wide.
        const Point wall = centreOf(walls[walls.size() / 2].shape);
        Point from;
        double best = 1e9;
        for (const auto& piece : surface) {
            const Point p = centreOf(piece.shape);
            const double d = std::hypot(p.x - wall.x, p.y - wall.y);
            // Passes over pieces closer than 50, so the car starts clear of the wall and drives
            // into it, and keeps the nearest of the rest, which makes other walls in between less
            // likely.
            if (d >= 50 && d < best) {
                best = d;
                from = p;
            }
        }
        RaceRig rig;
        rig.scores().store("CurrentTrack", track);
        rig.openRace();
        rig.runToGo();
        // The outlines are given relative to their own centre, the car in world coordinates;
        // adding kOutlineCentre takes a point from the one to the other.
        const auto world = [](Point outline) {
            return Point{outline.x + tracks::kOutlineCentre.x,
                         outline.y + tracks::kOutlineCentre.y};
        };
        expectStopsAndBacksOff(rig, world(from), world(wall));
    }
}

TEST(RaceTrack, TheCarStopsAndBacksOffAtBothEndsOfEveryBridge) {
    const auto ends = tracks::bridgeModule().physicsDataBridge(1).get(tracks::kBridgeOutline);
    // Fixes the number of end walls, so that a missing one cannot go unnoticed as a shorter loop.
    ASSERT_EQ(ends.size(), 2u);
    // The tracks tried for bridges. Each bridge and each of its two ends gets a fresh race, as the
    // car is left backing away after a check.
    for (int track : {2, 3, 6, 8, 10}) {
        for (std::size_t bridge = 0; bridge < tracks::bridges(track).size(); ++bridge) {
            for (const auto& end : ends) {
                SCOPED_TRACE("track " + std::to_string(track) + ", bridge " +
                             std::to_string(bridge + 1));
                RaceRig rig;
                rig.scores().store("CurrentTrack", track);
                RaceScene& scene = rig.openRace();
                rig.runToGo();
                const auto& image = *scene.world().bridges[bridge];
                // From the middle of the bridge along its long side to this end's wall.
                const Point local = centreOf(end.shape);
                // Turns a point of the bridge's own coordinates into a world point through the
                // image's transform, so the bridge's position and rotation are taken into account
                // and the car can be aimed along it.
                auto toWorld = [&](double lx, double ly) {
                    auto p = image.localTransform().apply(lx, ly);
                    return Point{p[0], p[1]};
                };
                // Starts 20 units beyond the middle, on the side away from the wall. For a wall at
                // local y 60 the car starts at -20 and has 80 units to run; for one at -60 it
                // starts at 20 and drives the other way.
                expectStopsAndBacksOff(rig, toWorld(local.x, local.y > 0 ? -20 : 20),
                                       toWorld(local.x, local.y));
            }
        }
    }
}

// --- The way out ---

class CountingScene : public engine::Scene {
  public:
    explicit CountingScene(int& builds) : builds_(builds) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext&) override {
        ++builds_;
        return std::make_shared<engine::Group>();
    }

  private:
    // A reference to the test's own counter, which has to outlive the scene, so the count can be
    // read after the scene is gone.
    int& builds_;
};

TEST(RaceWayOut, LeavingCleansUpOnceAndASecondWayOutDoesNothing) {
    RaceRig rig;
    rig.scores().store("IsRaining", true);
    rig.scores().store("ShowAds", false);
    int builds = 0;
    rig.app().scenes().registerScene("raceover",
                                     [&builds] { return std::make_unique<CountingScene>(builds); });
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.runFrames(10);
    // These three hold before the way out, so that finding them ended afterwards shows the work of
    // leave and not a race that never had them.
    ASSERT_TRUE(scene.sounds().enginePlaying());
    ASSERT_TRUE(rig.app().audio().isPlaying(kRainChannel));
    ASSERT_TRUE(rig.game().globals.backFunc);

    scene.leave("raceover", true);
    // A second call in the same frame, before the scene is taken down. It must neither build the
    // next scene again nor repeat the cleanup.
    scene.leave("raceover", true);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(rig.app().scenes().currentName(), "raceover");
    EXPECT_FALSE(rig.game().globals.backFunc);
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
        EXPECT_FALSE(rig.app().audio().isPlaying(channel)) << "channel " << channel;
    // The left scene can still be asked here because no frame has run since leave. Frames run
    // before these checks could destroy it.
    EXPECT_TRUE(scene.rain().stopped());
    EXPECT_FALSE(scene.controls().attached());
    EXPECT_FALSE(scene.raceLoopAttached());
}

TEST(RaceWayOut, LeavingBeforeGoCancelsTheStartAndNothingOfTheRaceRunsAfterwards) {
    RaceRig rig;
    int builds = 0;
    rig.app().scenes().registerScene("raceover",
                                     [&builds] { return std::make_unique<CountingScene>(builds); });
    // The scene is gone once left; its trace is what can still tell whether an update ran.
    const auto path = rig.documents() / "trace.txt";
    rig.options.trace = std::make_shared<RaceTrace>(path.string());
    RaceScene& scene = rig.openRace();
    // Gives up the rig's share of the trace, so that the rig does not keep it alive after the
    // scene it was made for.
    rig.options.trace.reset();
    // Frame 212 after the build: the first light is on, while the other four and GO are still to
    // come and have to be cancelled.
    rig.runToFrameAfterBuild(kFirstLightFrames + 5);
    scene.leave("raceover", false);
    // Copied before any further frame, because the scene does not survive them.
    const long runs = scene.updateRuns();
    // Runs to frame 539 after the build, well past GO at 327, so a start timer that was not
    // cancelled would have fired and written a trace line.
    rig.runFrames(kGoFrames);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(runs, 0);
    std::ifstream in(path);
    std::string line;
    EXPECT_FALSE(std::getline(in, line)) << "an update ran after the race was left: " << line;
}

// --- The trace and the test entry ---

TEST(RaceTrace, WritesOneLinePerUpdateFromGo) {
    RaceRig rig;
    const auto path = rig.documents() / "trace.txt";
    rig.options.trace = std::make_shared<RaceTrace>(path.string());
    rig.openRace();
    rig.runToGo();
    rig.runFrames(2);
    rig.options.trace.reset();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The update in the GO frame and the two after it.
    ASSERT_EQ(lines.size(), 3u);
    const std::string go = std::to_string(rig.builtFrame() + kGoFrames);
    // Begins with the clock's frame and the number of the update. The car has moved 0.2 to the
    // left of 1390, and the speed is written with enough digits to give back the exact double,
    // hence 0.20000000000000001.
    EXPECT_EQ(lines[0], go + ",1,1389.8,1395,270,270,0.20000000000000001,0,1");
    // Speeds of 0.2, 0.4 and 0.6 add up to 1.2, so x is 1388.8. Adding 0.2 three times in floating
    // point gives the last digit of the speed.
    EXPECT_THAT(lines[2], HasSubstr(",3,1388.8,1395,270,270,0.60000000000000009,0,1"));
}

TEST(RaceEntry, TakesTheRaceOptionsAndLeavesTheRestToTheEngine) {
    // Mixes both spellings, a value after a space and one after an equals sign, and puts engine
    // options between the race's own. What is left must keep its order, including the 10 that
    // belongs to --frames.
    std::vector<std::string> args{"--headless", "--race",    "4",       "--session=2", "--frames",
                                  "10",         "--kart=13", "--trace", "t.txt"};
    RaceEntryOptions options = takeRaceOptions(args);
    EXPECT_TRUE(options.ok()) << options.error;
    EXPECT_EQ(options.track, 4);
    EXPECT_EQ(options.session, 2);
    EXPECT_EQ(options.kart, 13);
    EXPECT_EQ(options.tracePath, "t.txt");
    EXPECT_THAT(args, ElementsAre("--headless", "--frames", "10"));

    // In turn: a track past the last one, a track that is no number, a missing value, a session
    // out of range, and a kart without --race. The loop copies each list because takeRaceOptions
    // changes the one it is given.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--race", "11"},
                                         {"--race", "x"},
                                         {"--race"},
                                         {"--race", "1", "--session", "5"},
                                         {"--kart", "3"}}) {
        EXPECT_FALSE(takeRaceOptions(bad).ok()) << bad[0];
    }
}

TEST(RaceEntry, OpensTheRaceOnTheGivenTrackAndSession) {
    RaceRig rig;
    RaceEntryOptions options;
    options.track = 6;
    options.session = kQualifying;
    // The rig registers just the race scene itself, so the loading scene that the entry goes
    // through has to be registered before the entry is opened.
    registerRaceLoaders(rig.game());
    openRaceEntry(rig.game(), options);
    EXPECT_EQ(rig.app().scenes().currentName(), kLoadRaceScene);  // through its loading screen
    // 12 seconds of virtual time for the loading screen to finish and hand over to the race.
    rig.runFrames(360);
    EXPECT_EQ(rig.app().scenes().currentName(), kWeekendRaceScene);
    // The rig knows this scene because the loader builds it through the factory the rig
    // registered; no openRace() was called. The track and session must therefore have come through
    // the store.
    EXPECT_EQ(rig.scene().config().track, 6);
    EXPECT_EQ(rig.scene().config().sessionLabel, "Qualifying");
    EXPECT_EQ(rig.scores().unsavedCount(), 0u);
}

}  // namespace
}  // namespace race::test
