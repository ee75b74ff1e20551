/*
 * Drives a CarModel frame by frame and compares its CarState, the FrameEvents that step returns
 * and the calls its hooks receive with worked-out numbers. Most model tests build kart 1, write
 * the starting situation straight into model.state(), call step with -1, 0 or +1 for left,
 * straight or right, and read the same state back, so a write counts from the next step on. The
 * tuning table, the engine pitch formula and the pool cursor are also tested on their own. The
 * last test replays a fixed 1800-frame drive and compares exact doubles, so it also reacts to
 * changes in rounding that the tolerant tests let through.
 */
#include "race/car_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "race/kart_tuning.h"

namespace race::test {
namespace {

// Slack for values reached by repeated adding, such as 62 gains of 0.2. Where the model assigns a
// value outright, the tests compare with EXPECT_EQ instead, so a switch from assigning to adding
// would show.
constexpr double kEps = 1e-9;

// Kart 1 on the grid of slot 1.
CarModel kart1(CarModelHooks hooks = {}) {
    // Many expected numbers below rest on this tuning: a top speed of 12.2, 10.5 degrees of
    // steering per frame and no pitch offset. The hooks go in at construction, so a test has to
    // fill them before it calls this.
    return CarModel(kartTuning(1), 1390, 1395, hooks);
}

TEST(KartTuningTest, TeamsAddTheirFactorsToTheBases) {
    struct Row {
        int team;
        double topSpeed, steerRate;
    };
    // Both columns are needed to tell the teams apart: 9 and 10 share a top speed of 13.0 but
    // steer at 11.14 and 11.3, and 3 and 4 share 10.58 degrees but differ in speed.
    const Row rows[] = {{1, 12.2, 10.5},   {2, 12.12, 10.66},  {3, 12.36, 10.58},
                        {4, 12.52, 10.58}, {5, 12.44, 10.9},   {6, 12.68, 10.82},
                        {7, 12.76, 10.98}, {8, 12.84, 11.22},  {9, 13.0, 11.14},
                        {10, 13.0, 11.3},  {11, 13.16, 11.22}, {12, 13.08, 11.46},
                        {13, 13.16, 11.46}};
    for (const Row& row : rows) {
        const KartTuning tuning = kartTuning(row.team);
        EXPECT_NEAR(tuning.topSpeedPerFrame, row.topSpeed, kEps) << "team " << row.team;
        EXPECT_NEAR(tuning.steerRateDegPerFrame, row.steerRate, kEps) << "team " << row.team;
        EXPECT_EQ(tuning.pitchOffset, 0);
    }
}

TEST(KartTuningTest, CarVariantUsesLowerBasesAndPitch) {
    // Against the kart row of team 10 the top speed falls from 13.0 to 11.0 and the steering from
    // 11.3 to 10.3, so the bases are 2 and 1 lower while the team's own additions stay the same.
    const KartTuning tuning = kartTuning(10, true);
    EXPECT_NEAR(tuning.topSpeedPerFrame, 11.0, kEps);
    EXPECT_NEAR(tuning.steerRateDegPerFrame, 10.3, kEps);
    EXPECT_EQ(tuning.pitchOffset, 0.7);
}

TEST(KartTuningTest, NumberOutsideTheTeamsKeepsTheBasesWithAConsoleLine) {
    // 0 and 14 lie directly outside the teams 1 to 13, which pins both edges of the range check;
    // -3 covers a negative number.
    for (int team : {0, 14, -3}) {
        // Made before the lookup so that it is in place when the line is written, and made anew
        // for each number so that a line from an earlier pass can't satisfy the check.
        engine::ConsoleCapture capture;
        const KartTuning tuning = kartTuning(team);
        EXPECT_EQ(tuning.topSpeedPerFrame, kBaseTopSpeed);
        EXPECT_EQ(tuning.steerRateDegPerFrame, kBaseSteerRate);
        EXPECT_TRUE(capture.contains("kart number " + std::to_string(team))) << team;
    }
}

TEST(CarModelTest, AcceleratesFromTheGridAndCruisesAboveTheTopSpeed) {
    CarModel model = kart1();
    // From standstill each frame adds 0.2, so 61 frames add up to about 12.2. That isn't above the
    // top speed, so the throttle adds one more step.
    for (int frame = 1; frame <= 61; ++frame) model.step(0);
    EXPECT_LE(model.state().carSpeed, model.state().topSpeed);
    model.step(0);  // the 62nd frame goes past 12.2
    EXPECT_NEAR(model.state().carSpeed, 12.4, kEps);
    // Once past the top speed the throttle adds nothing and nothing is taken off on a straight, so
    // the overshoot of 0.2 stays as the cruising speed.
    for (int frame = 0; frame < 30; ++frame) model.step(0);
    EXPECT_NEAR(model.state().carSpeed, 12.4, kEps);
    // Straight ahead at 270: towards -x only.
    EXPECT_LT(model.state().x, 1390 - 12.4 * 30);
    // The slack is wider than kEps because the cosine of 270 degrees isn't exactly 0 in doubles,
    // and its small remainder is added to y over 92 frames.
    EXPECT_NEAR(model.state().y, 1395, 1e-6);
}

// What a run of steering-right frames from a drift of 0 gives, frame by frame (1-based).
struct DriftRun {
    // Frames count from 1, so 0 in a first or last field means that the event didn't happen. The
    // totals show gaps: they match the span from first to last only if no frame in between was
    // left out.
    int firstMark = 0, lastMark = 0, firstSound = 0, lastSound = 0, marks = 0, sounds = 0;
    int holdFrom = 0;  // first frame in which the drift only holds
    double heldDrift = 0;
};

DriftRun steerRight(bool raining, int frames) {
    CarModelHooks hooks;
    if (raining) {
        // Fresh tyres in the rain: the tyre step's grip.
        hooks.tyreWear = [](CarState& car) {
            car.slideFraction = 0.65;
            car.gripFraction = 0.35;
        };
    }
    CarModel model = kart1(hooks);
    // Starts at cruising speed, because steering turns nothing at speed 0 or below.
    model.state().carSpeed = 12.4;
    DriftRun run;
    double lastDrift = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        const FrameEvents events = model.step(+1);
        // The drift is how far the drawn car points away from the direction in which it moves.
        // Both headings start at 270, so it begins at 0 and turns positive when steering right.
        const double drift = model.state().drawnHeading - model.state().travelHeading;
        if (events.skidMark.placed) {
            if (!run.firstMark) run.firstMark = frame;
            run.lastMark = frame;
            ++run.marks;
            EXPECT_TRUE(events.smoke.placed) << frame;
        }
        if (events.skidSound) {
            if (!run.firstSound) run.firstSound = frame;
            run.lastSound = frame;
            ++run.sounds;
        }
        // The hold is found by two frames ending with the same drift. Frame 1 is left out because
        // lastDrift then still has its starting 0, which no frame produced. The first match is
        // kept and later frames don't overwrite it.
        if (!run.holdFrom && frame > 1 && std::abs(drift - lastDrift) < kEps) {
            run.holdFrom = frame;
            run.heldDrift = drift;
        }
        lastDrift = drift;
    }
    return run;
}

TEST(CarModelTest, DriftBuildsMarksSoundAndHoldsDryAndWet) {
    struct Row {
        bool raining;
        int firstMark, firstSound, lastSound, holdFrom;
        double heldDrift;
    };
    // Dry, the drift reaches 105.84 in 63 frames, 1.68 a frame, and holds from frame 64. Wet, 33
    // frames of 3.15 give 103.95 and frame 34 holds. Marks begin at a similar angle in both: 13 *
    // 1.68 = 21.84 dry and 7 * 3.15 = 22.05 wet. The sound ends sooner than the marks, at about 45
    // degrees.
    const Row rows[] = {{false, 13, 13, 27, 64, 105.84}, {true, 7, 7, 14, 34, 103.95}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raining ? "wet" : "dry");
        const DriftRun run = steerRight(row.raining, 100);
        EXPECT_EQ(run.firstMark, row.firstMark);
        EXPECT_EQ(run.lastMark, row.holdFrom - 1);  // no marks once the drift holds
        // Together with the first and last mark this proves an unbroken run: dry, frames 13 to 63
        // must give 64 - 13 = 51 marks.
        EXPECT_EQ(run.marks, row.holdFrom - row.firstMark);
        EXPECT_EQ(run.firstSound, row.firstSound);
        EXPECT_EQ(run.lastSound, row.lastSound);
        EXPECT_EQ(run.sounds, row.lastSound - row.firstSound + 1);
        EXPECT_EQ(run.holdFrom, row.holdFrom);
        EXPECT_NEAR(run.heldDrift, row.heldDrift, 1e-6);
    }
}

