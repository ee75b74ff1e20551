/*
 * Runs the countdown to a race and the zoom of its camera group. Timers chain the countdown:
 * begin() arms the rain and lights timers, the lights timer starts the repeating lamp and rev-up
 * ticks, and the last lamp tick goes to GO. Until then a frame listener drives the intro zoom; GO
 * removes it and hands control to the race through a callback. Timer and listener callbacks hold a
 * bare pointer to the sequence, so they are cancelled before it goes away.
 */
#include "race/start_camera.h"

#include <string>
#include <string_view>

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/loop/scene_manager.h"
#include "engine/loop/transitions.h"
#include "race/car_model.h"
#include "race/car_state.h"
#include "race/race_sounds.h"
#include "race/rain.h"
#include "startup/assets.h"

namespace race {

namespace {

engine::TweenParams alphaTween(double alpha, double timeMs, double delayMs = 0) {
    engine::TweenParams params;
    params.alpha = alpha;
    params.timeMs = timeMs;
    params.delayMs = delayMs;
    return params;
}

}  // namespace

// --- RaceCamera ---

RaceCamera::RaceCamera(std::shared_ptr<engine::Group> cameraGroup, int cameraMode)
    : group_(std::move(cameraGroup)), mode_(cameraMode) {
    // Later code relies on the mode being 1 to 3, since cycleMode() uses it as an array index.
    if (mode_ < 1 || mode_ > 3) {
        engine::console("race: Camera " + std::to_string(cameraMode) +
                        " is no camera mode (1..3); using mode " +
                        std::to_string(kDefaultCameraMode));
        mode_ = kDefaultCameraMode;
    }
}

// Callers must pass dx = -240 ds and dy = -160 ds, or the centre drifts: a ds of 0.02 goes with
// -4.8 and -3.2.
void RaceCamera::zoomBy(double ds, double dx, double dy) {
    group_->xScale += ds;
    group_->yScale += ds;
    group_->x += dx;
    group_->y += dy;
}

void RaceCamera::introStep() {
    // From scale 1, steps of 0.001 reach the floor after about 150 frames in mode 1 and 250 in
    // mode 3. The scale is tested before the step, so rounding may leave it slightly below the
    // floor.
    const double floor = mode_ == 1 ? kDynamicNearScale : mode_ == 3 ? kFarScale : 1;
    if (mode_ != 2 && scale() > floor) zoomBy(-0.001, 0.24, 0.16);
}

void RaceCamera::steeringFrame(int steerInput) {
    // A single straight frame clears the count, so the wait before zooming in starts over. Zooming
    // out has no wait.
    if (steerInput == 0) {
        steeringFrames_ = 0;
        if (mode_ == 1 && scale() > kDynamicNearScale) zoomBy(-0.002, 0.48, 0.32);
        return;
    }
    // Left and right share the counter: changing sides without a straight frame keeps counting.
    ++steeringFrames_;
    // The eleventh steering frame in a row is the first that can zoom. The scale is tested before
    // the step: right turns from 0.85 pass 0.99 and stop at 1.01.
    if (steeringFrames_ <= kSteeringFramesBeforeZoom || mode_ != 1 || scale() >= 1) return;
    if (steerInput > 0 || symmetricZoom_)
        zoomBy(0.02, -4.8, -3.2);  // right turns zoom in faster than left ones
    else
        zoomBy(0.015, -3.6, -2.4);
}

int RaceCamera::cycleMode() {
    struct Step {
        int mode;
        double scale;
    };
    // Indexed by the current mode; entry 0 only fills the unused slot. Mode 1 resumes at 0.9,
    // between its two limits, so the dynamic zoom can go either way from there.
    static constexpr Step kNext[4] = {{0, 0}, {2, 1.0}, {3, 0.75}, {1, 0.9}};
    const Step& next = kNext[mode_];
    mode_ = next.mode;
    group_->xScale = group_->yScale = next.scale;
    // Sets the position outright rather than by steps, which also clears any accumulated rounding:
    // scale 0.75 gives (60, 40).
    group_->x = 240 * (1 - next.scale);
    group_->y = 160 * (1 - next.scale);
    return mode_;
}

// --- StartSequence ---

StartSequence::StartSequence(engine::SceneContext& context, engine::Group& sceneGroup,
                             RaceCamera& camera, CarState& car, RaceSounds& sounds, Rain& rain,
                             engine::DisplayPtr targetMarker, StartOptions options,
                             std::function<void()> onGo)
    : context_(context),
      sceneGroup_(sceneGroup),
      camera_(camera),
      car_(car),
      sounds_(sounds),
      rain_(rain),
      targetMarker_(std::move(targetMarker)),
      options_(options),
      onGo_(std::move(onGo)) {}

StartSequence::~StartSequence() {
    // The rain is its own object and may be gone by now; only what captures `this` is ended.
    cancelPending();
}

// Does nothing after stop(), so a sequence stopped early cannot be started later.
void StartSequence::begin() {
    if (begun_ || stopped_) return;
    begun_ = true;
    // Must come before the rain and engine loops start, or it would silence them too.
    sounds_.stopAll();
    if (rain_.raining()) sounds_.startRainLoop();
    buildLightsPanel();
    sounds_.startEngineLoop(enginePitch(car_.engineRev, car_.pitchOffset));
    introZoom_ = context_.frameListeners.add(context_.owner,
                                             [this](engine::FrameNumber) { camera_.introStep(); });
    rainSetUpTimer_ = context_.timers.performWithDelay(
        context_.owner, kRainSetUpMs, [this](const engine::TimerEvent&) { rain_.setUpDrops(); });
    lightsStartTimer_ = context_.timers.performWithDelay(
        context_.owner, kLightsStartMs, [this](const engine::TimerEvent&) { lightsStart(); });
}

void StartSequence::buildLightsPanel() {
    // An offset of 80 moves lamp 1 from y 150 to 70 and lamp 5 from 246 to 166; the panel image
    // follows because it uses the same base.
    const double y0 = kLampsTopY - options_.lightsRowOffset;
    // Made first, so it lies behind the lamps; centred a little left of and level with lamp 3.
    background_ = context_.stage.newImage(sceneGroup_, std::string(assets::race::kLightsPanel),
                                          kRedLampX - 16, y0 + 2 * kLampSpacingY + 1, 60, 130);
    background_->name = "lightsPanel";
    auto lamp = [&](std::string_view image, double x, int k, const char* kind) {
        auto made = context_.stage.newImage(sceneGroup_, std::string(image), x,
                                            y0 + kLampSpacingY * (k - 1), kLampSide, kLampSide);
        made->rotation = kLampRotation;
        made->alpha = kLampOffAlpha;
        made->name = std::string(kind) + std::to_string(k);
        return made;
    };
    for (int k = 1; k <= kLamps; ++k)
        redLamps_[k - 1] = lamp(assets::race::kLightRed, kRedLampX, k, "redLamp");
    for (int k = 1; k <= kLamps; ++k)
        greyLamps_[k - 1] = lamp(assets::race::kLightGrey, kGreyLampX, k, "greyLamp");
}

void StartSequence::lightsStart() {
    // From here lampsOn() reports 1, because the counter already points at lamp 2.
    lightsStarted_ = true;
    if (targetMarker_)
        context_.transitions.to(context_.owner, targetMarker_, alphaTween(0.0, kTargetFadeMs));
    context_.transitions.to(context_.owner, redLamps_[0], alphaTween(1.0, kLampOnMs));
    // Five ticks of 800 ms after 6900 ms: the first four light lamps 2 to 5, and the fifth, at
    // 10900 ms, is GO.
    lightTickTimer_ = context_.timers.performWithDelay(
        context_.owner, kLightTickMs, [this](const engine::TimerEvent&) { lightTick(); },
        kLightTicks);
    sounds_.lowBeep();
    revUpTimer_ = context_.timers.performWithDelay(
        context_.owner, kRevUpTickMs, [this](const engine::TimerEvent&) { revUpTick(); },
        kRevUpTicks);
}

void StartSequence::revUpTick() {
    // Tested before the step, so the last one may pass the limit slightly: 2.49 becomes 2.54. All
    // 15 ticks together add at most 0.75.
    if (car_.engineRev >= kRevUpLimit) return;
    car_.engineRev += kRevUpStep;
    sounds_.setEnginePitch(enginePitch(car_.engineRev, car_.pitchOffset));
}

void StartSequence::lightTick() {
    // The counter is 1-based and runs from 2 to 5 here, hence the index minus 1. At 6 no lamp is
    // left and the race starts.
    if (lightCounter_ <= kLamps) {
        sounds_.lowBeep();
        context_.transitions.to(context_.owner, redLamps_[lightCounter_ - 1],
                                alphaTween(1.0, kLampOnMs));
        ++lightCounter_;
        return;
    }
    go();
}

void StartSequence::go() {
    sounds_.highBeep();
    if (options_.backgroundEngines) sounds_.startBackgroundEngines();
    // The 500 ms delay lets the lamps' 200 ms dimming end first; everything is fully faded one
    // second after GO.
    auto fadeOut = [this](const engine::DisplayPtr& item) {
        context_.transitions.to(context_.owner, item, alphaTween(0.0, 500, 500));
    };
    for (const auto& lamps : {redLamps_, greyLamps_})
        for (const auto& lamp : lamps) {
            context_.transitions.to(context_.owner, lamp, alphaTween(kLampOffAlpha, 200));
            fadeOut(lamp);
        }
    fadeOut(background_);

    wentGo_ = true;
    // Set before the callback, so whatever the callback attaches already finds driving enabled.
    car_.drivingEnabled = true;
    if (onGo_) onGo_();
    rain_.startSprays();

    // From GO on the intro zoom must not run, as it would work against the steering zoom on the
    // same group. The zeroed id tells cancelPending() that nothing is left to remove.
    context_.frameListeners.remove(introZoom_);
    introZoom_ = 0;
}

// An id of 0 means nothing is registered. Ids are cleared after cancelling, so stop() followed by
// the destructor cancels nothing twice.
void StartSequence::cancelPending() {
    for (engine::TimerId* timer :
         {&rainSetUpTimer_, &lightsStartTimer_, &lightTickTimer_, &revUpTimer_}) {
        if (*timer) context_.timers.cancel(*timer);
        *timer = 0;
    }
    if (introZoom_) context_.frameListeners.remove(introZoom_);
    introZoom_ = 0;
}

// Unlike the destructor, this also stops the rain, so it must be called while the rain object
// still exists.
void StartSequence::stop() {
    if (stopped_) return;
    stopped_ = true;
    cancelPending();
    rain_.stop();
}

}  // namespace race
