// The pause button and the pause menu of a race.
//
// From GO the pause button, or the back key while the button shows at full alpha, halts the
// race: every channel stops, the race update, the contact handler and the steering touches come
// off (the steer input keeps its value), a dark overlay covers the race and the menu's nine
// images come up from below the screen. The clocks count frames of the race update, so they
// stand still; timers and tweens go on (the blinks, the end-of-race timer, the rain). Resuming
// starts the loops again when sound is on and puts everything back. While driving is disabled
// (a pit stop) the toggle does nothing; the pit stop also dims the button, which idles the back
// key.
//
//   continue   the pause toggle
//   camera     the next camera mode (its scale at once, under the overlay); stores "Camera"
//   sound      flips the sound setting; stores "SoundOn" (nothing starts or stops now)
//   vibration  flips the vibration setting (one pulse when switched on); stores "VibeOn"
//   end        the race end's end action
//
// Each of the three settings is stored in "scores" and saved at once. The menu's taps act only
// while paused: parked below the screen, its buttons still lie under a tall window's letterbox
// bar, which must not pause or end the race.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/display/display.h"

namespace engine {
class Box;
struct SceneContext;
}  // namespace engine

namespace race {

class RaceCamera;
struct CarState;

namespace pause {
inline constexpr double kButtonX = 20, kButtonY = 20, kButtonSide = 30;  // "images/pause.png"
inline constexpr double kButtonStartAlpha = 0.5;                         // until GO
inline constexpr double kOverlayWidth = 800, kOverlayHeight = 600;       // black, at (240, 160)
inline constexpr double kOverlayX = 240, kOverlayY = 160;
inline constexpr double kOverlayPausedAlpha = 0.7;
inline constexpr double kMenuX = 240, kMenuWidth = 200, kMenuHeight = 40;
// Shown places of continue, camera, sound, vibration and end; parked 320 lower, off the screen.
inline constexpr std::array<double, 5> kShownY = {40, 100, 160, 220, 280};
inline constexpr double kParkedDrop = 320;
inline constexpr double kHiddenChoiceAlpha = 0.01;  // unseen camera images, still touchable
inline constexpr double kFadeMs = 300;
}  // namespace pause

struct PauseMenuHooks {
    std::function<void()> stopAudio;   // pausing: every channel
    std::function<void()> haltRace;    // pausing: update, contact handler, steering touches off
    std::function<void()> startAudio;  // resuming: the loops, each only while sound is on
    std::function<void()> resumeRace;  // resuming: update, contact handler, touches on again
    std::function<void()> vibrate;     // one pulse (vibration has just been switched on)
    std::function<void()> end;         // the end button
};

class PauseMenu {
  public:
    enum Button { Continue = 0, Camera = 1, Sound = 2, Vibration = 3, End = 4 };

    // `soundOn` and `vibeOn` are the scene's live settings, which the menu flips; `car` gives
    // `driving enabled`. Everything must outlive the menu. `session` picks the end button's image.
    PauseMenu(engine::SceneContext& context, engine::Box& scores, const CarState& car,
              RaceCamera& camera, bool& soundOn, bool& vibeOn, int session, PauseMenuHooks hooks);
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // Build steps: the pause button with the HUD (alpha 0.5, no tap yet); the overlay and the
    // nine images, parked; the five menu taps.
    void buildButton(engine::Group& sceneGroup);
    void buildMenu(engine::Group& sceneGroup);
    void attachMenuTaps();
    // GO: the pause button's tap, the button at alpha 1.
    void go();
    // The pit stop dims the button to 0.5 and gives it 1 again.
    void setButtonAlpha(double alpha);

    // The pause toggle: pauses or resumes; nothing while driving is disabled, before GO or after
    // detachTaps().
    void toggle();
    // The back action: the toggle while the button shows at exactly alpha 1.
    void backKey();
    void cycleCamera();
    void toggleSound();
    void toggleVibration();

    // The clean-up (and the race end): the pause button's and the menu's taps. Afterwards
    // nothing here acts. Twice is once.
    void detachTaps();

    bool paused() const { return paused_; }
    bool wentGo() const { return wentGo_; }

    // What the build made (null before its step).
    const std::shared_ptr<engine::Image>& button() const { return button_; }
    const std::shared_ptr<engine::Rect>& overlay() const { return overlay_; }
    const std::shared_ptr<engine::Image>& cameraImage(int mode) const;  // 1..3
    const std::shared_ptr<engine::Image>& soundOffImage() const { return soundImages_[1]; }
    const std::shared_ptr<engine::Image>& vibeOffImage() const { return vibeImages_[1]; }
    // The nine images, bottom to top.
    std::array<std::shared_ptr<engine::Image>, 9> images() const;

  private:
    void pauseRace();
    void resumeRace();
    void endRace();
    void moveMenu(double dy);
    void fadeTo(const std::shared_ptr<engine::Image>& image, double alpha);
    void onTap(const std::shared_ptr<engine::Image>& image, void (PauseMenu::*action)());

    engine::SceneContext& context_;
    engine::Box& scores_;
    const CarState& car_;
    RaceCamera& camera_;
    bool& soundOn_;
    bool& vibeOn_;
    int session_;
    PauseMenuHooks hooks_;

    std::shared_ptr<engine::Image> button_;
    std::shared_ptr<engine::Rect> overlay_;
    std::shared_ptr<engine::Image> continue_;
    std::array<std::shared_ptr<engine::Image>, 3> cameraImages_;  // modes 1..3
    std::array<std::shared_ptr<engine::Image>, 2> soundImages_;   // on, off (on top)
    std::array<std::shared_ptr<engine::Image>, 2> vibeImages_;    // on, off (on top)
    std::shared_ptr<engine::Image> end_;

    bool paused_ = false;
    bool wentGo_ = false;
    bool detached_ = false;
};

}  // namespace race
