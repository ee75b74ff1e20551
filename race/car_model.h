// The driving model: the player's car stepped once a frame, with no display and no audio.
//
// step() runs the per-frame update in its fixed order (grip reset, finish coast or clocks and
// driving, engine rev and pitch, motion, the opponents' replay) on the CarState it owns and
// returns what the frame asks of the outside world as FrameEvents: marks to place from the
// pools, the skid sound, a vibration pulse, the drawn car's frame, the engine pitch and the
// displacement the world group and minimap follow. Steps owned by other units (clocks, tyre
// wear, dynamic zoom, the recorder's sampler, the opponents' replay) are hooks called at their
// place in that order; an empty hook is skipped, so the model also runs bare (tests, the
// racing-line autopilot). Nothing here allocates per frame or draws random numbers.
#pragma once

#include <functional>

#include "race/car_state.h"
#include "race/kart_tuning.h"

namespace race {

inline constexpr int kSkidMarkPoolSize = 80;
inline constexpr int kSmokePoolSize = 10;
inline constexpr int kDirtPoolSize = 10;

// The lowest pitch handed to the audio: the car variant's offset would otherwise take it below
// zero, which the audio rejects.
inline constexpr double kMinEnginePitch = 0.05;

// Pitch of the engine loop for a rev: rev / 2 - offset, kept at or above kMinEnginePitch. Also
// used by the rev-up before GO.
double enginePitch(double engineRev, double pitchOffset);

// Cursor over a fixed pool used in strict rotation: next() hands out 0, 1, ... size-1, 0, ...
class PoolCursor {
  public:
    explicit PoolCursor(int size) : size_(size > 0 ? size : 1) {}
    int next() {
        const int index = index_;
        index_ = (index_ + 1) % size_;
        return index;
    }
    int peek() const { return index_; }
    int size() const { return size_; }

  private:
    int size_;
    int index_ = 0;
};

enum class CarFrame { Driving, TurnLeft, TurnRight };  // sequences of the kart sheet

// A pooled mark to place: element `index` of its pool at (x, y), rotated to `heading` degrees.
struct MarkPlacement {
    bool placed = false;
    int index = 0;
    double x = 0;
    double y = 0;
    double heading = 0;
};

struct FrameEvents {
    MarkPlacement skidMark;     // skid mark pool: alpha 0.5, stays
    MarkPlacement smoke;        // smoke pool: alpha 0.8, then a 500 ms fade
    MarkPlacement dirt;         // dirt pool: alpha 0.3, then a 500 ms fade
    bool skidSound = false;     // request SkidSound on channel 4 (no restart while it plays)
    bool vibrate = false;       // one pulse (the scene checks "VibeOn")
    bool frameChanged = false;  // the drawn car shows `frame` from now on
    CarFrame frame = CarFrame::Driving;
    double enginePitch = 0.5;  // for the playing engine loop (the scene checks "SoundOn")
    // The car's motion this frame, content units: the world group moves by (-dx, -dy), the
    // minimap dot by (dx / 40, dy / 40).
    double dx = 0;
    double dy = 0;
};

// Steps owned by other units, called at their place in the update. All optional.
struct CarModelHooks {
    // Race clock and lap clock, each frame before the driving while not finished.
    std::function<void()> clockStep;
    // After the finish coast's speed rule; `stopped` when it set the speed to 0 this frame (the
    // end-of-race timer starts the first time).
    std::function<void(bool stopped)> finishCoast;
    // First thing of a steering frame, at any speed: tyre wear. May change this frame's
    // slideFraction and gripFraction and, at a blow-out, topSpeed.
    std::function<void(CarState&)> tyreWear;
    // On-track throttle while the tyre is blown, before the throttle rule.
    std::function<void(CarState&, FrameEvents&)> flatTyre;
    // Steering-frame counter and dynamic zoom: +1 right, -1 left, 0 released.
    std::function<void(int steerDirection)> steerCamera;
    // After the motion, before the opponents: the recorder's sampler.
    std::function<void(const CarState&, const FrameEvents&)> afterMotion;
    // Last: the opponents' replay.
    std::function<void()> opponentsReplay;
};

class CarModel {
  public:
    // Built state: headings 270, speed 0, engine rev 1, on-track count 1, at (x, y).
    CarModel(const KartTuning& tuning, double x, double y, CarModelHooks hooks = {});

    // One run of the per-frame update, reading the steer input and counts as they stand.
    FrameEvents step();
    // The same with the steer input set first (the autopilot, tests).
    FrameEvents step(int steerInput);

    CarState& state() { return state_; }
    const CarState& state() const { return state_; }
    CarModelHooks& hooks() { return hooks_; }

    const PoolCursor& skidMarks() const { return skidMarks_; }
    const PoolCursor& smoke() const { return smoke_; }
    const PoolCursor& dirt() const { return dirt_; }

  private:
    void finishCoast(FrameEvents& events);
    void throttle(FrameEvents& events);
    void steer(int direction, FrameEvents& events);
    void release(FrameEvents& events);
    void engine(FrameEvents& events);
    void motion(FrameEvents& events);
    MarkPlacement place(PoolCursor& pool) const;

    CarState state_;
    CarModelHooks hooks_;
    PoolCursor skidMarks_{kSkidMarkPoolSize};
    PoolCursor smoke_{kSmokePoolSize};
    PoolCursor dirt_{kDirtPoolSize};
};

}  // namespace race
