/*
 * Advances the car in two halves: driving first changes the speed and the headings, then the
 * engine rev and the displacement are worked out from the result. The car has two headings, one it
 * moves along and one it is drawn with; steering pulls them apart into a drift and releasing the
 * wheel brings them together. All steps work on one shared state, which the hooks may also change
 * midway, so the order of calls decides which values a frame uses.
 */
#include "race/car_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace race {

namespace {

// These rates are applied once per step, so the handling depends on how often step is called.
constexpr double kAccelerationPerFrame = 0.2;
constexpr double kBlockedBrakePerFrame = 3;
constexpr double kOffTrackLossPerFrame = 0.5;
constexpr double kSteerDragAboveSpeed = 6;  // steering slows a car above this speed
constexpr double kSteerDragPerFrame = 0.2;
constexpr double kCoastLossPerFrame = 0.3;

constexpr double kMarkDriftDeg = 15;       // drift above this leaves marks and smoke
constexpr double kSkidSoundDriftDeg = 40;  // the skid sound plays below this drift
constexpr double kHoldDriftDeg = 100;      // drift above this is held, with no marks

constexpr double kRevGearSpeed = 10;  // above it the rev cycles through gears
constexpr double kRevBase = 1.5;
constexpr double kRevSpeedDivisor = 12;
constexpr double kRevStep = 0.01;
constexpr double kRevSteerFloor = 1.7;  // steering: the rev falls to here, then jumps up
constexpr double kRevSteerReset = 2.2;
constexpr double kRevStraightCeiling = 2.3;  // straight: the rev climbs to here, then drops
constexpr double kRevStraightReset = 1.8;

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

}  // namespace

// A rev of 1.5 with offset 0.2 gives 0.55; with offset 0.8 it would give -0.05 and is raised to
// 0.05.
double enginePitch(double engineRev, double pitchOffset) {
    return std::max(kMinEnginePitch, engineRev / 2 - pitchOffset);
}

// The tuning values are copied, so a later change to the tuning does not reach a car already
// built.
CarModel::CarModel(const KartTuning& tuning, double x, double y, CarModelHooks hooks)
    : hooks_(std::move(hooks)) {
    state_.topSpeed = tuning.topSpeedPerFrame;
    state_.steerRate = tuning.steerRateDegPerFrame;
    state_.pitchOffset = tuning.pitchOffset;
    state_.x = x;
    state_.y = y;
}

FrameEvents CarModel::step(int steerInput) {
    // The input stays in the state, so later calls without an argument keep steering the same way.
    state_.steerInput = steerInput;
    return step();
}

FrameEvents CarModel::step() {
    FrameEvents events;
    // Must come before the driving, because the tyre wear hook may change both fractions for this
    // frame only.
    state_.slideFraction = kSlideFraction;
    state_.gripFraction = kGripFraction;

    if (state_.finishedFlag) {
        finishCoast(events);
    } else {
        if (hooks_.clockStep) hooks_.clockStep();
        if (!state_.drivingEnabled) {
            state_.carSpeed = 0;
        } else {
            throttle(events);
            if (state_.steerInput > 0) {
                steer(+1, events);
            } else if (state_.steerInput < 0) {
                steer(-1, events);
            } else {
                release(events);
            }
        }
    }

    engine(events);
    motion(events);
    if (hooks_.afterMotion) hooks_.afterMotion(state_, events);
    if (hooks_.opponentsReplay) hooks_.opponentsReplay();
    return events;
}

// The speed may dip just below zero before it is cleared: 0.5 goes to 0.2, then -0.1, and the next
// frame sets 0 and reports stopped. Stopped is then true on every further frame, so the hook has
// to cope with repeats.
void CarModel::finishCoast(FrameEvents& events) {
    events.frameChanged = true;
    events.frame = CarFrame::Driving;
    bool stopped = false;
    if (state_.carSpeed > 0) {
        state_.carSpeed -= kCoastLossPerFrame;
    } else {
        state_.carSpeed = 0;
        stopped = true;
    }
    if (hooks_.finishCoast) hooks_.finishCoast(stopped);
}

// There is no accelerator input: a free car speeds up by itself. The limit is a threshold, not a
// clamp, so with a limit of 10 a car at 10 still goes to 10.2 and then holds that on the track.
void CarModel::throttle(FrameEvents& events) {
    CarState& s = state_;
    const bool onTrack = s.onTrackCount > 0;
    // Read before the flat tyre hook runs, so a top speed changed by that hook counts from the
    // next frame.
    double limit = s.topSpeed;
    if (onTrack) {
        if (s.tyreBlown && hooks_.flatTyre) hooks_.flatTyre(s, events);
    } else {
        // The pit lane spares the car the dirt and the vibration, but the lower limit below still
        // applies there.
        if (s.pitLaneCount <= 0) {
            events.vibrate = true;
            events.dirt = place(dirt_);
        }
        // A blown tyre has already cut the top speed to a third: that is the cap then.
        limit = s.tyreBlown ? s.topSpeed : s.topSpeed / 2;
    }

    if (s.carSpeed <= limit) {
        if (s.blockedFlag) {
            // Braking ends once the speed is zero or less, so 2 becomes -1 and stays there while
            // the car is blocked.
            if (s.carSpeed > 0) s.carSpeed -= kBlockedBrakePerFrame;
        } else if (onTrack && s.contactReleaseSpeed > 0) {
            // Off the track the release speed waits for the surface.
            s.carSpeed = s.contactReleaseSpeed;
            // Cleared so that the release speed is taken once and normal acceleration follows.
            s.contactReleaseSpeed = 0;
        } else {
            s.carSpeed += kAccelerationPerFrame;
        }
    } else if (s.blockedFlag) {
        s.carSpeed -= kBlockedBrakePerFrame;
    } else if (!onTrack) {
        s.carSpeed -= kOffTrackLossPerFrame;
    }
}

