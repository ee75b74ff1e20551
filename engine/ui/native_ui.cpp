/*
 * Builds alerts, the activity indicator and keyboard focus out of plain display objects, and keeps
 * the lists of live alerts, text fields and scroll views. Alerts are addressed by id: button
 * listeners carry the id and look the alert up again, so each way of closing one goes through
 * closeAlert, apart from the destructor. Text and key input reaches the field in focused_, which
 * must also be in fields_, and is refused while an alert or the modal indicator is up. update()
 * supplies the frame number that the spinner and the caret blink are computed from, so both stand
 * still unless it is called each frame.
 */
#include "engine/ui/native_ui.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/ui/mailto.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {
// Alert look: a light panel with dark text and a row of blue button labels.
constexpr double kAlertWidthPoints = 280;
constexpr double kAlertPaddingPoints = 16;
constexpr double kAlertGapPoints = 8;
constexpr double kAlertButtonHeightPoints = 40;
// Kept free on both sides of the panel: on a content area 290 wide the panel becomes min(280, 290
// - 20) = 270.
constexpr double kAlertScreenMarginPoints = 10;
constexpr int kAlertMaxButtons = 3;
const Color kDimmerColor{0, 0, 0, 0.5};
const Color kPanelColor{0.96, 0.96, 0.96, 1};
const Color kPanelPressedColor{0.82, 0.82, 0.84, 1};
const Color kPanelEdgeColor{0.6, 0.6, 0.6, 1};
const Color kAlertTextColor{0.1, 0.1, 0.1, 1};
const Color kAlertButtonTextColor{0.0, 0.38, 0.85, 1};

// Activity indicator: 12 dots on a ring, one step every 2 frames (a turn in 0.8 s).
constexpr int kSpinnerDots = 12;
constexpr int kSpinnerFramesPerStep = 2;
constexpr double kSpinnerRadiusPoints = 17;
constexpr double kSpinnerDotRadiusPoints = 3.2;
const Color kIndicatorDimmerColor{0, 0, 0, 0.15};

// The caret is shown for half a second, hidden for half a second.
constexpr std::int64_t kCaretBlinkFrames = 15;

// Blockers reach well past the content area so the letterbox margins are covered too.
constexpr double kBlockerScale = 3;

// Walks the whole subtree because the button listeners capture the NativeUi pointer. A button may
// outlive its alert through another shared_ptr, and once cleared it can't call back into this
// object.
void clearListenersInTree(DisplayObject& object) {
    object.clearListeners();
    if (object.kind() == DisplayObject::Kind::Group)
        for (const auto& child : static_cast<Group&>(object).children())
            clearListenersInTree(*child);
}

void defaultTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}
}  // namespace

// An empty textInput falls back to the SDL switch, so textInput_ can be called without a check.
// openUrl may stay empty; composeMail tests it before use.
NativeUi::NativeUi(Stage& stage, EventQueue& queue, UrlOpener openUrl, TextInputSwitch textInput)
    : stage_(stage),
      queue_(queue),
      openUrl_(std::move(openUrl)),
      textInput_(textInput ? std::move(textInput) : TextInputSwitch(defaultTextInput)) {
    overlay_ = stage_.newGroup(stage_.root());
    overlay_->name = "nativeUi";
}

// Alerts are taken down directly rather than through closeAlert, so no answers are posted. The
// overlay goes last because alerts and the indicator are its children, and text input is switched
// off if a field still had it on.
NativeUi::~NativeUi() {
    for (auto& alert : alerts_) {
        clearListenersInTree(*alert.group);
        alert.group->removeSelf();
    }
    alerts_.clear();
    setActivityIndicator(false);
    for (auto& field : fields_) field->detach();
    fields_.clear();
    for (auto& view : scrollViews_) view->detach();
    scrollViews_.clear();
    focused_ = nullptr;
    setTextInput(false);
    overlay_->removeSelf();
}

void NativeUi::raise() {
    Group& root = stage_.root();
    // The parent test must come first: once the overlay is known to be a child of the root,
    // children() has at least one entry and back() is valid. The insert is skipped when the
    // overlay is already last, so the per-frame call normally changes nothing.
    if (overlay_->parent() != &root || root.children().back() != overlay_) root.insert(overlay_);
}

