// What a phone's platform draws natively, drawn here in the display list: alerts, the activity
// indicator, single-line text fields with keyboard focus, vertical scroll views and the mail
// composer (handed to the desktop's mail program).
//
// Alerts and the activity indicator live in an overlay group that NativeUi keeps above
// everything else in the stage's root; text fields and scroll views go into the group the scene
// gives, so they move and fade with it. Everything is registered under an owner; releaseOwner
// (from the scene manager's release hook) takes it all away. Alert answers go through the event
// queue under the alert's owner, so they run at the "queued answers" step of the frame and are
// dropped when the scene is gone.
//
// The app calls, on the event thread:
//   update(frame)        once a frame: caret blink, spinner, scroll momentum, overlay on top
//   onTextInput(utf8)    for each SDL_TEXTINPUT
//   onKey(keycode)       for each SDL_KEYDOWN (true when a focused text field used it)
//   handleBack(down)     for the back key's down and up, before the scene's back action
//                        (true when it belongs to an alert: the scene must not act on it)
//   releaseOwner(owner)  when a scene is left
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event_queue.h"
#include "engine/core/owner.h"
#include "engine/display/display.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text_field.h"

namespace engine {

class Stage;

using AlertId = std::uint64_t;  // 0 is never an alert
// Receives the 1-based index of the button pressed, or kAlertDismissed when the back key closed
// the alert without a button.
using AlertCallback = std::function<void(int buttonIndex)>;
inline constexpr int kAlertDismissed = 0;

// Opens a URL with the desktop's opener; true when the opener was started.
using UrlOpener = std::function<bool(const std::string& url)>;
// Turns the platform's text input on or off (default: SDL_StartTextInput / SDL_StopTextInput).
using TextInputSwitch = std::function<void(bool on)>;

class NativeUi {
  public:
    NativeUi(Stage& stage, EventQueue& queue, UrlOpener openUrl = {},
             TextInputSwitch textInput = {});
    ~NativeUi();
    NativeUi(const NativeUi&) = delete;
    NativeUi& operator=(const NativeUi&) = delete;

    // The overlay that holds alerts and the activity indicator.
    Group& overlay() { return *overlay_; }
    // Puts the overlay back on top of the stage's root (update() does it every frame too).
    void raise();

    // Once a frame; `frame` is the frame counter (30 a second).
    void update(std::int64_t frame);
    // Closes the owner's alerts without an answer, removes its text fields (ending text input if
    // one had focus) and its scroll views.
    void releaseOwner(OwnerId owner);

    // --- Alerts --------------------------------------------------------------------------------
    // A modal alert centred over everything: title, wrapped message, 1 to 3 buttons in a row.
    // A button closes it and posts `callback(index)` under `owner`. Newer alerts lie on top.
    AlertId showAlert(OwnerId owner, std::string title, std::string message,
                      std::vector<std::string> buttons, AlertCallback callback);
    // Closes the alert without an answer. False when it is not showing.
    bool cancelAlert(AlertId id);
    int alertCount() const { return static_cast<int>(alerts_.size()); }
    AlertId topAlert() const { return alerts_.empty() ? 0 : alerts_.back().id; }
    // The back key. Down: closes the top alert, answering kAlertDismissed, and returns true;
    // false when no alert is showing (the scene's back action should run). Up: true while an
    // alert is showing or when its down closed one, so a scene acting on the release does not
    // also run its back action.
    bool handleBack(bool keyDown = true);

    // --- Activity indicator --------------------------------------------------------------------
    // A spinning ring in the centre. Modal (the platform's wait): over a faint dimmer that
    // blocks every touch and typed text while shown. Not modal: the ring alone, which only says
    // that something is awaited; the screen under it keeps its controls and text fields. Showing
    // it again in the other manner changes it over.
    enum class Indicator { Modal, Passive };
    void setActivityIndicator(bool shown, Indicator manner = Indicator::Modal);
    bool activityIndicatorShown() const { return indicator_ != nullptr; }

    // --- Text fields ---------------------------------------------------------------------------
    // A field centred at (x, y) in `parent`, width by height content points.
    std::shared_ptr<TextField> newTextField(OwnerId owner, Group& parent, double x, double y,
                                            double width, double height);
    void removeTextField(TextField* field);
    // Gives `field` keyboard focus (null releases it, hiding the "keyboard").
    void setKeyboardFocus(TextField* field);
    TextField* keyboardFocus() const { return focused_; }
    // Typed text for the focused field; false when no field took it (none does while an alert
    // or the modal activity indicator is up).
    bool onTextInput(std::string_view utf8);
    // Editing keys for the focused field (same rule): Backspace, Delete, Left, Right, Home, End
    // and Return. Escape is never taken (the app treats it as back). False when not used.
    bool onKey(SDL_Keycode key);

    // --- Scroll views --------------------------------------------------------------------------
    // A view centred at (x, y) in `parent`, width by height content points.
    std::shared_ptr<ScrollView> newScrollView(OwnerId owner, Group& parent, double x, double y,
                                              double width, double height);
    void removeScrollView(ScrollView* view);

    // --- Mail composer -------------------------------------------------------------------------
    // Opens the desktop's mail program with a new message (mailto: URL); the player sends it.
    // False (with a console line) when there is no opener or it failed.
    bool composeMail(const std::vector<std::string>& recipients, std::string_view subject,
                     std::string_view body);

  private:
    friend class TextField;

    struct Alert {
        AlertId id = 0;
        OwnerId owner = kAppOwner;
        AlertCallback callback;
        std::shared_ptr<Group> group;
        std::vector<std::shared_ptr<Rect>> buttons;
        int pressedButton = 0;  // 1-based while a finger is down on a button (drawn pressed)
        int pressedFinger = 0;
    };

    void buildAlert(Alert& alert, const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons);
    bool onAlertButtonTouch(AlertId id, int index, const TouchEvent& event);
    // Removes the alert; posts the callback with `answer` unless it is negative.
    void closeAlert(AlertId id, int answer);
    void keepIndicatorOnTop();
    std::shared_ptr<Rect> newTouchBlocker(Group& parent, Color fill);
    void setTextInput(bool on);

    Stage& stage_;
    EventQueue& queue_;
    UrlOpener openUrl_;
    TextInputSwitch textInput_;
    std::shared_ptr<Group> overlay_;
    std::vector<Alert> alerts_;  // oldest first
    AlertId nextAlertId_ = 1;
    std::shared_ptr<Group> indicator_;
    std::shared_ptr<Group> spinner_;
    bool indicatorModal_ = false;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::vector<std::shared_ptr<ScrollView>> scrollViews_;
    TextField* focused_ = nullptr;
    bool textInputOn_ = false;
    std::int64_t frame_ = 0;
    std::int64_t blinkStartFrame_ = 0;
    bool backClosedAlert_ = false;
};

}  // namespace engine
