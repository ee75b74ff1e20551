// Timers: run a function after a delay, once, n times or forever, on the frame clock.
//
// A timer fires in the frame whose time reaches its due time (frame_clock.h). Its next due time is
// its previous due time plus the delay, never "now plus the delay", so a repeating timer does not
// drift; a timer fires at most once a frame, so a repeat shorter than a frame ticks once a frame
// until it has caught up. Several timers due in one frame fire in order of due time, then of
// creation. A timer cancelled or paused by an earlier one in the same frame does not fire.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/owner.h"
#include "engine/loop/frame_clock.h"

namespace engine {

using TimerId = std::uint64_t;

struct TimerEvent {
    int count = 0;   // this firing, 1-based
    TimerId id = 0;  // the timer that fired (cancel it from its own function if need be)
};
using TimerFunction = std::function<void(const TimerEvent&)>;

class Timers {
  public:
    explicit Timers(const FrameClock& clock) : clock_(clock) {}

    // Runs `fn` `delayMs` after now, `iterations` times (1 by default; 0 or less = forever).
    // Delays may be fractional; a delay of 0 or less fires in the next timer pass.
    TimerId performWithDelay(OwnerId owner, double delayMs, TimerFunction fn, int iterations = 1);
    // Each returns false when the id names no live timer (or it is already in that state).
    bool cancel(TimerId id);
    bool pause(TimerId id);
    bool resume(TimerId id);
    void cancelOwner(OwnerId owner);

    // Fires every due timer; called once a frame by the frame loop, after the clock advanced.
    void step();

    // Live timers (pending or paused), of one owner or of all.
    int count(OwnerId owner) const;
    int count() const;

  private:
    struct Timer {
        TimerId id;
        OwnerId owner;
        double delayTicks;  // delay in 1/30 ms
        double dueTick;     // next due time, frame f being tick f * 1000
        double pausedRemainingTicks = 0;
        int iterations;  // <= 0: forever
        int fired = 0;
        bool paused = false;
        bool dead = false;
        // Shared so that a timer cancelled by its own function stays callable until it returns.
        std::shared_ptr<TimerFunction> fn;
    };
    Timer* find(TimerId id);
    void compact();

    const FrameClock& clock_;
    std::vector<Timer> timers_;
    TimerId nextId_ = 1;
};

}  // namespace engine