void CarModel::steer(int direction, FrameEvents& events) {
    CarState& s = state_;
    if (hooks_.tyreWear) hooks_.tyreWear(s);
    if (hooks_.steerCamera) hooks_.steerCamera(direction);
    if (s.carSpeed > kSteerDragAboveSpeed) s.carSpeed -= kSteerDragPerFrame;
    events.frameChanged = true;
    events.frame = direction > 0 ? CarFrame::TurnRight : CarFrame::TurnLeft;
    // A car that is standing or backing off still wears its tyres, moves the camera and shows the
    // turning frame, but its headings stay put.
    if (s.carSpeed <= 0) return;

    const double d = direction;
    s.travelHeading += d * s.steerRate * s.gripFraction;
    // Multiplying by the direction makes drift into the turn positive for left and right alike.
    const double drift = d * (s.drawnHeading - s.travelHeading);
    if (drift > kHoldDriftDeg) {
        // Turning by the same amount as the travel heading keeps the gap constant instead of
        // letting the car spin further.
        s.drawnHeading += d * s.steerRate * s.gripFraction;
        return;
    }
    if (drift > kMarkDriftDeg && drift < kSkidSoundDriftDeg) events.skidSound = true;
    if (drift > kMarkDriftDeg) {
        events.skidMark = place(skidMarks_);
        events.smoke = place(smoke_);
    }
    s.drawnHeading += d * s.steerRate * s.slideFraction;
}

// Closes the drift from both sides by one full steer rate per frame, as the two fractions add up
// to 1 here. At 5 degrees per frame a gap of 12 shrinks to 7, then 2, and is then snapped shut;
// without the snap the headings would swing past each other.
void CarModel::release(FrameEvents& events) {
    CarState& s = state_;
    events.frameChanged = true;
    events.frame = CarFrame::Driving;
    if (hooks_.steerCamera) hooks_.steerCamera(0);
    if (s.drawnHeading > s.travelHeading) {
        if (s.drawnHeading - s.travelHeading < s.steerRate) {
            s.drawnHeading = s.travelHeading;
        } else {
            s.drawnHeading -= s.steerRate * s.gripFraction;
            s.travelHeading += s.steerRate * s.slideFraction;
        }
    } else if (s.drawnHeading < s.travelHeading) {
        if (s.travelHeading - s.drawnHeading < s.steerRate) {
            s.drawnHeading = s.travelHeading;
        } else {
            s.drawnHeading += s.steerRate * s.gripFraction;
            s.travelHeading -= s.steerRate * s.slideFraction;
        }
    }
}

// Up to speed 10 the rev follows the speed, for example 2.0 at speed 6. Above that it ignores the
// speed and cycles by steps of 0.01, climbing on the straight and falling while steering.
void CarModel::engine(FrameEvents& events) {
    CarState& s = state_;
    if (!s.hitFromBehindFlag) {
        if (s.carSpeed <= kRevGearSpeed) {
            s.engineRev = kRevBase + s.carSpeed / kRevSpeedDivisor;
            s.revPhase = RevPhase::Low;
        } else {
            // First frame above the gear speed: the rev drops from about 2.3 to 1.5, like a change
            // of gear.
            if (s.revPhase == RevPhase::Low) {
                s.engineRev = kRevBase;
            } else if (s.steerInput != 0) {
                s.engineRev =
                    s.engineRev > kRevSteerFloor ? s.engineRev - kRevStep : kRevSteerReset;
            } else {
                s.engineRev =
                    s.engineRev < kRevStraightCeiling ? s.engineRev + kRevStep : kRevStraightReset;
            }
            s.revPhase = RevPhase::High;
        }
    }
    // Reported even while the rev is held, so the sound always gets a pitch.
    events.enginePitch = enginePitch(s.engineRev, s.pitchOffset);
}

void CarModel::motion(FrameEvents& events) {
    CarState& s = state_;
    // The travel heading is used, not the drawn one, which is what makes a drifting car slide
    // sideways.
    const double radians = s.travelHeading * kRadiansPerDegree;
    events.dx = std::sin(radians) * s.carSpeed;
    events.dy = -std::cos(radians) * s.carSpeed;
    s.x += events.dx;
    s.y += events.dy;
}

// Runs before the frame's motion, so the mark lies where the car was at the start of the frame.
// The cursor advances on every call, and once the pool is used up the oldest element is handed out
// again.
MarkPlacement CarModel::place(PoolCursor& pool) const {
    MarkPlacement mark;
    mark.placed = true;
    mark.index = pool.next();
    mark.x = state_.x;
    mark.y = state_.y;
    mark.heading = state_.drawnHeading;
    return mark;
}

}  // namespace race
