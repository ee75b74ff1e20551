/*
 * Queues callbacks under a mutex and runs them in batches outside it, so a running callback may
 * itself post without deadlock.
 */
#include "engine/core/event_queue.h"

namespace engine {

void EventQueue::post(OwnerId owner, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    events_.push_back({owner, std::move(fn)});
}

int EventQueue::drain() {
    std::deque<Event> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(events_);
    }
    int ran = 0;
    for (auto& event : batch) {
        // Asked just before each event runs, so an event can still cancel later ones in its batch
        // by releasing their owner.
        if (!owners_.alive(event.owner)) continue;
        event.fn();
        ++ran;
    }
    return ran;
}

std::size_t EventQueue::pending() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

}  // namespace engine