void NativeUi::update(std::int64_t frame) {
    frame_ = frame;
    raise();
    if (spinner_) {
        // Integer division holds each step for two frames. Frame 7 gives step 3, a rotation of 90
        // degrees; frame 24 is back at step 0.
        std::int64_t step = (frame / kSpinnerFramesPerStep) % kSpinnerDots;
        spinner_->rotation = static_cast<double>(step) * (360.0 / kSpinnerDots);
    }
    if (focused_) {
        // Counted from the last focus change or keystroke, so the caret shows for frames 0 to 14
        // after it and hides for 15 to 29. A frame number below the start counts as 0, which
        // leaves the caret visible.
        std::int64_t since = std::max<std::int64_t>(0, frame - blinkStartFrame_);
        focused_->setCaretVisible((since / kCaretBlinkFrames) % 2 == 0);
    }
    auto views = scrollViews_;  // a coasting view never removes views, but stay safe
    // The copied list holds shared ownership, so a view removed by an earlier step is still a
    // valid object here and is skipped by its removed() flag.
    for (auto& view : views)
        if (!view->removed()) view->step();
}

// Each of the three passes first collects what belongs to the owner and then removes it, because
// the remove calls erase from the very vectors being searched. The answer -1 closes alerts without
// posting to an owner that is going away.
void NativeUi::releaseOwner(OwnerId owner) {
    std::vector<AlertId> closing;
    for (const auto& alert : alerts_)
        if (alert.owner == owner) closing.push_back(alert.id);
    for (AlertId id : closing) closeAlert(id, -1);

    std::vector<std::shared_ptr<TextField>> fields;
    for (const auto& field : fields_)
        if (field->owner() == owner) fields.push_back(field);
    for (const auto& field : fields) removeTextField(field.get());

    std::vector<std::shared_ptr<ScrollView>> views;
    for (const auto& view : scrollViews_)
        if (view->owner() == owner) views.push_back(view);
    for (const auto& view : views) removeScrollView(view.get());
}

// --- Alerts ------------------------------------------------------------------------------------

std::shared_ptr<Rect> NativeUi::newTouchBlocker(Group& parent, Color fill) {
    // The blocker is centred on the content area at three times its size: for a width of 320 it
    // spans x from -320 to 640.
    double w = stage_.contentWidth(), h = stage_.contentHeight();
    auto blocker = stage_.newRect(parent, w / 2, h / 2, w * kBlockerScale, h * kBlockerScale);
    blocker->fill = fill;
    // Modal: every touch and tap stops here, whatever lies below.
    blocker->addTouchListener([](const TouchEvent&) { return true; });
    blocker->addTapListener([](const TapEvent&) { return true; });
    return blocker;
}

AlertId NativeUi::showAlert(OwnerId owner, std::string title, std::string message,
                            std::vector<std::string> buttons, AlertCallback callback) {
    // From here on there are 1 to 3 buttons, which buildAlert relies on when it divides the panel
    // width by their count.
    if (buttons.empty()) {
        console("alert \"" + title + "\": no buttons given; showing \"OK\"");
        buttons.push_back("OK");
    } else if (static_cast<int>(buttons.size()) > kAlertMaxButtons) {
        console("alert \"" + title + "\": more than 3 buttons; showing the first 3");
        buttons.resize(kAlertMaxButtons);
    }
    Alert alert;
    // The id must be set before buildAlert, since the button listeners capture it by value. That
    // also lets the alert be moved into the vector afterwards without breaking them.
    alert.id = nextAlertId_++;
    alert.owner = owner;
    alert.callback = std::move(callback);
    buildAlert(alert, title, message, buttons);
    alerts_.push_back(std::move(alert));
    // The new alert's group was added to the overlay after the indicator's, so a showing indicator
    // has to be moved in front again.
    keepIndicatorOnTop();
    raise();
    return alerts_.back().id;
}

