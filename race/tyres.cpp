/*
 * Ages the tyres by one step per steering frame and turns the thresholds they pass into grip
 * changes, sounds, gauge updates and timers. TyreWear does the arithmetic and reports what
 * happened in WearEvents; Tyres hands the car through and acts on the report. A pit stop runs on
 * two timers, and the later one ends in pitStopEnd, which renews the model, resets the bar and
 * releases the car. Timer and tween ids double as state: 0 means nothing is pending, so callbacks
 * clear their id when a run ends. After cancelTimers the wear can still rise, but no new timer
 * starts.
 */
#include "race/tyres.h"

#include <array>
#include <string>

#include "engine/audio/audio.h"
#include "engine/device/random.h"
#include "engine/display/stage.h"
#include "engine/loop/scene_manager.h"
#include "startup/assets.h"
#include "startup/sounds.h"

namespace race {

namespace {

// Tracks 1..10.
constexpr std::array<double, 10> kTrackWearFactors = {2.7, 1.3, 1.7, 1.1, 1.4,
                                                      1.1, 1.1, 1,   1.1, 0.9};

}  // namespace

double trackWearFactor(int track) {
    // Checked before the cast below, where track 0 would wrap to a huge index. Track 1 reads entry
    // 0, which is 2.7; track 11 gets the neutral 1.
    if (track < 1 || track > static_cast<int>(kTrackWearFactors.size())) return 1;
    return kTrackWearFactors[static_cast<std::size_t>(track - 1)];
}

bool sprayReturnsAtPitSensorEnd(int carNumber, bool playerFinished, double opponentAlpha) {
    // Car 1 is judged by the finish flag alone. For other numbers that flag is ignored and the
    // comparison is exact, so an alpha of 0.4 gives false.
    if (carNumber == 1) return !playerFinished;
    return opponentAlpha == 1;
}

// --- TyreWear ---

TyreWear::TyreWear(double wearFactor, bool raining) : wearFactor_(wearFactor), raining_(raining) {}

// Tests the wear left by earlier frames before adding this frame's share, so the step that passes
// 0.9 still ends normally and the next one blows the tyre.
WearEvents TyreWear::wearStep(CarState& car) {
    using namespace tyre;
    WearEvents events;
    if (state_.wear > kBlowOutWear) {
        // The flag lets this block run once per set of tyres. Without it every later frame would
        // divide the top speed again and overwrite the saved speed with a reduced one.
        if (!car.tyreBlown) {
            car.tyreBlown = true;
            car.slideFraction = kBlowOutFraction;
            car.gripFraction = kBlowOutFraction;
            state_.intactTopSpeed = car.topSpeed;
            car.topSpeed /= kBlownSpeedDivisor;
            events.blowOut = true;
        }
        return events;  // worn out: nothing rises any more
    }

    // With factor 2.7 a step adds 0.001 x 2.7 / 2 = 0.00135: the pit call comes on step 408, wear
    // first exceeds 0.9 on step 667, and step 668 is the blow-out.
    state_.wear += kWearPerFactor * wearFactor_ / 2;
    const double wear = state_.wear;
    if (wear > kPitCallWear && !state_.pitCallGiven) {
        state_.pitCallGiven = true;
        events.pitCall = true;
    }
    // The bar shrinks from the top; once at 2 or below it stays until new tyres.
    if (bar_.height > kBarMinHeight) {
        // Worked out from the total wear, so no rounding piles up. At wear 0.5 the height is 26 -
        // 15 = 11 and the centre 20 + 7.5 = 27.5. Without the stop at 2, wear 0.9 would give a
        // height of -1.
        bar_.height = kBarFullHeight - kBarShrinkPerWear * wear;
        bar_.y = kGaugeY + kBarDropPerWear * wear;
        events.barChanged = true;
    }
    // This frame's values only: the update resets them every frame, so nothing builds up.
    if (wear < kMidWear) {
        if (raining_) {
            // Rain sets both fractions outright, so the track factor plays no part in this branch.
            car.slideFraction = kRainSlideFraction;
            car.gripFraction = kRainGripFraction;
        } else {
            // What slide gains, grip loses, so their sum stays the same. Factor 2.7 moves
            // 0.000135, turning 0.58 and 0.42 into 0.580135 and 0.419865.
            car.slideFraction += kLowGripLoss * wearFactor_;
            car.gripFraction -= kLowGripLoss * wearFactor_;
        }
    } else if (wear < kHighWear) {
        car.slideFraction += kMidGripLoss * wearFactor_;
        car.gripFraction -= kMidGripLoss * wearFactor_;
    } else {
        car.slideFraction += kHighGripLoss * wearFactor_;
        car.gripFraction -= kHighGripLoss * wearFactor_;
        // Stays set until renew, so the scene is asked to start the blink once and not in every
        // frame.
        if (!state_.gaugeBlinking) {
            state_.gaugeBlinking = true;
            events.startBlink = true;
        }
    }
    return events;
}

// Pulses on the 40th call at first, then after each drawn interval. The equality test needs the
// counter to start below the interval, which the reset to 0 ensures. As renew leaves both alone, a
// flat ended after 15 of 40 calls lets the next one pulse on its 25th.
bool TyreWear::flatTyreStep(engine::Random& random) {
    if (++state_.flatVibrationCounter != state_.flatVibrationIntervalFrames) return false;
    state_.flatVibrationCounter = 0;
    state_.flatVibrationIntervalFrames =
        random.draw(tyre::kFlatVibrationMinFrames, tyre::kFlatVibrationMaxFrames);
    return true;
}

void TyreWear::renew(CarState& car) {
    state_.pitCallGiven = false;
    // Only a blown tyre has had its speed cut, so a stop on merely worn tyres must leave the top
    // speed as it is.
    if (car.tyreBlown) {
        // The speed saved at the blow-out, exactly: a third times three is not always the same
        // number again.
        car.topSpeed = state_.intactTopSpeed > 0 ? state_.intactTopSpeed
                                                 : car.topSpeed * tyre::kBlownSpeedDivisor;
        car.tyreBlown = false;
    }
    state_.intactTopSpeed = 0;
    state_.gaugeBlinking = false;
    bar_ = GaugeBar{};
    state_.wear = 0;
}

// --- Tyres ---

Tyres::Tyres(engine::SceneContext& context, CarState& car, engine::Random& random,
             engine::Audio* audio, const startup::Sounds& sounds, std::function<bool()> soundOn,
             double wearFactor, bool raining, TyreHooks hooks)
    : context_(context),
      car_(car),
      random_(random),
      audio_(audio),
      sounds_(sounds),
      soundOn_(std::move(soundOn)),
      hooks_(std::move(hooks)),
      model_(wearFactor, raining) {}

Tyres::~Tyres() {
    // The timers hold callbacks into this object; the scene's release would cancel them too.
    cancelTimers();
}

void Tyres::buildLabel(engine::Group& sceneGroup) {
    engine::TextOptions text;
    text.text = "FUEL:";
    text.x = tyre::kLabelX;
    text.y = tyre::kLabelY;
    text.fontSize = tyre::kLabelSize;
    text.color = engine::Color{1, 1, 1, 1};
    label_ = context_.stage.newText(sceneGroup, text);
    label_->name = "tyreGaugeLabel";
}

void Tyres::buildGauge(engine::Group& sceneGroup) {
    using namespace tyre;
    frame_ = context_.stage.newRect(sceneGroup, kGaugeX, kGaugeY, kFrameWidth, kFrameHeight);
    // Alpha 0 in the fill leaves just the outline. The bar shares the frame's centre and, at 10 by
    // 26 inside 14 by 30, starts with a margin of 2 on every side.
    frame_->fill = engine::Color{1, 1, 1, 0};
    frame_->stroke = engine::Color{1, 1, 1, 1};
    frame_->strokeWidth = kFrameStroke;
    frame_->name = "tyreGaugeFrame";
    bar_ = context_.stage.newRect(sceneGroup, kGaugeX, kGaugeY, kBarWidth, kBarFullHeight);
    bar_->fill = engine::Color{1, 0, 0, 1};
    bar_->name = "tyreGaugeBar";
}

void Tyres::buildBanner(engine::Group& sceneGroup) {
    using namespace tyre;
    banner_ = context_.stage.newImage(sceneGroup, std::string(assets::race::kPitStopBanner),
                                      kBannerX, kBannerY, kBannerWidth, kBannerHeight);
    banner_->alpha = 0;
    banner_->name = "pitStopBanner";
}

// The car passed in must be the one given to the constructor, because pitStopEnd renews car_ with
// the speed saved here. A blow-out and a pit call cannot fall in the same step, as the model
// returns early on a blow-out.
void Tyres::wearStep(CarState& car) {
    const WearEvents events = model_.wearStep(car);
    if (events.blowOut) play(sounds_.BlownTyreSound, kVoiceChannel);
    if (events.pitCall) {
        // Drawn with sound off too, so the draws that follow do not depend on the setting.
        const int call = random_.draw(1, 2);
        play(sounds_.PitSound[static_cast<std::size_t>(call)], kVoiceChannel);
    }
    if (events.barChanged && bar_) {
        bar_->height = model_.bar().height;
        bar_->y = model_.bar().y;
    }
    if (events.startBlink && !cancelled_) {
        stopGaugeBlink();
        gaugeBlink_ = context_.timers.performWithDelay(
            context_.owner, tyre::kGaugeBlinkMs,
            [this](const engine::TimerEvent& tick) {
                // The last tick clears the id, so a finished timer is not cancelled later. The
                // tick count is even, so the run ends with the bar shown.
                if (tick.count >= tyre::kGaugeBlinkTicks) gaugeBlink_ = 0;
                gaugeBlinkTick();
            },
            tyre::kGaugeBlinkTicks);
    }
}

void Tyres::gaugeBlinkTick() {
    barHiddenByBlink_ = !barHiddenByBlink_;
    if (bar_) bar_->alpha = barHiddenByBlink_ ? 0 : 1;
}

void Tyres::flatTyre(CarState&, FrameEvents& events) {
    // Only ever sets the flag, so a vibration already asked for in this frame is kept.
    if (model_.flatTyreStep(random_)) events.vibrate = true;
}

void Tyres::pitStopStart() {
    if (cancelled_) return;
    stopPitStopTimers();
    if (hooks_.pauseButtonAlpha) hooks_.pauseButtonAlpha(tyre::kPauseButtonDimmedAlpha);
    play(sounds_.PitStopSound, kPitStopChannel);
    bannerShown_ = false;  // the first tick shows it
    // Twenty ticks of 250 ms end at 5000 ms and the last fade takes 200 ms, so the banner is gone
    // before the stop ends at 5500 ms.
    bannerBlink_ = context_.timers.performWithDelay(
        context_.owner, tyre::kBannerBlinkMs,
        [this](const engine::TimerEvent& tick) {
            if (tick.count >= tyre::kBannerBlinkTicks) bannerBlink_ = 0;
            bannerBlinkTick();
        },
        tyre::kBannerBlinkTicks);
    pitStopEnd_ = context_.timers.performWithDelay(context_.owner, tyre::kPitStopMs,
                                                   [this](const engine::TimerEvent&) {
                                                       // Cleared first, so pitStopRunning() is already
                                                       // false when pitStopEnd calls the hook.
                                                       pitStopEnd_ = 0;
                                                       pitStopEnd();
                                                   });
}

void Tyres::bannerBlinkTick() {
    bannerShown_ = !bannerShown_;
    if (!banner_) return;
    // A fade still under way would go on changing the alpha against the new one.
    if (bannerFade_) context_.transitions.cancel(bannerFade_);
    engine::TweenParams fade;
    fade.alpha = bannerShown_ ? 1 : 0;
    fade.timeMs = tyre::kBannerFadeMs;
    fade.onComplete = [this] { bannerFade_ = 0; };
    bannerFade_ = context_.transitions.to(context_.owner, banner_, std::move(fade));
}

void Tyres::pitStopEnd() {
    model_.renew(car_);
    // A blink that comes later hides the bar first again.
    stopGaugeBlink();
    if (bar_) {
        bar_->height = tyre::kBarFullHeight;
        bar_->y = tyre::kGaugeY;
        bar_->alpha = 1;
    }
    car_.drivingEnabled = true;
    if (hooks_.pauseButtonAlpha) hooks_.pauseButtonAlpha(1);
}

// Resets the toggle but not the bar's alpha. The blink may stop while the bar is hidden, which is
// why pitStopEnd sets the alpha to 1 itself.
void Tyres::stopGaugeBlink() {
    if (gaugeBlink_) context_.timers.cancel(gaugeBlink_);
    gaugeBlink_ = 0;
    barHiddenByBlink_ = false;
}

void Tyres::stopPitStopTimers() {
    if (bannerBlink_) context_.timers.cancel(bannerBlink_);
    if (bannerFade_) context_.transitions.cancel(bannerFade_);
    if (pitStopEnd_) context_.timers.cancel(pitStopEnd_);
    bannerBlink_ = 0;
    bannerFade_ = 0;
    pitStopEnd_ = 0;
}

void Tyres::cancelTimers() {
    if (cancelled_) return;
    // Never set back. A pit stop cut off here does not reach pitStopEnd, so the tyres are not
    // renewed and drivingEnabled stays as it was.
    cancelled_ = true;
    stopGaugeBlink();
    stopPitStopTimers();
}

void Tyres::play(const engine::SoundHandle& sound, int channel) {
    // The setting is asked at every call, so a change applies from the next sound on.
    if (!audio_ || !soundOn_ || !soundOn_()) return;
    engine::PlayOptions options;
    options.channel = channel;
    options.fadeInMs = kVoiceFadeInMs;
    audio_->play(sound, options);
}

}  // namespace race
