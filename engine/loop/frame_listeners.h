// Per-frame listeners: functions run once a frame, in the order they were added.
//
// Adding or removing during a dispatch is safe: a listener added while listeners run first runs in
// the next frame; a removed one never runs again, not even later in the dispatch that removed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/owner.h"
#include "engine/loop/frame_clock.h"

namespace engine {

using FrameListenerId = std::uint64_t;
using FrameFunction = std::function<void(FrameNumber frame)>;

class FrameListeners {
  public:
    FrameListenerId add(OwnerId owner, FrameFunction fn);
    bool remove(FrameListenerId id);
    void removeOwner(OwnerId owner);

    // Runs every listener once; from the frame loop.
    void dispatch(FrameNumber frame);

    int count(OwnerId owner) const;
    int count() const;

  private:
    struct Listener {
        FrameListenerId id;
        OwnerId owner;
        std::shared_ptr<FrameFunction> fn;  // stays callable while it removes itself
        bool dead = false;
    };
    std::vector<Listener> listeners_;
    FrameListenerId nextId_ = 1;
    int dispatching_ = 0;
};

}  // namespace engine