// Texts are created first because the panel's height depends on their measured heights; the panel
// is then slipped in beneath them, and everything is placed from its top edge. Buttons, labels and
// divider lines follow, so they are drawn over the panel. The caller must have set alert.id and
// passed at least one button.
void NativeUi::buildAlert(Alert& alert, const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons) {
    const double screenW = stage_.contentWidth(), screenH = stage_.contentHeight();
    const double centreX = screenW / 2, centreY = screenH / 2;
    const double panelW = std::min(kAlertWidthPoints, screenW - 2 * kAlertScreenMarginPoints);
    const double textW = panelW - 2 * kAlertPaddingPoints;

    alert.group = stage_.newGroup(*overlay_);
    alert.group->name = "alert";
    auto dimmer = newTouchBlocker(*alert.group, kDimmerColor);
    dimmer->name = "alertDimmer";

    TextOptions titleOptions;
    titleOptions.text = title;
    titleOptions.font = "bold";
    titleOptions.fontSize = 17;
    titleOptions.color = kAlertTextColor;
    titleOptions.align = TextAlign::Center;
    titleOptions.wrapWidth = textW;
    auto titleText = stage_.newText(*alert.group, titleOptions);
    titleText->name = "alertTitle";
    titleText->anchorY = 0;
    // An empty title still gets a text object but counts as zero height, so it takes no room and,
    // through gap below, adds no spacing.
    const double titleH = title.empty() ? 0 : titleText->height();

    // The message sits in its own group so a text too long for the screen can be cut off.
    auto messageGroup = stage_.newGroup(*alert.group);
    TextOptions messageOptions;
    messageOptions.text = message;
    messageOptions.fontSize = 14;
    messageOptions.color = kAlertTextColor;
    messageOptions.align = TextAlign::Center;
    messageOptions.wrapWidth = textW;
    auto messageText = stage_.newText(*messageGroup, messageOptions);
    messageText->name = "alertMessage";
    messageText->anchorY = 0;
    double messageH = message.empty() ? 0 : messageText->height();
    const double gap = (titleH > 0 && messageH > 0) ? kAlertGapPoints : 0;
    // What is left for the message once margins, padding, title, gap and buttons are taken off.
    // With screenH 480, titleH 20 and gap 8 that is 480 - 20 - 32 - 20 - 8 - 40 = 360; a message
    // that fills it makes the panel 460 high with its top at 10, exactly the margin.
    const double maxMessageH = screenH - 2 * kAlertScreenMarginPoints - 2 * kAlertPaddingPoints -
                               titleH - gap - kAlertButtonHeightPoints;
    if (messageH > maxMessageH) {
        // When the title alone uses up the space the limit can be negative; the clip height then
        // stops at 0.
        messageH = std::max(0.0, maxMessageH);
        // The clip is relative to the message group, whose origin is placed at the panel's centre
        // line and the message's top edge, hence x from -panelW / 2 to panelW / 2 and y from 0.
        messageGroup->clip = Bounds{-panelW / 2, 0, panelW / 2, messageH};
    }

    const double bodyH = 2 * kAlertPaddingPoints + titleH + gap + messageH;
    const double panelH = bodyH + kAlertButtonHeightPoints;
    const double top = centreY - panelH / 2, left = centreX - panelW / 2;

    auto panel = stage_.newRect(*alert.group, centreX, centreY, panelW, panelH);
    panel->name = "alertPanel";
    panel->fill = kPanelColor;
    panel->stroke = kPanelEdgeColor;
    panel->strokeWidth = 1;
    alert.group->insert(panel, 1);  // just above the dimmer, below the texts

    titleText->x = centreX;
    titleText->y = top + kAlertPaddingPoints;
    messageGroup->x = centreX;
    messageGroup->y = top + kAlertPaddingPoints + titleH + gap;

    const int count = static_cast<int>(buttons.size());
    const double buttonW = panelW / count;
    const double buttonsTop = top + bodyH;
    for (int i = 0; i < count; ++i) {
        // Answers are 1-based because 0 is kAlertDismissed. Subtract 1 to index alert.buttons,
        // which is filled in the same order.
        const int index = i + 1;
        // Button i is centred in its share of the panel: with a 280 panel and two buttons the
        // centres lie 70 and 210 from the left edge. The 2 points taken off each side length leave
        // a 1 point border for the rule and dividers.
        auto button = stage_.newRect(*alert.group, left + (i + 0.5) * buttonW,
                                     buttonsTop + kAlertButtonHeightPoints / 2, buttonW - 2,
                                     kAlertButtonHeightPoints - 2);
        button->name = "alertButton" + std::to_string(index);
        button->fill = kPanelColor;
        const AlertId id = alert.id;
        // The press shows while the finger is down; the answer comes with the tap, which the
        // input layer makes only for a touch that ended on the button without wandering off.
        // Answering on the tap (not on the touch's end) also means the tap is consumed here and
        // never falls through to the scene once the alert has gone.
        button->addTouchListener([this, id, index](const TouchEvent& event) {
            return onAlertButtonTouch(id, index, event);
        });
        button->addTapListener([this, id, index](const TapEvent&) {
            closeAlert(id, index);
            return true;
        });
        // Kept so that onAlertButtonTouch and closeAlert can reach the pressed button by its
        // index.
        alert.buttons.push_back(button);

        TextOptions labelOptions;
        labelOptions.text = buttons[i];
        labelOptions.fontSize = 16;
        labelOptions.color = kAlertButtonTextColor;
        labelOptions.x = button->x;
        labelOptions.y = button->y;
        auto label = stage_.newText(*alert.group, labelOptions);
        label->name = "alertButtonLabel" + std::to_string(index);
        // A long label shrinks rather than running into its neighbour.
        while (label->width() > buttonW - 8 && label->fontSize > 9) label->fontSize -= 1;
    }
    auto rule = stage_.newLine(*alert.group, {{left, buttonsTop}, {left + panelW, buttonsTop}});
    rule->color = kPanelEdgeColor;
    for (int i = 1; i < count; ++i) {
        double x = left + i * buttonW;
        auto divider = stage_.newLine(
            *alert.group, {{x, buttonsTop}, {x, buttonsTop + kAlertButtonHeightPoints}});
        divider->color = kPanelEdgeColor;
    }
}