TEST(CarModelTest, ReleaseAfterA30DegreeDriftConvergesTwiceThenSnaps) {
    // The left drift is the mirror image. Multiplying the gaps by side makes them positive in both
    // rounds, so one set of numbers serves for both.
    for (int side : {+1, -1}) {
        SCOPED_TRACE(side > 0 ? "right drift" : "left drift");
        CarModel model = kart1();
        CarState& car = model.state();
        car.carSpeed = 12.4;
        // Writes the drift into the drawn heading alone; the travel heading is still 270, so the
        // gap starts at 30 degrees.
        car.drawnHeading = 270 + side * 30;
        std::vector<double> gaps;
        for (int frame = 0; frame < 3; ++frame) {
            const FrameEvents events = model.step(0);
            EXPECT_EQ(events.frame, CarFrame::Driving);
            gaps.push_back(side * (car.drawnHeading - car.travelHeading));
        }
        ASSERT_EQ(gaps.size(), 3u);
        // Without steering the gap closes by the steering rate of 10.5 a frame: 30, 19.5, 9. The 9
        // left is less than one more step, so the third frame sets the drawn heading equal to the
        // travel heading instead of crossing over it.
        EXPECT_NEAR(gaps[0], 19.5, kEps);
        EXPECT_NEAR(gaps[1], 9, kEps);
        EXPECT_EQ(gaps[2], 0);
        // The two headings meet in between: the travel heading swings 12.18 degrees towards the
        // drawn one, and the drawn one gives up the other 17.82 of the 30.
        EXPECT_NEAR(car.travelHeading, 270 + side * 12.18, kEps);
        EXPECT_EQ(car.drawnHeading, car.travelHeading);
    }
}

