// Device services of a desktop standing in for a phone: vibration, the idle timer, system UI,
// opening links, ending the app, platform and model name.
//
// Links open through the desktop's opener (xdg-open), started directly with an argument vector,
// never through a shell, and never waited for: update() reaps finished openers without
// blocking, once a frame. Only web and mail links are opened; the phone's store links have no
// store to go to here and are only logged. A desktop has no vibrator, status bar or immersive
// mode: those requests are remembered so tests and the app can read them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Device {
  public:
    // Starts the opener with the given argument vector ({program, url}); true when it started.
    using Opener = std::function<bool(const std::vector<std::string>& argv)>;

    // `openerProgram` is looked up on PATH. Default "xdg-open".
    explicit Device(std::string openerProgram = "xdg-open");
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // One pulse of the vibrator: a console line "vibrate" here.
    void vibrate();
    // Pulses asked for since the device was made.
    int vibrationCount() const { return vibrations_; }

    // On (the default): the screen may dim or lock as usual; off: it stays awake. Applied to
    // SDL's screen saver while SDL video is up; otherwise remembered and applied by update()
    // once it is.
    void setIdleTimer(bool on);
    bool idleTimer() const { return idleTimerOn_; }

    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    bool statusBarHidden() const { return statusBarHidden_; }
    void setImmersive(bool on) { immersive_ = on; }
    bool immersive() const { return immersive_; }
    void setActivityIndicator(bool shown) { activityIndicator_ = shown; }
    bool activityIndicator() const { return activityIndicator_; }

    // Opens an http, https or mailto link; true when the opener started. Any other scheme
    // (store links "market://...", file, javascript ...), an empty link or one holding a control
    // character opens nothing and gives a console line.
    bool openUrl(std::string_view url);
    // Replaces the real opener, e.g. in tests; an empty function restores it.
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // Once a frame: reaps openers that have finished, applies a pending idle-timer state.
    void update();
    // Openers started and not yet reaped.
    std::size_t runningOpeners() const { return children_.size(); }

    // The app installs what ending it means (leaving the frame loop).
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    // Marks the app as ending and calls the handler, once.
    void requestExit();
    bool exitRequested() const { return exitRequested_; }

    // "Linux".
    static std::string platformName();
    // The machine's hardware name from uname ("x86_64", "aarch64"), "unknown" if none.
    static std::string modelName();

  private:
    bool spawn(const std::vector<std::string>& argv);
    void applyIdleTimer();

    std::string openerProgram_;
    Opener opener_;
    std::vector<pid_t> children_;
    int vibrations_ = 0;
    bool idleTimerOn_ = true;
    bool idleTimerApplied_ = false;
    bool statusBarHidden_ = false;
    bool immersive_ = false;
    bool activityIndicator_ = false;
    bool exitRequested_ = false;
    std::function<void()> exitHandler_;
};

}  // namespace engine