// Handles the look of a press and the finger's focus; it doesn't close the alert. One press is
// tracked per alert, so a second finger going down replaces the first.
bool NativeUi::onAlertButtonTouch(AlertId id, int index, const TouchEvent& event) {
    auto it =
        std::find_if(alerts_.begin(), alerts_.end(), [&](const Alert& a) { return a.id == id; });
    // The alert may have closed while the finger was down; the touch is still consumed so that it
    // doesn't reach the scene.
    if (it == alerts_.end()) return true;
    Alert& alert = *it;
    Rect& button = *alert.buttons[index - 1];
    const bool mine = alert.pressedButton == index && alert.pressedFinger == event.finger;
    switch (event.phase) {
        case TouchPhase::Began:
            alert.pressedButton = index;
            alert.pressedFinger = event.finger;
            button.fill = kPanelPressedColor;
            // With the focus on the button, later moves are delivered here even after the finger
            // has left it, which lets the Moved case switch the pressed colour off and on again.
            stage_.setFocus(event.finger, &button);
            break;
        case TouchPhase::Moved:
            if (mine)
                button.fill = button.hitTest(event.x, event.y) ? kPanelPressedColor : kPanelColor;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (stage_.focus(event.finger) == &button) stage_.setFocus(event.finger, nullptr);
            button.fill = kPanelColor;
            // A finger whose press was replaced by a newer one restores its own button's colour
            // but leaves the newer press recorded.
            if (mine) alert.pressedButton = 0;
            break;
    }
    return true;
}

// A negative answer closes silently, while 0 (kAlertDismissed) and button numbers are posted. An
// id that is no longer showing is ignored, so a second close can't produce a second answer.
void NativeUi::closeAlert(AlertId id, int answer) {
    auto it =
        std::find_if(alerts_.begin(), alerts_.end(), [&](const Alert& a) { return a.id == id; });
    if (it == alerts_.end()) return;
    // Moved out before the erase so that the group, the buttons and the callback stay available
    // for the steps below.
    Alert alert = std::move(*it);
    alerts_.erase(it);
    // A finger can still be down when the back key or cancelAlert closes the alert. Its focus is
    // released, unless it has since gone elsewhere, so its later touches aren't tied to a removed
    // button.
    if (alert.pressedButton > 0) {
        DisplayObject* pressed = alert.buttons[alert.pressedButton - 1].get();
        if (stage_.focus(alert.pressedFinger) == pressed)
            stage_.setFocus(alert.pressedFinger, nullptr);
    }
    clearListenersInTree(*alert.group);
    alert.group->removeSelf();
    // Posted, not called: the callback runs later from the queue, outside the touch or key
    // handling that closed the alert.
    if (answer >= 0 && alert.callback)
        queue_.post(alert.owner,
                    [callback = std::move(alert.callback), answer] { callback(answer); });
}

bool NativeUi::cancelAlert(AlertId id) {
    int before = alertCount();
    closeAlert(id, -1);
    // closeAlert reports nothing, so success is read from the count having dropped.
    return alertCount() < before;
}

