/*
 * Keeps an ordered list of owner-tagged callbacks and calls the live ones with a frame number.
 * Removal only sets a dead flag, so indices stay valid while callbacks run; the outermost dispatch
 * erases the flagged entries on its way out. Entries removed outside a dispatch also stay in the
 * list until the next one ends.
 */
#include "engine/loop/frame_listeners.h"

#include <algorithm>

namespace engine {

FrameListenerId FrameListeners::add(OwnerId owner, FrameFunction fn) {
    listeners_.push_back({nextId_++, owner, std::make_shared<FrameFunction>(std::move(fn))});
    return listeners_.back().id;
}

bool FrameListeners::remove(FrameListenerId id) {
    for (auto& l : listeners_)
        if (l.id == id && !l.dead) {
            l.dead = true;
            return true;
        }
    return false;
}

void FrameListeners::removeOwner(OwnerId owner) {
    for (auto& l : listeners_)
        if (l.owner == owner) l.dead = true;
}

void FrameListeners::dispatch(FrameNumber frame) {
    ++dispatching_;
    const std::size_t n = listeners_.size();  // later additions wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        if (listeners_[i].dead) continue;
        // Held by its own pointer, not by a reference into listeners_: a callback that adds a
        // listener may reallocate the vector.
        std::shared_ptr<FrameFunction> fn = listeners_[i].fn;
        if (*fn) (*fn)(frame);
    }
    if (--dispatching_ == 0) std::erase_if(listeners_, [](const Listener& l) { return l.dead; });
}

int FrameListeners::count(OwnerId owner) const {
    return static_cast<int>(
        std::count_if(listeners_.begin(), listeners_.end(),
                      [&](const Listener& l) { return !l.dead && l.owner == owner; }));
}

int FrameListeners::count() const {
    return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(),
                                          [](const Listener& l) { return !l.dead; }));
}

}  // namespace engine