TEST(CarModelTest, SteeringAtSpeedZeroOrBelowTurnsNothingButWearsTheTyres) {
    for (double speed : {0.0, -2.0}) {
        SCOPED_TRACE(speed);
        int wearSteps = 0;
        CarModelHooks hooks;
        hooks.tyreWear = [&](CarState&) { ++wearSteps; };
        CarModel model = kart1(hooks);
        model.state().carSpeed = speed;
        // A block takes 3 off a speed above 0 but leaves 0 and negative speeds alone. Without it
        // the throttle would add 0.2, and the row that starts at 0 would be moving.
        model.state().blockedFlag = true;  // keeps the speed where it is
        // At 30 degrees a moving car would leave marks and make the skid sound, so their absence
        // below is due to the speed and not to a drift that is too small.
        model.state().drawnHeading = 300;  // a drift in the mark band
        const FrameEvents events = model.step(+1);
        EXPECT_EQ(model.state().travelHeading, 270);
        EXPECT_EQ(model.state().drawnHeading, 300);
        EXPECT_FALSE(events.skidMark.placed);
        EXPECT_FALSE(events.skidSound);
        // The picture follows the steering input even though neither heading has turned.
        EXPECT_EQ(events.frame, CarFrame::TurnRight);
        EXPECT_EQ(wearSteps, 1);

        // Released, the headings converge at any speed.
        model.step(0);
        EXPECT_LT(model.state().drawnHeading, 300);
    }
}

