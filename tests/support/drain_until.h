// Waiting for answers in tests without fixed sleeps: drain the event queue, as the frame loop
// would, until a condition holds or a bound runs out.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/event_queue.h"

namespace drovik::test {

// Drains `queue` every few milliseconds until `done()` is true (checked after each drain) or
// `limit` has passed. Returns whether `done()` became true.
inline bool drainUntil(engine::EventQueue& queue, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        queue.drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace drovik::test