bool NativeUi::handleBack(bool keyDown) {
    if (!keyDown) {
        // The release of a press that closed an alert is part of that press.
        bool swallow = backClosedAlert_ || !alerts_.empty();
        // The flag covers a single release. If the down closed the last alert, the matching up
        // returns true; a further up with no alert showing returns false.
        backClosedAlert_ = false;
        return swallow;
    }
    backClosedAlert_ = false;
    if (alerts_.empty()) return false;
    closeAlert(alerts_.back().id, kAlertDismissed);
    backClosedAlert_ = true;
    return true;
}

// --- Activity indicator ------------------------------------------------------------------------

void NativeUi::setActivityIndicator(bool shown, Indicator manner) {
    const bool modal = manner == Indicator::Modal;
    // Asking again for the manner already showing leaves the ring as it is. A change of manner
    // falls through, tears the old ring down and builds a new one.
    if (shown && activityIndicatorShown() && modal == indicatorModal_) return;
    if (activityIndicatorShown()) {
        clearListenersInTree(*indicator_);
        indicator_->removeSelf();
        indicator_.reset();
        spinner_.reset();
    }
    if (!shown) return;
    const double centreX = stage_.contentWidth() / 2, centreY = stage_.contentHeight() / 2;
    indicator_ = stage_.newGroup(*overlay_);
    indicator_->name = "activityIndicator";
    indicatorModal_ = modal;
    // The passive manner gets no blocker, so touches still reach what lies below the ring's
    // surroundings.
    if (modal) newTouchBlocker(*indicator_, kIndicatorDimmerColor);
    auto backing = stage_.newRect(*indicator_, centreX, centreY, 64, 64);
    backing->fill = Color{0, 0, 0, 0.6};
    spinner_ = stage_.newGroup(*indicator_);
    spinner_->name = "activitySpinner";
    spinner_->x = centreX;
    spinner_->y = centreY;
    constexpr double kPi = 3.14159265358979323846;
    for (int k = 0; k < kSpinnerDots; ++k) {
        // Measured clockwise from the top, as y grows downwards: k = 0 lies at (0, -17) and k = 3
        // at (17, 0). Alpha rises along with k, from 0.2 at k = 0 to 1.0 at k = 11.
        double angle = 2 * kPi * k / kSpinnerDots;
        auto dot =
            stage_.newCircle(*spinner_, kSpinnerRadiusPoints * std::sin(angle),
                             -kSpinnerRadiusPoints * std::cos(angle), kSpinnerDotRadiusPoints);
        dot->fill = Color{1, 1, 1, 1};
        // The brightest dot leads the turn; the others trail off behind it.
        dot->alpha = 0.2 + 0.8 * k / (kSpinnerDots - 1);
    }
    raise();
}

void NativeUi::keepIndicatorOnTop() {
    if (indicator_) indicator_->toFront();
}

// --- Text fields -------------------------------------------------------------------------------

std::shared_ptr<TextField> NativeUi::newTextField(OwnerId owner, Group& parent, double x, double y,
                                                  double width, double height) {
    std::shared_ptr<TextField> field(
        new TextField(*this, stage_, owner, parent, x, y, width, height));
    // This list shares ownership, so a field stays alive until it is removed here or its owner is
    // released, even if the caller drops its pointer. A new field doesn't take the focus by
    // itself.
    fields_.push_back(field);
    return field;
}

void NativeUi::removeTextField(TextField* field) {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const std::shared_ptr<TextField>& f) { return f.get() == field; });
    if (it == fields_.end()) return;
    // The erase may drop the last other reference, and detach() still needs the object.
    std::shared_ptr<TextField> keep = *it;
    fields_.erase(it);
    // Focus is cleared before detaching so that focused_ can't be left pointing at a field outside
    // fields_. No Ended event is emitted on this path.
    if (focused_ == field) {
        focused_ = nullptr;
        setTextInput(false);
    }
    keep->detach();
}

// A field that isn't in fields_ is treated like null and releases the focus. Asking for the field
// that already has it does nothing and emits no events.
void NativeUi::setKeyboardFocus(TextField* field) {
    // Shared copies keep both fields alive while their listeners run, even if a listener removes
    // one of them.
    std::shared_ptr<TextField> next, previous;
    for (const auto& f : fields_) {
        if (f.get() == field) next = f;
        if (f.get() == focused_) previous = f;
    }
    if (next.get() == focused_) return;
    focused_ = next.get();
    blinkStartFrame_ = frame_;
    if (previous) previous->setFocused(false);
    if (next) next->setFocused(true);
    setTextInput(next != nullptr);
    // Listeners run once the state is settled; they may move the focus again.
    if (previous) previous->emit({TextFieldPhase::Ended, previous->text(), {}, 0, 0, nullptr});
    // Checked again because the Ended listener may have moved the focus. If going from A to B
    // makes A's listener choose C, the nested call has already sent C its Began, and this one must
    // not announce B.
    if (next && focused_ == next.get())
        next->emit({TextFieldPhase::Began, next->text(), {}, 0, 0, nullptr});
}

