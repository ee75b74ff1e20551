// Transitions (tweens): move display properties towards target values over time, on the frame
// clock.
//
// A tween's value is computed each frame from the frames elapsed since it was made, so it never
// drifts and ends exactly on its target in the frame whose time reaches delay + time. The start
// values of `to` are read when the tween begins, after its delay, so a tween queued behind another
// one on the same property starts where the first one ended. `from` puts the object on the given
// values at once and tweens back to the values it had. Several tweens may run on one object; each
// frame they are applied in the order they were made.
//
// A tween holds its target until it completes or is cancelled (alone, with its target or with its
// owner), so an object removed from the tree still finishes its fade, and a scene that is left
// takes its tweens with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/owner.h"
#include "engine/display/display.h"
#include "engine/loop/easing.h"
#include "engine/loop/frame_clock.h"

namespace engine {

using TweenId = std::uint64_t;

struct TweenParams {
    // Target values (to) or start values (from); unset properties are left alone.
    std::optional<double> x, y;   // content points
    std::optional<double> alpha;  // 0..1
    std::optional<double> xScale, yScale;
    std::optional<double> rotation;       // degrees clockwise
    std::optional<double> width, height;  // content points; rectangles, images and sprites
    double timeMs = 500;                  // duration after the delay
    double delayMs = 0;                   // wait before the tween begins
    Easing easing = easing::linear;
    std::function<void()> onComplete;  // after the final values are set; not on cancel
};

class Transitions {
  public:
    explicit Transitions(const FrameClock& clock) : clock_(clock) {}

    TweenId to(OwnerId owner, DisplayPtr target, TweenParams params);
    TweenId from(OwnerId owner, DisplayPtr target, TweenParams params);
    // Cancelled tweens leave the object where it is and do not complete.
    bool cancel(TweenId id);
    void cancelTarget(const DisplayObject* target);
    void cancelOwner(OwnerId owner);

    // Applies every running tween and completes the finished ones; once a frame, from the loop.
    void step();

    // Running tweens (delayed ones included).
    int count(OwnerId owner) const;
    int countTarget(const DisplayObject* target) const;
    int count() const;

  private:
    struct Channel {
        double DisplayObject::*field = nullptr;  // x, y, alpha, scales, rotation
        int sizeIndex = -1;                      // 0 width, 1 height
        double start = 0, end = 0;
    };
    struct Tween {
        TweenId id;
        OwnerId owner;
        DisplayPtr target;
        FrameNumber madeFrame;
        double delayMs, timeMs;
        Easing easing;
        std::function<void()> onComplete;
        TweenParams values;  // the targets of a `to`; unused once begun
        bool begun = false;
        bool dead = false;
        std::vector<Channel> channels;
    };
    TweenId add(OwnerId owner, DisplayPtr target, TweenParams params, bool isFrom);
    void begin(Tween& tween);

    const FrameClock& clock_;
    std::vector<Tween> tweens_;
    TweenId nextId_ = 1;
};

// Width and height as tweens see them: of rectangles, images and sprites; nullopt for the rest.
std::optional<double> displayWidth(const DisplayObject& object);
std::optional<double> displayHeight(const DisplayObject& object);
void setDisplayWidth(DisplayObject& object, double width);
void setDisplayHeight(DisplayObject& object, double height);

}  // namespace engine
