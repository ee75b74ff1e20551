// The player's tyres: wear, grip, the gauge, the blow-out and the pit stop.
//
// TyreWear is the rule alone, with no display, no audio and no clock: the driving model calls
// its wear step first in every steering frame and its flat-tyre step in every on-track frame
// with a blown tyre, so a test or the racing-line autopilot can drive it frame by frame. It writes
// this frame's grip fractions, the top speed and `CarState::tyreBlown` on the car it is given and
// says what the frame asks for (a voice, the gauge blink).
//
//   fresh (wear 0 .. 0.55) -> pit called (above 0.55) -> gauge blinking (0.7 or more)
//     -> blown (the first steering frame after the wear passed 0.9) -> a pit stop: fresh again
//
// Tyres is the race scene's side of it: the gauge (labelled "FUEL:", though it shows the wear),
// its blink, the pit-call and blow-out voices on channel 5, and the pit stop that the pit sensor
// starts. A pit stop holds the car for 5.5 s on timers while the clocks and the opponents run
// on; its end fits new tyres and lets the car drive again. Every timer is registered under the
// scene's owner and is also cancelled by cancelTimers(), which the scene's one clean-up runs.
#pragma once

#include <functional>
#include <memory>

#include "engine/display/display.h"
#include "engine/loop/timers.h"
#include "engine/loop/transitions.h"
#include "race/car_model.h"
#include "race/car_state.h"
#include "race/race_sounds.h"

namespace engine {
class Audio;
class Random;
struct SceneContext;
struct SoundHandle;
}  // namespace engine
namespace startup {
struct Sounds;
}

namespace race {

// The wear multiplier of track 1..10; any other number gives 1.
double trackWearFactor(int track);

// Whether a car's rain spray comes back when the car leaves the pit sensor. The player's does
// only before the finish, which hides it for good; an opponent's only while it races (alpha 1):
// finished opponents (0.4) and the absent ones of the solo sessions (0) keep theirs hidden.
bool sprayReturnsAtPitSensorEnd(int carNumber, bool playerFinished, double opponentAlpha);

namespace tyre {
inline constexpr double kPitCallWear = 0.55;     // above it the pit call plays
inline constexpr double kMidWear = 0.4;          // from here the wear costs more grip, rain or not
inline constexpr double kHighWear = 0.7;         // from here more again, and the gauge blinks
inline constexpr double kBlowOutWear = 0.9;      // above it the next steering frame blows the tyre
inline constexpr double kWearPerFactor = 0.001;  // halved: 0.0005 x F a steering frame

inline constexpr double kRainSlideFraction = 0.65;  // steering in the rain on fresh tyres
inline constexpr double kRainGripFraction = 0.35;
inline constexpr double kBlowOutFraction = 0.5;  // slide and grip in the frame of the blow-out
inline constexpr double kLowGripLoss = 0.00005;  // x F, moved from grip to slide each frame
inline constexpr double kMidGripLoss = 0.000125;
inline constexpr double kHighGripLoss = 0.00025;

inline constexpr double kBlownSpeedDivisor = 3;  // top speed while blown

inline constexpr int kFirstFlatVibrationFrames = 40;  // on-track frames to the first pulse
inline constexpr int kFlatVibrationMinFrames = 20;    // then a random interval of 20 .. 33
inline constexpr int kFlatVibrationMaxFrames = 33;

// Gauge, content points in the scene group.
inline constexpr double kLabelX = 400, kLabelY = 20, kLabelSize = 9;
inline constexpr double kGaugeX = 440, kGaugeY = 20;
inline constexpr double kFrameWidth = 14, kFrameHeight = 30, kFrameStroke = 1;
inline constexpr double kBarWidth = 10;
inline constexpr double kBarFullHeight = 26;     // at rest y kGaugeY
inline constexpr double kBarShrinkPerWear = 30;  // height lost per unit of wear
inline constexpr double kBarDropPerWear = 15;    // centre moved down: the bottom stays at y 33
inline constexpr double kBarMinHeight = 2;       // at or below it the bar stops shrinking

inline constexpr double kGaugeBlinkMs = 500;
inline constexpr int kGaugeBlinkTicks = 1000;

// Pit stop.
inline constexpr double kPitStopMs = 5500;
inline constexpr double kBannerX = 240, kBannerY = 100;
inline constexpr double kBannerWidth = 200, kBannerHeight = 25;
inline constexpr double kBannerBlinkMs = 250;
inline constexpr int kBannerBlinkTicks = 20;  // shown ten times, hidden at the end
inline constexpr double kBannerFadeMs = 200;
inline constexpr double kPauseButtonDimmedAlpha = 0.5;
}  // namespace tyre

struct TyreState {
    double wear = 0;               // 0 up to just above 0.9
    bool pitCallGiven = false;     // the pit call has played since the last new tyres
    bool gaugeBlinking = false;    // the gauge blink has been started
    int flatVibrationCounter = 0;  // on-track frames since the last flat-tyre pulse
    int flatVibrationIntervalFrames = tyre::kFirstFlatVibrationFrames;
    // The top speed before the blow-out, content units per frame; given back at the pit stop.
    // 0 while the tyre is intact.
    double intactTopSpeed = 0;
};

// The gauge's red bar as the wear leaves it, content points (centre y).
struct GaugeBar {
    double height = tyre::kBarFullHeight;
    double y = tyre::kGaugeY;
};

// What one wear step asks of the scene.
struct WearEvents {
    bool pitCall = false;     // one of the two pit calls on channel 5
    bool blowOut = false;     // `BlownTyreSound` on channel 5
    bool startBlink = false;  // start the gauge blink
    bool barChanged = false;  // the bar takes bar()
};

class TyreWear {
  public:
    // `wearFactor` is the track's (trackWearFactor); `raining` gives fresh tyres the rain grip.
    TyreWear(double wearFactor, bool raining);

