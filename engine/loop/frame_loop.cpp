#include "engine/loop/frame_loop.h"

#include "engine/core/event_queue.h"
#include "engine/display/stage.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/input.h"
#include "engine/loop/scene_manager.h"
#include "engine/loop/timers.h"
#include "engine/loop/transitions.h"

namespace engine {

FrameLoop::FrameLoop(FrameClock& clock, Input& input, EventQueue& events, Timers& timers,
                     FrameListeners& frameListeners, Transitions& transitions, Stage& stage,
                     SceneManager& scenes)
    : clock_(clock),
      input_(input),
      events_(events),
      timers_(timers),
      frameListeners_(frameListeners),
      transitions_(transitions),
      stage_(stage),
      scenes_(scenes) {}

void FrameLoop::runFrame() {
    clock_.advance();
    const FrameNumber frame = clock_.frame();
    // 33 or 34 ms, so that sprite time sums to frame time exactly.
    const int frameMs = static_cast<int>(frameTimeMs(frame) - frameTimeMs(frame - 1));

    // The order of a frame. Keep it; scenes rely on it (a touch is seen before the timers of the
    // same frame, contacts after the step that made them, tweens after everything that may start
    // one, the picture last).
    input_.step(frame);                          // 1. input events (window, then script)
    events_.drain();                             // 2. queued answers (network, alerts)
    timers_.step();                              // 3. timers
    frameListeners_.dispatch(frame);             // 4. per-frame listeners
    if (hooks.physicsStep) hooks.physicsStep();  // 5. physics step, then its contacts
    transitions_.step();                         // 6. tweens
    stage_.stepAnimations(frameMs);              // 7. sprite animations
    if (hooks.audioUpdate) hooks.audioUpdate();  // 8. audio
    if (hooks.upkeep) hooks.upkeep();            // 9. native UI and device upkeep
    if (hooks.render) hooks.render();            // 10. render

    scenes_.collectRetired();  // scenes left in this frame are no longer on any call stack
}

void FrameLoop::runFrames(FrameNumber count) {
    for (FrameNumber i = 0; i < count && !input_.quitRequested(); ++i) runFrame();
}

}  // namespace engine