TEST(CarModelTest, SpeedAboveTheTopSpeed) {
    struct Row {
        const char* name;
        bool onTrack;
        int steer;
        double topSpeed, startSpeed;
        double low, high;  // where the speed ends after 100 frames
    };
    // The bounds leave room for one step, because rounding decides on which side of a limit the
    // last one lands. Steering takes 0.2 a frame: 15 reaches about 12.2 after 14 frames. On the
    // blown tyre 12 falls to about 6 and stays there, although the top speed is only about 4.07.
    // Off the track 0.5 goes each frame until the speed is at or under half the top speed, 6.1;
    // then the throttle may add 0.2 again.
    const Row rows[] = {
        {"straight on the track keeps it", true, 0, 12.2, 15, 15, 15},
        {"steering sheds it down to the top speed", true, +1, 12.2, 15, 12.0, 12.2},
        {"steering a blown tyre sheds it only down to 6", true, -1, 12.2 / 3, 12, 5.8, 6},
        {"off the track it falls to the cap", false, 0, 12.2, 15, 6.1 - 0.5, 6.1 + 0.2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CarModel model = kart1();
        CarState& car = model.state();
        car.topSpeed = row.topSpeed;
        car.carSpeed = row.startSpeed;
        car.onTrackCount = row.onTrack ? 1 : 0;
        double previous = car.carSpeed;
        // The first frame is taken alone to check the size of one loss; the loop further down adds
        // the other 99.
        model.step(row.steer);
        if (row.steer != 0) {
            EXPECT_NEAR(car.carSpeed, previous - 0.2, kEps);
        }
        if (!row.onTrack) {
            EXPECT_NEAR(car.carSpeed, previous - 0.5, kEps);
        }
        for (int frame = 1; frame < 100; ++frame) model.step(row.steer);
        EXPECT_GE(car.carSpeed, row.low - kEps);
        EXPECT_LE(car.carSpeed, row.high + kEps);
    }
}

TEST(CarModelTest, BlockedAtSpeedOneBacksOffUntilFreeThenGains) {
    CarModel model = kart1();
    CarState& car = model.state();
    car.carSpeed = 1;
    car.blockedFlag = true;
    FrameEvents events = model.step(0);
    // A block takes 3 off a speed above 0: 1 - 3 = -2. In the frames after that the speed is no
    // longer above 0, so it is held and the car keeps backing off at the same pace.
    EXPECT_EQ(car.carSpeed, -2);
    EXPECT_NEAR(events.dx, 2, kEps);  // heading 270: backing off is towards +x
    for (int frame = 0; frame < 5; ++frame) {
        events = model.step(0);
        EXPECT_EQ(car.carSpeed, -2);
    }
    car.blockedFlag = false;
    model.step(0);
    // There is no jump back to 0 on release; the throttle works its way up through the negative
    // speeds by 0.2 a frame.
    EXPECT_NEAR(car.carSpeed, -1.8, kEps);
    model.step(0);
    EXPECT_NEAR(car.carSpeed, -1.6, kEps);
}

TEST(CarModelTest, ContactReleaseSpeedWaitsForTheTrack) {
    CarModel model = kart1();
    CarState& car = model.state();
    car.carSpeed = 3;
    car.contactReleaseSpeed = 11.5;
    car.onTrackCount = 0;
    // Off the track the stored release speed waits and the ordinary throttle acts: 3 + 0.2. The
    // speed is below the off-track cap of 6.1, so nothing is taken off.
    model.step(0);
    EXPECT_NEAR(car.carSpeed, 3.2, kEps);
    EXPECT_EQ(car.contactReleaseSpeed, 11.5);
    car.blockedFlag = true;
    car.onTrackCount = 1;
    model.step(0);  // on the track but still held
    // The block comes before the release speed as well: 3.2 - 3 = 0.2, and the 11.5 is still kept
    // for later.
    EXPECT_NEAR(car.carSpeed, 0.2, kEps);
    car.blockedFlag = false;
    model.step(0);
    // On the track and free, the stored speed replaces the car's speed in one frame, with no gain
    // added on top. It is then cleared, so it is used once and 0 means that none is waiting.
    EXPECT_EQ(car.carSpeed, 11.5);
    EXPECT_EQ(car.contactReleaseSpeed, 0);
}

TEST(CarModelTest, OffTrackVibratesAndLeavesDirtExceptInThePitLane) {
    for (int pitLane : {0, 1}) {
        SCOPED_TRACE(pitLane ? "pit lane" : "grass");
        CarModel model = kart1();
        CarState& car = model.state();
        // The pit lane also counts as off the track here. pitLaneCount is what turns the vibration
        // and the dirt off, while the speed cap looks at the track count alone.
        car.onTrackCount = 0;
        car.pitLaneCount = pitLane;
        car.carSpeed = 8;
        const FrameEvents events = model.step(0);
        EXPECT_EQ(events.vibrate, !pitLane);
        EXPECT_EQ(events.dirt.placed, !pitLane);
        EXPECT_NEAR(car.carSpeed, 7.5, kEps);  // the half-top-speed cap holds in both
        if (!pitLane) {
            EXPECT_EQ(events.dirt.x, 1390);  // placed before this frame's motion
            EXPECT_EQ(events.dirt.heading, 270);
        }
    }
}

TEST(CarModelTest, EngineRevThroughTheGears) {
    CarModel model = kart1();
    CarState& car = model.state();
    car.topSpeed = 9;  // so the throttle leaves the speeds set here alone
    car.carSpeed = 10;
    FrameEvents events = model.step(0);
    // Up to speed 10 the rev follows the speed directly: 1.5 + 10 / 12 is about 2.33. The pitch is
    // half the rev, less the tuning's pitch offset, which is 0 for this kart.
    EXPECT_EQ(car.engineRev, 1.5 + 10.0 / 12);
    EXPECT_EQ(car.revPhase, RevPhase::Low);
    EXPECT_EQ(events.enginePitch, (1.5 + 10.0 / 12) / 2);

    car.carSpeed = 10.4;
    model.step(0);  // the first frame above 10
    // Crossing 10 works like a gear change: the rev drops to 1.5 and the phase turns High. From
    // then on the rev moves by 0.01 a frame and no longer depends on the exact speed.
    EXPECT_EQ(car.engineRev, 1.5);
    EXPECT_EQ(car.revPhase, RevPhase::High);
    model.step(0);
    EXPECT_NEAR(car.engineRev, 1.51, kEps);

    // Two steering frames bring the speed down to 10.2, which is still above 10, so the phase
    // stays High for both checks.
    car.carSpeed = 10.6;  // steering takes 0.2 off each frame
    model.step(+1);       // not above 1.7: jumps
    // While steering the rev works downwards. From 1.51, which isn't above 1.7, it jumps to 2.2
    // and then falls by 0.01 a frame.
    EXPECT_EQ(car.engineRev, 2.2);
    model.step(+1);
    EXPECT_NEAR(car.engineRev, 2.19, kEps);

    car.hitFromBehindFlag = true;  // a push holds the rev, the pitch is still sent
    events = model.step(0);
    EXPECT_NEAR(car.engineRev, 2.19, kEps);
    EXPECT_NEAR(events.enginePitch, 2.19 / 2, kEps);
}

TEST(CarModelTest, StraightRevClimbsTo23ThenDropsTo18) {
    CarModel model = kart1();
    CarState& car = model.state();
    car.carSpeed = 12.4;
    car.revPhase = RevPhase::High;
    // The limit is tested before the step is added, so 2.295 still grows to 2.305 and the drop to
    // 1.8 comes one frame later. The cruising speed of 12.4 keeps the car in the High phase
    // without changing by itself.
    car.engineRev = 2.295;
    model.step(0);
    EXPECT_NEAR(car.engineRev, 2.305, kEps);
    model.step(0);
    EXPECT_EQ(car.engineRev, 1.8);
}

TEST(CarModelTest, PitchKeepsItsFloor) {
    EXPECT_EQ(enginePitch(1, 0), 0.5);
    // Half of 1 less 0.7 would be -0.2, so the floor takes over. With a rev of 2.2 the result is
    // 1.1 - 0.7 = 0.4 and the floor plays no part.
    EXPECT_EQ(enginePitch(1, 0.7), kMinEnginePitch);  // car variant before GO
    EXPECT_NEAR(enginePitch(2.2, 0.7), 0.4, kEps);
    CarModel model(kartTuning(3, true), 0, 0);
    // Without the push the step would work out a new rev from the speed, and the pitch would no
    // longer be that of the starting rev.
    model.state().hitFromBehindFlag = true;  // holds the built rev of 1
    EXPECT_EQ(model.step(0).enginePitch, kMinEnginePitch);
}

TEST(CarModelTest, PoolsAreUsedInStrictRotation) {
    for (int size : {kSkidMarkPoolSize, kSmokePoolSize, kDirtPoolSize}) {
        PoolCursor pool(size);
        // A cursor hands out 0 to size - 1 and then starts again at 0. It doesn't ask whether an
        // element is still in use, so the oldest one is simply taken over.
        for (int use = 0; use < size; ++use) EXPECT_EQ(pool.next(), use);
        EXPECT_EQ(pool.next(), 0) << "use " << size + 1 << " of a pool of " << size;
        EXPECT_EQ(pool.next(), 1);
    }

    // Through the model: the 11th dirt mark takes the first element again.
    CarModel model = kart1();
    model.state().onTrackCount = 0;
    std::vector<int> indices;
    // Each frame off the track places one mark, so eleven frames give the indices 0 to 9 and then
    // 0.
    for (int frame = 0; frame < 11; ++frame) indices.push_back(model.step(0).dirt.index);
    EXPECT_EQ(indices.front(), 0);
    EXPECT_EQ(indices[9], 9);
    EXPECT_EQ(indices.back(), 0);
}

TEST(CarModelTest, HeadingsAreNeverWrapped) {
    CarModel model = kart1();
    CarState& car = model.state();
    car.carSpeed = 12.4;
    FrameEvents events;
    for (int frame = 0; frame < 200; ++frame) events = model.step(+1);
    EXPECT_GT(car.travelHeading, 720);
    // Brackets the dry hold of 105.84. If just one of the two headings were wrapped, the gap would
    // be off by a multiple of 360.
    EXPECT_GT(car.drawnHeading, car.travelHeading + 100);  // the held drift, unwrapped
    EXPECT_LT(car.drawnHeading, car.travelHeading + 107);
    // Heading 0 points to -y and 90 to +x, hence the sine for dx and the negated cosine for dy.
    // The expected values use the state after the step, so the motion must be computed with the
    // same frame's new heading and speed. The fmod shortens the angle for this check alone.
    const double radians = std::fmod(car.travelHeading, 360) * 3.14159265358979323846 / 180;
    EXPECT_NEAR(events.dx, std::sin(radians) * car.carSpeed, 1e-9);
    EXPECT_NEAR(events.dy, -std::cos(radians) * car.carSpeed, 1e-9);
}

TEST(CarModelTest, FinishCoastStopsOnceWithTheStraightFrame) {
    std::vector<bool> stops;
    int clockSteps = 0;
    CarModelHooks hooks;
    hooks.finishCoast = [&](bool stopped) { stops.push_back(stopped); };
    hooks.clockStep = [&] { ++clockSteps; };
    CarModel model = kart1(hooks);
    CarState& car = model.state();
    car.carSpeed = 0.7;
    car.finishedFlag = true;
    car.blockedFlag = true;  // ignored while coasting
    const double heading = car.travelHeading;
    FrameEvents events = model.step(+1);
    EXPECT_EQ(events.frame, CarFrame::Driving);
    // Coasting takes 0.3 a frame while the speed is above 0: 0.7, 0.4, 0.1, -0.2. The negative
    // value stands for one frame, and the next one sets it to 0 and reports the stop.
    EXPECT_NEAR(car.carSpeed, 0.4, kEps);
    model.step(+1);
    model.step(+1);  // 0.1 - 0.3
    EXPECT_NEAR(car.carSpeed, -0.2, kEps);
    model.step(+1);
    EXPECT_EQ(car.carSpeed, 0);
    // The hook is called in each coasting frame, and its argument turns true in the frame that
    // sets the speed to 0. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(stops, (std::vector<bool>{false, false, false, true}));
    // Steering was held throughout, so the unchanged heading shows that input is ignored after the
    // finish.
    EXPECT_EQ(car.travelHeading, heading);
    EXPECT_EQ(clockSteps, 0);
}

TEST(CarModelTest, PitStopHoldsTheCarAndLeavesHeadingsAndFrame) {
    int wearSteps = 0, clockSteps = 0;
    CarModelHooks hooks;
    hooks.tyreWear = [&](CarState&) { ++wearSteps; };
    hooks.clockStep = [&] { ++clockSteps; };
    CarModel model = kart1(hooks);
    CarState& car = model.state();
    car.carSpeed = 9;
    car.drawnHeading = 280;
    // Stops the car within one frame, from 9 to 0, instead of slowing it down. Steering input is
    // ignored, so the drift of 10 degrees is neither built up nor closed.
    car.drivingEnabled = false;
    const FrameEvents events = model.step(+1);
    EXPECT_EQ(car.carSpeed, 0);
    EXPECT_EQ(car.drawnHeading, 280);
    EXPECT_FALSE(events.frameChanged);
    EXPECT_EQ(events.dx, 0);
    EXPECT_EQ(wearSteps, 0);
    // The clock goes on during a stop, so the time standing still counts, whereas the tyres don't
    // wear.
    EXPECT_EQ(clockSteps, 1);
}

TEST(CarModelTest, HooksRunInTheUpdateOrder) {
    // The hooks append to one shared list, so it records their order across hooks and not just how
    // often each was called.
    std::vector<std::string> order;
    CarModelHooks hooks;
    hooks.clockStep = [&] { order.push_back("clock"); };
    hooks.finishCoast = [&](bool) { order.push_back("coast"); };
    hooks.tyreWear = [&](CarState&) { order.push_back("wear"); };
    hooks.flatTyre = [&](CarState&, FrameEvents&) { order.push_back("flat"); };
    hooks.steerCamera = [&](int d) { order.push_back("camera" + std::to_string(d)); };
    hooks.afterMotion = [&](const CarState&, const FrameEvents&) { order.push_back("sampler"); };
    hooks.opponentsReplay = [&] { order.push_back("opponents"); };
    CarModel model = kart1(hooks);
    // Set before the first step so that the flat-tyre hook takes its place in the recorded order.
    model.state().tyreBlown = true;

    model.step(-1);
    model.step(0);
    model.state().finishedFlag = true;
    model.step(+1);
    // Wear appears only in the steering frame, whereas the camera hook also runs on release, with
    // 0. After the finish the coast hook stands in for the clock, tyre and camera steps, but the
    // sampler and the opponents still follow the motion.
    const std::vector<std::string> expected = {
        "clock", "flat",    "wear",     "camera-1", "sampler",   "opponents",  // steering left
        "clock", "flat",    "camera0",  "sampler",  "opponents",               // released
        "coast", "sampler", "opponents"};                                      // finished
    EXPECT_EQ(order, expected);
}

// A fixed one-minute drive: steering in changing bursts, a spell on the grass, one in the pit
// lane and a wall hit, all scripted by frame number.
struct DriveResult {
    std::uint64_t checksum = 14695981039346656037ull;
    std::vector<CarState> samples;  // after frames 300, 900 and 1800
};

DriveResult scriptedDrive() {
    DriveResult result;
    CarModel model(kartTuning(7), 1390, 1395);
    CarState& car = model.state();
    // Folds the eight bytes of a double, lowest first, into the running checksum. It works on the
    // bit pattern, so even a difference in the last binary digit changes the result; the unsigned
    // product wraps around, which is well defined.
    auto mix = [&](double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8) {
            result.checksum ^= (bits >> shift) & 0xff;
            result.checksum *= 1099511628211ull;
        }
    };
    for (int frame = 1; frame <= 1800; ++frame) {
        // The steering repeats every 97 frames: right in phases 0 to 22, left in 40 to 51, and a
        // short burst in 70 to 73. Frame 1 starts at phase 1, so the first right-hand burst is one
        // frame shorter than the later ones.
        const int phase = frame % 97;
        int steer = 0;
        if (phase < 23) {
            steer = +1;
        } else if (phase >= 40 && phase < 52) {
            steer = -1;
        } else if (phase >= 70 && phase < 74) {
            // The short burst changes sides from one period to the next: frames 70 to 73 steer
            // left, frames 167 to 170 steer right.
            steer = (frame / 97) % 2 ? +1 : -1;
        }
        // The counts are written in each frame before the step, so a spell acts from its first
        // frame on and ends by itself.
        car.onTrackCount = (frame >= 400 && frame < 460) ? 0 : 1;
        car.pitLaneCount = (frame >= 1200 && frame < 1240) ? 1 : 0;
        if (frame >= 1200 && frame < 1240) car.onTrackCount = 0;
        if (frame == 1500) {  // a wall: speed 1 and held for eight frames
            // In the first held frame the speed goes from 1 to -2, and the other seven back off at
            // -2.
            car.carSpeed = 1;
            car.blockedFlag = true;
        }
        if (frame == 1508) car.blockedFlag = false;
        const FrameEvents events = model.step(steer);
        for (double value : {car.x, car.y, car.travelHeading, car.drawnHeading, car.carSpeed,
                             car.engineRev, events.enginePitch}) {
            mix(value);
        }
        // Copies the whole state, so later frames don't alter the samples already taken.
        if (frame == 300 || frame == 900 || frame == 1800) result.samples.push_back(car);
    }
    return result;
}