bool NativeUi::onTextInput(std::string_view utf8) {
    if (!focused_ || !alerts_.empty() || (indicator_ && indicatorModal_)) return false;
    std::shared_ptr<TextField> keep;
    // This search finds the field: focused_ is set from an entry of fields_ and cleared when that
    // entry is removed. The shared copy keeps it alive during the insert.
    for (const auto& f : fields_)
        if (f.get() == focused_) keep = f;
    // Restarting the blink keeps the caret solid while the player types. onKey does the same, even
    // for keys it then declines.
    blinkStartFrame_ = frame_;
    keep->setCaretVisible(true);
    keep->insert(utf8);
    return true;
}

bool NativeUi::onKey(SDL_Keycode key) {
    if (!focused_ || !alerts_.empty() || (indicator_ && indicatorModal_)) return false;
    std::shared_ptr<TextField> field;
    for (const auto& f : fields_)
        if (f.get() == focused_) field = f;
    blinkStartFrame_ = frame_;
    field->setCaretVisible(true);
    switch (key) {
        case SDLK_BACKSPACE:
            field->deleteBackward();
            return true;
        case SDLK_DELETE:
            field->deleteForward();
            return true;
        case SDLK_LEFT:
            // Caret positions are byte offsets, as End shows by using text().size(). Stepping by
            // one could land inside a character: in "né" the é takes bytes 1 and 2, so Left from 3
            // has to reach 1.
            field->moveCaret(utf8::previousBoundary(field->text(), field->caretPosition()));
            return true;
        case SDLK_RIGHT:
            field->moveCaret(utf8::nextBoundary(field->text(), field->caretPosition()));
            return true;
        case SDLK_HOME:
            field->moveCaret(0);
            return true;
        case SDLK_END:
            field->moveCaret(field->text().size());
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Return reports the text but neither clears it nor gives up the focus; that is left
            // to the listener.
            field->emit({TextFieldPhase::Submitted, field->text(), {}, 0, 0, nullptr});
            return true;
        default:
            return false;
    }
}

void NativeUi::setTextInput(bool on) {
    // The platform switch is called on a change only, so moving the focus from one field to
    // another leaves text input running without an off and on.
    if (on == textInputOn_) return;
    textInputOn_ = on;
    textInput_(on);
}

// --- Scroll views ------------------------------------------------------------------------------

std::shared_ptr<ScrollView> NativeUi::newScrollView(OwnerId owner, Group& parent, double x,
                                                    double y, double width, double height) {
    std::shared_ptr<ScrollView> view(new ScrollView(stage_, owner, parent, x, y, width, height));
    // Shared ownership here keeps the view stepping in update() until it is removed or its owner
    // is released.
    scrollViews_.push_back(view);
    return view;
}

void NativeUi::removeScrollView(ScrollView* view) {
    auto it = std::find_if(scrollViews_.begin(), scrollViews_.end(),
                           [&](const std::shared_ptr<ScrollView>& v) { return v.get() == view; });
    if (it == scrollViews_.end()) return;
    // Holds the view through the erase, so that detach() has a live object to work on.
    std::shared_ptr<ScrollView> keep = *it;
    scrollViews_.erase(it);
    keep->detach();
}

// --- Mail composer -----------------------------------------------------------------------------

bool NativeUi::composeMail(const std::vector<std::string>& recipients, std::string_view subject,
                           std::string_view body) {
    // Calling an empty std::function would throw, so a missing opener is reported as an ordinary
    // failure.
    if (!openUrl_) {
        console("mail composer: no URL opener is set, so no mail program can be started");
        return false;
    }
    if (!openUrl_(mailtoUrl(recipients, subject, body))) {
        console("mail composer: the desktop's mail program could not be started");
        return false;
    }
    // True means that the opener accepted the URL, not that a message was sent.
    return true;
}

}  // namespace engine
