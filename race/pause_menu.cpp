/*
 * Shows a race's pause button and menu, and turns taps and the back key into calls on the hooks,
 * the camera and two setting flags owned by the scene. The images are built once, and pausing or
 * resuming only shifts them by a fixed distance, so the two must strictly alternate; toggle is
 * their one caller and picks between them by paused_. The build steps come before attachMenuTaps
 * and go, because onTap skips an image that does not exist yet. Once detached_ is set nothing
 * clears it, so a detached menu stays idle.
 */
#include "race/pause_menu.h"

#include <string>

#include "engine/display/stage.h"
#include "engine/loop/scene_manager.h"
#include "engine/store/store.h"
#include "race/car_state.h"
#include "race/start_camera.h"
#include "startup/assets.h"

namespace race {

namespace {

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

}  // namespace

PauseMenu::PauseMenu(engine::SceneContext& context, engine::Box& scores, const CarState& car,
                     RaceCamera& camera, bool& soundOn, bool& vibeOn, int session,
                     PauseMenuHooks hooks)
    : context_(context),
      scores_(scores),
      car_(car),
      camera_(camera),
      soundOn_(soundOn),
      vibeOn_(vibeOn),
      session_(session),
      hooks_(std::move(hooks)) {}

PauseMenu::~PauseMenu() {
    // The taps call into this object.
    detachTaps();
}

void PauseMenu::buildButton(engine::Group& sceneGroup) {
    using namespace pause;
    button_ = context_.stage.newImage(sceneGroup, std::string(assets::race::kPause), kButtonX,
                                      kButtonY, kButtonSide, kButtonSide);
    button_->alpha = kButtonStartAlpha;
    button_->name = "pauseButton";
}

void PauseMenu::buildMenu(engine::Group& sceneGroup) {
    using namespace pause;
    overlay_ =
        context_.stage.newRect(sceneGroup, kOverlayX, kOverlayY, kOverlayWidth, kOverlayHeight);
    overlay_->fill = engine::Color{0, 0, 0, 1};
    overlay_->alpha = 0;
    overlay_->name = "pauseOverlay";

    // The button's enum value indexes kShownY, so the order of Button and of that array must
    // agree.
    auto make = [&](std::string path, Button row, const char* name) {
        // Continue, shown at 40, is built at 360 and End, shown at 280, at 600; moveMenu later
        // takes off the same 320.
        auto image = context_.stage.newImage(sceneGroup, path, kMenuX, kShownY[row] + kParkedDrop,
                                             kMenuWidth, kMenuHeight);
        image->name = name;
        return image;
    };
    continue_ = make(std::string(assets::common::kContinue), Continue, "pauseContinue");
    for (int mode = 1; mode <= 3; ++mode) {
        auto& image = cameraImages_[static_cast<std::size_t>(mode - 1)];
        image = make(assets::cameraButton(mode), Camera, "pauseCamera");
        image->alpha = mode == camera_.mode() ? 1 : kHiddenChoiceAlpha;
    }
    soundImages_[0] = make(std::string(assets::common::kSoundOn), Sound, "pauseSoundOn");
    soundImages_[1] = make(std::string(assets::common::kSoundOff), Sound, "pauseSoundOff");
    // Only the off image changes its alpha: at 0 it uncovers the on image below it, at 1 it lies
    // over it.
    soundImages_[1]->alpha = soundOn_ ? 0 : 1;
    vibeImages_[0] = make(std::string(assets::common::kVibeOn), Vibration, "pauseVibeOn");
    vibeImages_[1] = make(std::string(assets::common::kVibeOff), Vibration, "pauseVibeOff");
    vibeImages_[1]->alpha = vibeOn_ ? 0 : 1;
    end_ = make(std::string(assets::pauseEndButton(session_)), End, "pauseEnd");
}

void PauseMenu::onTap(const std::shared_ptr<engine::Image>& image, void (PauseMenu::*action)()) {
    if (!image) return;
    // Settled when the tap is attached: the pause button must work while the race runs, the menu's
    // images only while it is paused.
    const bool menuButton = image != button_;
    image->addTapListener([this, action, menuButton](const engine::TapEvent&) {
        if (!detached_ && (paused_ || !menuButton)) (this->*action)();
        return true;  // one tap, one action: the stacked images of a button are one button
    });
}

void PauseMenu::attachMenuTaps() {
    onTap(continue_, &PauseMenu::toggle);
    for (const auto& image : cameraImages_) onTap(image, &PauseMenu::cycleCamera);
    for (const auto& image : soundImages_) onTap(image, &PauseMenu::toggleSound);
    for (const auto& image : vibeImages_) onTap(image, &PauseMenu::toggleVibration);
    onTap(end_, &PauseMenu::endRace);
}

// The first call counts and later ones return, or the button would get a second toggle tap. Call
// it after buildButton: with no button yet, wentGo_ is still set and the tap is never attached.
void PauseMenu::go() {
    if (wentGo_ || detached_) return;
    wentGo_ = true;
    onTap(button_, &PauseMenu::toggle);
    setButtonAlpha(1);
}

void PauseMenu::setButtonAlpha(double alpha) {
    if (button_) button_->alpha = alpha;
}

// The driving check also covers resuming, so the continue button does nothing while driving is
// disabled.
void PauseMenu::toggle() {
    if (detached_ || !wentGo_ || !car_.drivingEnabled) return;
    if (paused_)
        resumeRace();
    else
        pauseRace();
}

void PauseMenu::backKey() {
    // An exact comparison works because go sets a literal 1 and this class never fades the button.
    if (button_ && button_->alpha == 1) toggle();
}

// paused_ changes between the two hooks: stopAudio still finds paused() false, haltRace already
// finds it true. resumeRace keeps the mirrored order.
void PauseMenu::pauseRace() {
    if (hooks_.stopAudio) hooks_.stopAudio();
    paused_ = true;
    if (hooks_.haltRace) hooks_.haltRace();
    if (overlay_) overlay_->alpha = pause::kOverlayPausedAlpha;
    moveMenu(-pause::kParkedDrop);
}

void PauseMenu::resumeRace() {
    if (hooks_.startAudio) hooks_.startAudio();
    paused_ = false;
    if (hooks_.resumeRace) hooks_.resumeRace();
    if (overlay_) overlay_->alpha = 0;
    moveMenu(pause::kParkedDrop);
}

// The shift is relative and has no limit, so each move up needs one move down: a second pause in a
// row would take continue from 40 to -280.
void PauseMenu::moveMenu(double dy) {
    for (const auto& image : images())
        if (image) image->y += dy;
}

void PauseMenu::fadeTo(const std::shared_ptr<engine::Image>& image, double alpha) {
    if (!image) return;
    // A quick second tap starts from where the first fade has got to.
    context_.transitions.cancelTarget(image.get());
    engine::TweenParams fade;
    fade.alpha = alpha;
    fade.timeMs = pause::kFadeMs;
    context_.transitions.to(context_.owner, image, std::move(fade));
}

void PauseMenu::cycleCamera() {
    const int mode = camera_.cycleMode();
    // With a new mode of 2, image 2 fades to 1 and images 1 and 3 to 0.01, the same alphas
    // buildMenu gives them.
    for (int m = 1; m <= 3; ++m) fadeTo(cameraImage(m), m == mode ? 1 : pause::kHiddenChoiceAlpha);
    storeAndSave(scores_, "Camera", mode);
}

void PauseMenu::toggleSound() {
    soundOn_ = !soundOn_;
    fadeTo(soundOffImage(), soundOn_ ? 0 : 1);
    storeAndSave(scores_, "SoundOn", soundOn_);
}

void PauseMenu::toggleVibration() {
    vibeOn_ = !vibeOn_;
    // The flag is flipped before the hook runs, so a hook that reads the same setting finds it on.
    if (vibeOn_ && hooks_.vibrate) hooks_.vibrate();
    fadeTo(vibeOffImage(), vibeOn_ ? 0 : 1);
    storeAndSave(scores_, "VibeOn", vibeOn_);
}

void PauseMenu::endRace() {
    if (hooks_.end) hooks_.end();
}

void PauseMenu::detachTaps() {
    detached_ = true;
    for (const auto& image : images())
        if (image) image->clearListeners();
    // The pause button is not among images(), so it is cleared on its own.
    if (button_) button_->clearListeners();
}

const std::shared_ptr<engine::Image>& PauseMenu::cameraImage(int mode) const {
    // A mode outside 1..3 gets the first image, which keeps the index within the array.
    if (mode < 1 || mode > 3) mode = 1;
    return cameraImages_[static_cast<std::size_t>(mode - 1)];
}

std::array<std::shared_ptr<engine::Image>, 9> PauseMenu::images() const {
    return {continue_,        cameraImages_[0], cameraImages_[1],
            cameraImages_[2], soundImages_[0],  soundImages_[1],
            vibeImages_[0],   vibeImages_[1],   end_};
}

}  // namespace race