TEST(CarModelTest, ScriptedMinuteDriveIsTheSameBitForBit) {
    // Two runs in one process must agree completely, which would fail if a model kept something in
    // shared state or started from an unset value.
    const DriveResult first = scriptedDrive();
    const DriveResult second = scriptedDrive();
    EXPECT_EQ(first.checksum, second.checksum);

    // Committed positions of the drive; a change here means the driving has changed.
    struct Golden {
        double x, y, travelHeading, drawnHeading, carSpeed;
    };
    // The first sample is taken ten frames into a right-hand burst: 300 % 97 is 9, and ten frames
    // of 10.98 * 0.16 give the 17.568 degrees between its headings. Frames 900 and 1800 fall in
    // phases 27 and 54, a few frames after a burst, where the headings have met again.
    const Golden golden[] = {
        {2795.8807200868682, 130.5648329755621, 483.45120000000043, 501.01920000000041,
         12.599999999999987},
        {3369.9269968817334, 433.78691860204833, 943.29359999999633, 943.29359999999633,
         12.899999999999979},
        {3018.0723522458652, -316.61679848918124, 1509.8615999999931, 1509.8615999999931,
         12.799999999999986},
    };
    ASSERT_EQ(first.samples.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CarState& car = first.samples[i];
        // Compared without slack on purpose of exactness: a reordered sum inside the model can
        // already shift the last digits and must then be followed by new numbers here.
        EXPECT_EQ(car.x, golden[i].x) << "sample " << i;
        EXPECT_EQ(car.y, golden[i].y) << "sample " << i;
        EXPECT_EQ(car.travelHeading, golden[i].travelHeading) << "sample " << i;
        EXPECT_EQ(car.drawnHeading, golden[i].drawnHeading) << "sample " << i;
        EXPECT_EQ(car.carSpeed, golden[i].carSpeed) << "sample " << i;
    }
}

}  // namespace
}  // namespace race::test
