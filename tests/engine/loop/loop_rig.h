// Every module of the frame loop, wired as the App wires them, without a window.
#pragma once

#include "engine/core/event_queue.h"
#include "engine/display/stage.h"
#include "engine/loop/frame_clock.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/input.h"
#include "engine/loop/scene_manager.h"
#include "engine/loop/timers.h"
#include "engine/loop/transitions.h"

namespace engine {

struct LoopRig {
    // Members are constructed top to bottom and destroyed in reverse. Each initializer names only
    // members declared above it, so a reordering would hand out references to objects that are not
    // built yet.
    Owners owners;
    EventQueue events{owners};
    Stage stage{DROVIK_SOURCE_DIR};
    FrameClock clock;
    Timers timers{clock};
    Transitions transitions{clock};
    FrameListeners frameListeners;
    Input input{stage};
    SceneManager scenes{owners, stage, timers, transitions, frameListeners, input, events, clock};
    FrameLoop loop{clock, input, events, timers, frameListeners, transitions, stage, scenes};

    LoopRig() { stage.root().insert(scenes.view()); }
    // The destructor body runs before any member is destroyed, so the scene is left while its
    // timers, tweens and listeners can still be released.
    ~LoopRig() { scenes.leaveCurrent(); }
};

}  // namespace engine
