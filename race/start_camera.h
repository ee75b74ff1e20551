// The start of a race and its camera.
//
// RaceCamera owns the zoom of the camera group: its scale s is always paired with the position
// (240 (1 - s), 160 (1 - s)), so the centre of the content area, where the player's car stands,
// stays put. It moves by small steps, never by setting s, so it holds whatever a step leaves
// (the last zoom-in step may overshoot 1.0). Mode 1 zooms in while the player keeps steering and
// out while driving straight; modes 2 and 3 hold their scale for the race.
//
// StartSequence runs the fixed timeline from the build to GO on timers, while the intro zoom
// counts frames; the two are not tied, so on a slow machine the intro zoom stops short at GO.
//
//   0 s      all audio stopped, rain loop (wet race), lights panel, engine loop, intro zoom
//   0.5 s    rain drops (wet race)
//   6.9 s    target marker fades out, red lamp 1, low beep, engine rev-up
//   7.7 .. 10.1 s   red lamps 2..5, a low beep each
//   10.9 s   GO: high beep, background engines (race day), lamps fade, the race loop starts
//
// Until GO nothing moves and nothing can be paused, so nothing here can be cut short by the race
// being left; stop() still cancels what is pending, for the scene's one clean-up.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/display/display.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/timers.h"

namespace engine {
struct SceneContext;
}

namespace race {

struct CarState;
class Rain;
class RaceSounds;

inline constexpr int kDefaultCameraMode = 1;

class RaceCamera {
  public:
    // The online race zooms in alike for left and right turns.
    void setSymmetricZoom(bool symmetric) { symmetricZoom_ = symmetric; }
    static constexpr double kDynamicNearScale = 0.85;  // mode 1: intro target, zoom-out floor
    static constexpr double kFarScale = 0.75;          // mode 3
    static constexpr int kSteeringFramesBeforeZoom = 10;

    // `cameraGroup` at scale 1 and (0, 0). A mode outside 1..3 gives a console line and mode 1.
    RaceCamera(std::shared_ptr<engine::Group> cameraGroup, int cameraMode);

    int mode() const { return mode_; }
    double scale() const { return group_->xScale; }
    engine::Group& group() { return *group_; }
    // Consecutive frames of the race update with a steering control held; 0 at the build.
    int steeringFrames() const { return steeringFrames_; }

    // One frame of the intro zoom (build to GO): mode 1 towards 0.85, mode 3 towards 0.75.
    void introStep();
    // The dynamic zoom, called from the driving part of the race update with the steer input
    // (+1 right, -1 left, 0 none). The counter runs in every mode; only mode 1 zooms.
    void steeringFrame(int steerInput);
    // The pause menu's camera cycle 1 -> 2 -> 3 -> 1: the new scale (1.0, 0.75, 0.9) is set at
    // once. Returns the new mode.
    int cycleMode();

  private:
    bool symmetricZoom_ = false;
    void zoomBy(double ds, double dx, double dy);

    std::shared_ptr<engine::Group> group_;
    int mode_;
    int steeringFrames_ = 0;
};

struct StartOptions {
    // Points the lamps stand higher: 80 for an even grid slot on race day, else 0.
    double lightsRowOffset = 0;
    // Race day: `bg1` joins at GO.
    bool backgroundEngines = false;
};

class StartSequence {
  public:
    static constexpr double kRainSetUpMs = 500;
    static constexpr double kLightsStartMs = 6900;
    static constexpr double kLightTickMs = 800;
    static constexpr int kLightTicks = 5;  // four lamps, then GO
    // Asked as good as at once: the ticks follow one a frame after the first light.
    static constexpr double kRevUpTickMs = 0.01;
    static constexpr int kRevUpTicks = 15;
    static constexpr double kRevUpStep = 0.05;
    static constexpr double kRevUpLimit = 2.5;
    static constexpr double kLampOnMs = 300;
    static constexpr double kTargetFadeMs = 300;
    static constexpr int kLamps = 5;
    static constexpr double kLampOffAlpha = 0.6;
    static constexpr double kLampsTopY = 150;  // red and grey lamp 1, before the row offset
    static constexpr double kLampSpacingY = 24;
    static constexpr double kRedLampX = 37;
    static constexpr double kGreyLampX = 20;
    static constexpr double kLampSide = 15;
    static constexpr double kLampRotation = 270;

    // Everything is registered under `context.owner`. `targetMarker` may be null. `onGo` runs
    // at GO after `driving enabled` is set and before the sprays start: it attaches the race
    // update, the contact handler and the pause button's tap, and shows the pause button.
    StartSequence(engine::SceneContext& context, engine::Group& sceneGroup, RaceCamera& camera,
                  CarState& car, RaceSounds& sounds, Rain& rain, engine::DisplayPtr targetMarker,
                  StartOptions options, std::function<void()> onGo);
    ~StartSequence();
    StartSequence(const StartSequence&) = delete;
    StartSequence& operator=(const StartSequence&) = delete;

    // The end of the build: stops all audio, starts the rain loop, builds the lights panel,
    // starts the engine loop, registers the intro zoom and starts the rain set-up and lights
    // timers. Once.
    void begin();
    // Cancels whatever is pending (timers, the intro zoom) and stops the rain. Twice is once.
    void stop();

    bool begun() const { return begun_; }
    bool wentGo() const { return wentGo_; }
    // Red lamps switched on so far, 0..5.
    int lampsOn() const { return lightsStarted_ ? lightCounter_ - 1 : 0; }

    // The lights panel (after begin()); k is 1..5.
    const std::shared_ptr<engine::Image>& panelBackground() const { return background_; }
    const std::shared_ptr<engine::Image>& redLamp(int k) const { return redLamps_.at(k - 1); }
    const std::shared_ptr<engine::Image>& greyLamp(int k) const { return greyLamps_.at(k - 1); }

  private:
    void buildLightsPanel();
    void lightsStart();
    void lightTick();
    void revUpTick();
    void go();
    void cancelPending();

    engine::SceneContext& context_;
    engine::Group& sceneGroup_;
    RaceCamera& camera_;
    CarState& car_;
    RaceSounds& sounds_;
    Rain& rain_;
    engine::DisplayPtr targetMarker_;
    StartOptions options_;
    std::function<void()> onGo_;

    std::shared_ptr<engine::Image> background_;
    std::array<std::shared_ptr<engine::Image>, kLamps> redLamps_;
    std::array<std::shared_ptr<engine::Image>, kLamps> greyLamps_;

    engine::FrameListenerId introZoom_ = 0;
    engine::TimerId rainSetUpTimer_ = 0;
    engine::TimerId lightsStartTimer_ = 0;
    engine::TimerId lightTickTimer_ = 0;
    engine::TimerId revUpTimer_ = 0;
    int lightCounter_ = 2;  // red lamp the next light tick switches on; 6 means GO
    bool begun_ = false;
    bool lightsStarted_ = false;
    bool wentGo_ = false;
    bool stopped_ = false;
};

}  // namespace race
