// The frame: everything the game does happens inside one call of FrameLoop::runFrame, in the
// fixed order written down there. Modules outside the loop library (physics, audio, the renderer)
// fill the hooks; an empty hook is skipped.
#pragma once

#include <functional>

#include "engine/loop/frame_clock.h"

namespace engine {

class EventQueue;
class FrameListeners;
class Input;
class SceneManager;
class Stage;
class Timers;
class Transitions;

struct FrameHooks {
    std::function<void()> physicsStep;  // advance the world one frame, then hand out the
                                        // contacts queued during the step
    std::function<void()> audioUpdate;  // streams, fades, finished channels
    std::function<void()> upkeep;       // native UI and device upkeep (caret, overlay, openers)
    std::function<void()> render;       // draw the stage
};

class FrameLoop {
  public:
    FrameLoop(FrameClock& clock, Input& input, EventQueue& events, Timers& timers,
              FrameListeners& frameListeners, Transitions& transitions, Stage& stage,
              SceneManager& scenes);

    FrameHooks hooks;

    // Advances the clock one frame and runs it.
    void runFrame();
    // Whole frames back to back, as fast as they run (the virtual clock of tests and of
    // catch-up); stops early when the input asks to quit.
    void runFrames(FrameNumber count);

  private:
    FrameClock& clock_;
    Input& input_;
    EventQueue& events_;
    Timers& timers_;
    FrameListeners& frameListeners_;
    Transitions& transitions_;
    Stage& stage_;
    SceneManager& scenes_;
};

}  // namespace engine
