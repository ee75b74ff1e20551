// Tyre wear and the pit stop: the wear rule driven frame by frame through the real driving model
// (thresholds per track, grip, the flat-tyre pulse), then the pit stop in a race built for real
// on the virtual clock, the sprays at the pit sensor and the clean-up.
#include "race/tyres.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/random.h"
#include "race/car_model.h"
#include "race/race_scene.h"
#include "tests/race/race_rig.h"

namespace race::test {
namespace {

// A bare driving model whose steering frames run the wear rule, noting the steering frame in
// which each wear event came.
struct WornCar {
    explicit WornCar(int track, bool raining = false)
        : tyres(trackWearFactor(track), raining), model(kartTuning(1, false), 1000, 1000) {
        model.hooks().tyreWear = [this](CarState& car) {
            ++steeringFrames;
            const WearEvents events = tyres.wearStep(car);
            if (events.pitCall) pitCallFrames.push_back(steeringFrames);
            if (events.startBlink) blinkFrames.push_back(steeringFrames);
            if (events.barChanged) lastBarFrame = steeringFrames;
            if (events.blowOut) blowOutFrames.push_back(steeringFrames);
        };
    }
    TyreWear tyres;
    CarModel model;
    int steeringFrames = 0;
    std::vector<int> pitCallFrames, blinkFrames, blowOutFrames;
    int lastBarFrame = 0;
};

struct Thresholds {
    int track;
    int pitCall, blink, lastBar, blowOut;  // steering frames
};

TEST(TyreWear, ThresholdsComeInTheirSteeringFrameAndOnlySteeringWears) {
    // Track 8 wears 0.0005 a frame: the sum in binary falls just short of 0.55, 0.7, 0.8 and 0.9
    // in frames 1100, 1400, 1600 and 1800, so each threshold passes a frame later.
    const Thresholds table[] = {
        {1, 408, 519, 593, 668},
        {5, 786, 1000, 1143, 1287},
        {8, 1101, 1401, 1601, 1802},
    };
    for (const Thresholds& row : table) {
        SCOPED_TRACE("track " + std::to_string(row.track));
        WornCar car(row.track);
        const double topSpeed = car.model.state().topSpeed;
        // Driving straight between the steering frames, however long, wears nothing.
        while (car.steeringFrames < row.blowOut + 20) {
            car.model.step(car.steeringFrames % 2 ? -1 : +1);
            for (int straight = 0; straight < 3; ++straight) car.model.step(0);
        }
        EXPECT_EQ(car.pitCallFrames, std::vector<int>{row.pitCall});
        EXPECT_EQ(car.blinkFrames, std::vector<int>{row.blink});
        EXPECT_EQ(car.lastBarFrame, row.lastBar);
        EXPECT_LE(car.tyres.bar().height, 2);
        EXPECT_DOUBLE_EQ(car.tyres.bar().y + car.tyres.bar().height / 2, 33) << "bottom stays";
        EXPECT_EQ(car.blowOutFrames, std::vector<int>{row.blowOut});
        EXPECT_TRUE(car.model.state().tyreBlown);
        EXPECT_DOUBLE_EQ(car.model.state().topSpeed, topSpeed / 3);
        EXPECT_GT(car.tyres.state().wear, 0.9);
        EXPECT_LT(car.tyres.state().wear, 0.9 + 0.001 * trackWearFactor(row.track) / 2 + 1e-12);
    }
    EXPECT_EQ(trackWearFactor(0), 1);
    EXPECT_EQ(trackWearFactor(11), 1);
}

struct GripCase {
    bool raining;
    int steeringFrames;  // on track 8: 0.0005 wear each
    double slide, grip;  // of the last of them
};

TEST(TyreWear, GripOfASteeringFrameFollowsTheWearAndTheRain) {
    const GripCase table[] = {
        {false, 1, 0.58 + 0.00005, 0.42 - 0.00005},
        {true, 1, 0.65, 0.35},
        {true, 799, 0.65, 0.35},                        // wear just below 0.4
        {true, 900, 0.58 + 0.000125, 0.42 - 0.000125},  // from 0.4 the rain grip is gone
        {false, 900, 0.58 + 0.000125, 0.42 - 0.000125},
        {false, 1500, 0.58 + 0.00025, 0.42 - 0.00025},
        {true, 1500, 0.58 + 0.00025, 0.42 - 0.00025},
        {false, 1802, 0.5, 0.5},   // the blow-out
        {true, 1803, 0.58, 0.42},  // blown: the wear step does nothing more
    };
    for (const GripCase& row : table) {
        SCOPED_TRACE(std::string(row.raining ? "rain, " : "dry, ") +
                     std::to_string(row.steeringFrames) + " steering frames");
        WornCar car(8, row.raining);
        while (car.steeringFrames < row.steeringFrames) car.model.step(+1);
        EXPECT_DOUBLE_EQ(car.model.state().slideFraction, row.slide);
        EXPECT_DOUBLE_EQ(car.model.state().gripFraction, row.grip);
        car.model.step(0);
        EXPECT_EQ(car.model.state().slideFraction, 0.58) << "a released frame has the base grip";
        EXPECT_EQ(car.model.state().gripFraction, 0.42);
    }
}

TEST(TyreWear, ABlownTyreVibratesAfterFortyOnTrackFramesThenAtRandomIntervals) {
    WornCar car(1);
    engine::Random random;
    random.scriptDraws({20, 33, 25});
    std::vector<int> pulses;
    int onTrackFrames = 0;
    car.model.hooks().flatTyre = [&](CarState&, FrameEvents& events) {
        ++onTrackFrames;
        if (car.tyres.flatTyreStep(random)) {
            events.vibrate = true;
            pulses.push_back(onTrackFrames);
        }
    };
    while (!car.model.state().tyreBlown) car.model.step(+1);
    CarState& state = car.model.state();
    for (int frame = 0; frame < 30; ++frame) car.model.step(0);
    // Off the track the counter stands still.
    state.onTrackCount = 0;
    for (int frame = 0; frame < 10; ++frame) car.model.step(0);
    state.onTrackCount = 1;
    EXPECT_EQ(car.tyres.state().flatVibrationCounter, 30);
    // New tyres keep the counter and the interval.
    car.tyres.renew(state);
    state.tyreBlown = true;
    while (onTrackFrames < 40 + 20 + 33) car.model.step(0);
    EXPECT_EQ(pulses, (std::vector<int>{40, 60, 93}));
    EXPECT_EQ(car.tyres.state().flatVibrationIntervalFrames, 25);
}

// --- The pit stop in a race ---

constexpr engine::FrameNumber kPitStopFrames = 165;  // 5500 ms

// The first wear steps of a race, as if the player had steered that long.
void wearUntil(RaceScene& scene, bool (*done)(RaceScene&)) {
    for (int frame = 0; frame < 3000 && !done(scene); ++frame) scene.tyres().wearStep(scene.car());
}
bool blinking(RaceScene& scene) {
    return scene.tyres().state().gaugeBlinking;
}
bool blown(RaceScene& scene) {
    return scene.car().tyreBlown;
}

// Puts the car on the pit lane of track 1 where its next move takes the front strip (16 units
// ahead of the centre) onto the middle of the 10 units wide pit sensor at x 880.
void driveIntoPitSensor(RaceRig& rig) {
    rig.placeCar(880 + 16 + rig.scene().car().carSpeed, 1280, 270);
    for (int frame = 0; frame < 10 && rig.scene().car().drivingEnabled; ++frame) rig.runFrames(1);
    ASSERT_FALSE(rig.scene().car().drivingEnabled) << "the front strip reaches the pit sensor";
}

TEST(PitStop, HoldsTheCar5500MsWhileTheRaceRunsOnAndFitsNewTyres) {
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.runFrames(60);
    Tyres& tyres = scene.tyres();
    CarState& car = scene.car();
    engine::Audio& audio = rig.app().audio();
    const double topSpeed = car.topSpeed;

    wearUntil(scene, blinking);
    EXPECT_TRUE(audio.isPlaying(kVoiceChannel)) << "the pit call";
    rig.runFrames(15);
    EXPECT_EQ(tyres.gaugeBar()->alpha, 0) << "the blink's first tick hides the bar";
    audio.stop(kVoiceChannel);
    wearUntil(scene, blown);
    EXPECT_TRUE(audio.isPlaying(kVoiceChannel)) << "the blown tyre";
    EXPECT_DOUBLE_EQ(car.topSpeed, topSpeed / 3);
    EXPECT_EQ(tyres.banner()->alpha, 0);

    driveIntoPitSensor(rig);
    const engine::FrameNumber start = rig.app().clock().frame();
    const int raceFramesAtStart = scene.lapBook().raceFrames();
    const int lapFramesAtStart = scene.lapBook().lapFrames();
    EXPECT_TRUE(tyres.pitStopRunning());
    EXPECT_TRUE(audio.isPlaying(kPitStopChannel));
    const double x = car.x, y = car.y;

    struct BannerAt {
        engine::FrameNumber frame;  // after the start
        double alpha;
    };
    // Toggled every 250 ms with a 200 ms fade: shown ten times, hidden from 5.2 s on.
    const BannerAt banner[] = {{14, 1}, {22, 0}, {29, 1}, {149, 1}, {156, 0}, {164, 0}};
    std::size_t next = 0;
    for (engine::FrameNumber frame = 1; frame < kPitStopFrames; ++frame) {
        rig.runFrames(1);
        ASSERT_FALSE(car.drivingEnabled) << "frame " << frame << " of the stop";
        ASSERT_EQ(car.carSpeed, 0);
        if (next < std::size(banner) && banner[next].frame == frame) {
            EXPECT_DOUBLE_EQ(tyres.banner()->alpha, banner[next].alpha) << "frame " << frame;
            ++next;
        }
    }
    EXPECT_EQ(car.x, x);
    EXPECT_EQ(car.y, y);
    EXPECT_EQ(scene.lapBook().raceFrames(), raceFramesAtStart + kPitStopFrames - 1)
        << "the clocks run on";
    EXPECT_EQ(scene.lapBook().lapFrames(), lapFramesAtStart + kPitStopFrames - 1);
    EXPECT_TRUE(car.tyreBlown);

    rig.runFrames(1);
    EXPECT_EQ(rig.app().clock().frame() - start, kPitStopFrames);
    EXPECT_TRUE(car.drivingEnabled);
    EXPECT_FALSE(tyres.pitStopRunning());
    EXPECT_GT(car.carSpeed, 0) << "the car drives off in the frame of the end";
    EXPECT_FALSE(car.tyreBlown);
    EXPECT_EQ(car.topSpeed, topSpeed);
    EXPECT_EQ(tyres.state().wear, 0);
    EXPECT_FALSE(tyres.state().pitCallGiven);
    EXPECT_FALSE(tyres.state().gaugeBlinking);
    EXPECT_EQ(tyres.gaugeBar()->height, 26);
    EXPECT_EQ(tyres.gaugeBar()->y, 20);
    EXPECT_EQ(tyres.gaugeBar()->alpha, 1);
    EXPECT_FALSE(tyres.bannerShown());

    // A later worn gauge blinks again, hiding the bar first.
    rig.runFrames(40);
    wearUntil(scene, blinking);
    rig.runFrames(15);
    EXPECT_EQ(tyres.gaugeBar()->alpha, 0);
}

TEST(PitStop, WithFreshTyresAndSoundOffStillTakesItsTime) {
    RaceRig rig;
    rig.scores().store("SoundOn", false);
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.runFrames(30);
    driveIntoPitSensor(rig);
    EXPECT_FALSE(rig.app().audio().isPlaying(kPitStopChannel));
    rig.runFrames(kPitStopFrames - 1);
    EXPECT_FALSE(scene.car().drivingEnabled);
    rig.runFrames(1);
    EXPECT_TRUE(scene.car().drivingEnabled);
}

TEST(PitStop, TheCleanUpCancelsTheBlinksAndTheEnd) {
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    rig.runFrames(30);
    wearUntil(scene, blinking);
    driveIntoPitSensor(rig);
    rig.runFrames(20);  // the bar hidden, the banner fading in
    Tyres& tyres = scene.tyres();
    const double bar = tyres.gaugeBar()->alpha;
    const double banner = tyres.banner()->alpha;

    scene.cleanUp();
    EXPECT_FALSE(tyres.pitStopRunning());
    rig.runFrames(kPitStopFrames + 30);
    EXPECT_EQ(tyres.gaugeBar()->alpha, bar);
    EXPECT_EQ(tyres.banner()->alpha, banner);
    EXPECT_FALSE(scene.car().drivingEnabled) << "the end never comes";
    EXPECT_GT(tyres.state().wear, 0.7);
}

// --- Sprays at the pit sensor ---

struct SprayCase {
    int session;
    int carNumber;
    bool finished;  // the player, or the opponent (alpha 0.4)
    bool showsAgain;
};

TEST(PitStop, LeavingThePitSensorGivesTheSprayBackOnlyToACarStillRacing) {
    const SprayCase table[] = {
        {kPractice, 1, false, true}, {kPractice, 1, true, false}, {kPractice, 3, false, false},
        {kRaceDay, 3, false, true},  {kRaceDay, 3, true, false},  {kRaceDay, 1, false, true},
    };
    for (const SprayCase& row : table) {
        SCOPED_TRACE("session " + std::to_string(row.session) + ", car " +
                     std::to_string(row.carNumber) + (row.finished ? ", finished" : ""));
        RaceRig rig;
        rig.scores().store("IsRaining", true);
        rig.scores().store("Session", row.session);
        RaceScene& scene = rig.openRace();
        rig.runToGo();
        const int spray = row.carNumber == 1 ? kPlayerSpray : row.carNumber - 1;

        ContactBody car;
        car.handle = 1;
        car.fixture = 0;
        if (row.carNumber == 1) {
            car.name = body::kCar;
        } else {
            car.name = body::kOtherCar;
            car.id = row.carNumber;
        }
        ContactBody sensor;
        sensor.name = body::kPitSensor;
        sensor.handle = 2;
        sensor.fixture = 0;
        scene.contacts().handle({engine::ContactPhase::Began, car, sensor}, scene.car(),
                                scene.contactState());
        EXPECT_FALSE(scene.rain().show(spray));
        if (row.finished && row.carNumber == 1) scene.car().finishedFlag = true;
        if (row.finished && row.carNumber != 1)
            scene.world().opponents[static_cast<std::size_t>(row.carNumber - 2)].sprite->alpha =
                0.4;
        scene.contacts().handle({engine::ContactPhase::Ended, sensor, car}, scene.car(),
                                scene.contactState());
        EXPECT_EQ(scene.rain().show(spray), row.showsAgain);
    }
}

}  // namespace
}  // namespace race::test
