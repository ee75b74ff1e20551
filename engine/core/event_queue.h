// The event queue: how work done elsewhere (an HTTP transfer, an advert network, an alert button)
// reaches the one event thread. Anything may post from any thread; only the event thread drains,
// once a frame, at the "queued answers" step of the frame loop. An event whose owner has been
// released by the time it is drained is dropped: a late answer for a scene that is gone changes
// nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "engine/core/owner.h"

namespace engine {

// Hands out owner ids and remembers which ones were released. Event thread only.
class Owners {
public:
    // A fresh id, never handed out before.
    OwnerId create() { return next_++; }
    void release(OwnerId id) {
        if (id != kAppOwner) released_.insert(id);
    }
    bool alive(OwnerId id) const { return id < next_ && !released_.count(id); }

private:
    OwnerId next_ = 1;
    std::unordered_set<OwnerId> released_;
};

class EventQueue {
public:
    explicit EventQueue(const Owners& owners) : owners_(owners) {}

    // Thread-safe. `fn` runs later on the event thread, unless `owner` is released first.
    void post(OwnerId owner, std::function<void()> fn);

    // Event thread: runs every event posted before this call, in posting order. Events posted
    // while draining wait for the next drain. Returns how many ran.
    int drain();

    // Thread-safe.
    std::size_t pending() const;

private:
    struct Event {
        OwnerId owner;
        std::function<void()> fn;
    };
    const Owners& owners_;
    mutable std::mutex mutex_;
    std::deque<Event> events_;
};

}  // namespace engine