    // First thing of a steering frame, at any speed. Writes this frame's slide and grip fractions
    // (already reset to 0.58 and 0.42 by the update), and at the blow-out `tyreBlown` and the
    // top speed.
    WearEvents wearStep(CarState& car);
    // Every on-track frame while the tyre is blown: true when the device vibrates now. Draws the
    // next interval from `random` at each pulse.
    bool flatTyreStep(engine::Random& random);
    // New tyres at the end of a pit stop: wear 0, no pit call given, no blink, the bar full, and
    // a blown tyre's top speed given back. The flat-tyre counter and interval keep their values.
    void renew(CarState& car);

    const TyreState& state() const { return state_; }
    const GaugeBar& bar() const { return bar_; }
    double wearFactor() const { return wearFactor_; }
    bool raining() const { return raining_; }

  private:
    double wearFactor_;
    bool raining_;
    TyreState state_;
    GaugeBar bar_;
};

struct TyreHooks {
    // The pause button's alpha: 0.5 when a pit stop starts, 1 at its end. Optional.
    std::function<void(double alpha)> pauseButtonAlpha;
};

class Tyres {
  public:
    // Everything is registered under `context.owner`. `car`, `random`, `sounds` and `context`
    // must outlive the tyres; `audio` may be null; `soundOn` reads the live "SoundOn".
    Tyres(engine::SceneContext& context, CarState& car, engine::Random& random,
          engine::Audio* audio, const startup::Sounds& sounds, std::function<bool()> soundOn,
          double wearFactor, bool raining, TyreHooks hooks = {});
    ~Tyres();
    Tyres(const Tyres&) = delete;
    Tyres& operator=(const Tyres&) = delete;

    // Build steps: the "FUEL:" label (with the HUD texts), the frame and the red bar (after the
    // pause button), the hidden pit-stop banner (last of the HUD).
    void buildLabel(engine::Group& sceneGroup);
    void buildGauge(engine::Group& sceneGroup);
    void buildBanner(engine::Group& sceneGroup);

    // CarModelHooks::tyreWear.
    void wearStep(CarState& car);
    // CarModelHooks::flatTyre: asks the frame for a vibration pulse when one is due.
    void flatTyre(CarState& car, FrameEvents& events);
    // ContactHooks::pitStopStart: the contact handler has already cleared `driving enabled` (and
    // hidden the spray). Dims the pause button, plays the pit-stop sound, blinks the banner and
    // sets the end 5500 ms later. A touch while a stop runs (only possible after the finish, when
    // the car is not held) starts the stop over.
    void pitStopStart();
    bool pitStopRunning() const { return pitStopEnd_ != 0; }

    // The clean-up: the gauge blink, the banner blink and its fade, the pit stop's end. Twice is
    // once; nothing starts afterwards.
    void cancelTimers();

    TyreWear& model() { return model_; }
    const TyreState& state() const { return model_.state(); }
    TyreHooks& hooks() { return hooks_; }

    // What the build made (null before its step).
    const std::shared_ptr<engine::Text>& label() const { return label_; }
    const std::shared_ptr<engine::Rect>& gaugeFrame() const { return frame_; }
    const std::shared_ptr<engine::Rect>& gaugeBar() const { return bar_; }
    const std::shared_ptr<engine::Image>& banner() const { return banner_; }
    bool bannerShown() const { return bannerShown_; }

  private:
    void gaugeBlinkTick();
    void bannerBlinkTick();
    void pitStopEnd();
    void stopGaugeBlink();
    void stopPitStopTimers();
    void play(const engine::SoundHandle& sound, int channel);

    engine::SceneContext& context_;
    CarState& car_;
    engine::Random& random_;
    engine::Audio* audio_;
    const startup::Sounds& sounds_;
    std::function<bool()> soundOn_;
    TyreHooks hooks_;
    TyreWear model_;

    std::shared_ptr<engine::Text> label_;
    std::shared_ptr<engine::Rect> frame_;
    std::shared_ptr<engine::Rect> bar_;
    std::shared_ptr<engine::Image> banner_;

    engine::TimerId gaugeBlink_ = 0;
    bool barHiddenByBlink_ = false;  // the blink's toggle: the next tick shows the bar
    engine::TimerId bannerBlink_ = 0;
    engine::TweenId bannerFade_ = 0;
    bool bannerShown_ = false;
    engine::TimerId pitStopEnd_ = 0;
    bool cancelled_ = false;
};

}  // namespace race
