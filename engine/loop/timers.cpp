/*
 * Keeps delayed functions in one vector and fires them by the frame clock, counted in ticks of
 * 1000 to a frame. Cancelling only marks an entry dead, and step() drops the dead ones once its
 * firing is over. It collects the due ids first and looks each one up again before the call,
 * because a fired function may add, cancel or pause timers.
 */
#include "engine/loop/timers.h"

#include <algorithm>
#include <memory>

namespace engine {

TimerId Timers::performWithDelay(OwnerId owner, double delayMs, TimerFunction fn, int iterations) {
    Timer t;
    t.id = nextId_++;
    t.owner = owner;
    t.delayTicks = delayMs > 0 ? delayTicks(delayMs) : 0;
    t.dueTick = frameTick(clock_.frame()) + t.delayTicks;
    t.iterations = iterations;
    t.fn = std::make_shared<TimerFunction>(std::move(fn));
    timers_.push_back(std::move(t));
    return timers_.back().id;
}

Timers::Timer* Timers::find(TimerId id) {
    for (auto& t : timers_)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

bool Timers::cancel(TimerId id) {
    Timer* t = find(id);
    if (!t) return false;
    t->dead = true;
    return true;
}

bool Timers::pause(TimerId id) {
    Timer* t = find(id);
    if (!t || t->paused) return false;
    t->paused = true;
    // An overdue timer keeps 0, not a negative rest. One due at tick 11500 and paused in frame 11
    // keeps 500; resumed in frame 20, it is due at 20500 and fires in frame 21.
    t->pausedRemainingTicks = std::max(0.0, t->dueTick - frameTick(clock_.frame()));
    return true;
}

bool Timers::resume(TimerId id) {
    Timer* t = find(id);
    if (!t || !t->paused) return false;
    t->paused = false;
    t->dueTick = frameTick(clock_.frame()) + t->pausedRemainingTicks;
    return true;
}

void Timers::cancelOwner(OwnerId owner) {
    for (auto& t : timers_)
        if (t.owner == owner) t.dead = true;
}

void Timers::step() {
    const double now = frameTick(clock_.frame());
    // Timers made while firing are due in a later frame at the earliest (their delay counts from
    // this frame), so the ids due now are fixed before any function runs.
    std::vector<std::pair<double, TimerId>> due;
    for (const auto& t : timers_) {
        if (!t.dead && !t.paused && t.dueTick <= now) due.emplace_back(t.dueTick, t.id);
    }
    // Ids rise with creation, so the pair order puts the older timer first when due times are
    // equal.
    std::sort(due.begin(), due.end());
    for (const auto& [dueTick, id] : due) {
        Timer* t = find(id);
        if (!t || t->paused) continue;
        ++t->fired;
        bool last = t->iterations > 0 && t->fired >= t->iterations;
        // A 50 ms repeat (1500 ticks) made in frame 10 is due at 11500, 13000 and 14500, so it
        // fires in frames 12, 13 and 15. Without a delay the due time moves on by one frame.
        if (last)
            t->dead = true;
        else
            t->dueTick += t->delayTicks > 0 ? t->delayTicks : frameTick(1);
        std::shared_ptr<TimerFunction> fn = t->fn;  // `t` may move when fn makes a timer
        TimerEvent event{t->fired, id};
        if (*fn) (*fn)(event);
    }
    compact();
}

void Timers::compact() {
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

int Timers::count(OwnerId owner) const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return !t.dead && t.owner == owner;
    }));
}

int Timers::count() const {
    return static_cast<int>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; }));
}

}  // namespace engine
