/*
 * Signs up and renames an account along one path that forks on the mode: a sign-up first waits for
 * the server's account, a rename shows the name field at once. From there the steps are shared:
 * Update sends the cleaned name, an accepted one is stored, and the outcome is shown only while
 * this screen is still the current one. Back, success and the sign-up alerts leave through one
 * method, which drops the field and the waiting indicator before the next scene opens.
 */
#include "online/signup.h"

#include "engine/app/app.h"
#include "online/register.h"
#include "screens/clean_name.h"
#include "startup/assets.h"

namespace online {

namespace {

constexpr double kFieldX = 190, kFieldY = 135, kFieldWidth = 240, kFieldHeight = 40;
constexpr double kFieldFontSize = 17;
constexpr double kUpdateX = 370, kUpdateY = 135, kUpdateWidth = 80, kUpdateHeight = 40;
constexpr double kExplainX = 240, kExplainY = 215, kExplainWidth = 300, kExplainHeight = 60;

constexpr int kDefaultNameBase = 100;

// The screen's own controls stay live while a request is out: the back button leaves, the update
// button sends again.
constexpr auto kWaiting = engine::NativeUi::Indicator::Passive;

std::int64_t storedUserId(const engine::Box& scores) {
    // 0 means no account yet; `upload` sends a player with that id to `signup`.
    return screens::storedWhole(scores, "UserID", 0);
}

void storeAccount(engine::Box& scores, const Account& account) {
    // The id goes in as a double, which holds whole numbers exactly up to 2^53.
    scores.store("UserID", static_cast<double>(account.userId));
    scores.store("UserName", account.userName);
    scores.save();  // a failed save says so on the console and goes with the next one
}

// The name the device keeps once the server has accepted `cleaned`.
void storeAcceptedName(engine::Box& scores, const std::string& cleaned) {
    // The server may accept an empty name; the device then keeps one of its own: id 7 gives
    // "Player107".
    scores.store("UserName", cleaned.empty() ? localDefaultName(storedUserId(scores)) : cleaned);
    scores.save();
}

}  // namespace

std::string localDefaultName(std::int64_t userId) {
    return "Player" + std::to_string(kDefaultNameBase + userId);
}

std::shared_ptr<engine::Group> AccountScreen::create(engine::SceneContext& context) {
    context_ = &context;
    group_ = std::make_shared<engine::Group>();
    engine::Stage& stage = context.stage;

    screens::FrameOptions frameOptions;
    frameOptions.title = std::string(assets::online::kTitleSetup);
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group_, frameOptions);
    const std::string backTo = mode_ == Mode::SignUp ? kMenuScene : kMultiScene;
    // The back key goes through `leave` too, because the text field and the indicator have to be
    // cleared before the scene changes.
    frame_->setBack([this, backTo] { leave(backTo); });

    updateButton_ = stage.newImage(*group_, std::string(assets::names::kUpdateSmall), kUpdateX,
                                   kUpdateY, kUpdateWidth, kUpdateHeight);
    updateButton_->name = "update";
    screens::onTap(updateButton_, [this] { sendName(); });
    stage
        .newImage(*group_, std::string(assets::online::kUpdateText), kExplainX, kExplainY,
                  kExplainWidth, kExplainHeight)
        ->name = "explanation";

    if (mode_ == Mode::Update) {
        showNameField(game_.scores().retrieve("UserName").textOr(""));
        return group_;
    }

    // The button waits for the account it would rename.
    updateButton_->isVisible = false;
    game_.app().ui().setActivityIndicator(true, kWaiting);
    // Under the launch's owner: a late answer still gives the device its account.
    server_->signUp(game_.owner(), storedUserId(game_.scores()),
                    [this, &game = game_, owner = context.owner](std::optional<Account> account) {
                        if (account) storeAccount(game.scores(), *account);
                        // Past this check `this` may be used. Before it only the captured `game`
                        // and `owner` are touched, as the screen may be gone by the time the
                        // answer comes.
                        if (game.app().scenes().currentOwner() != owner) return;
                        onSignUp(account);
                    });
    return group_;
}

bool AccountScreen::onScreen() const {
    return context_ && context_->scenes.currentOwner() == context_->owner;
}

// Ends the wait in one of two ways. Without an account the button stays hidden and no field is
// made, so no name can be sent; with one, both appear together.
void AccountScreen::onSignUp(const std::optional<Account>& account) {
    engine::NativeUi& ui = game_.app().ui();
    ui.setActivityIndicator(false);
    if (!account) {
        ui.showAlert(context_->owner, "Network Error",
                     "Error trying to connect. Please check your connection and try again.", {"OK"},
                     [this](int button) {
                         if (button == 1) leave(kMenuScene);
                     });
        return;
    }
    updateButton_->isVisible = true;
    showNameField(account->userName);
}

void AccountScreen::showNameField(const std::string& name) {
    engine::NativeUi& ui = game_.app().ui();
    field_ = ui.newTextField(context_->owner, *group_, kFieldX, kFieldY, kFieldWidth, kFieldHeight);
    field_->groupPtr()->name = "nameField";
    field_->setFont("bold");
    field_->setFontSize(kFieldFontSize);
    field_->setTextColor({0, 0, 0, 1});
    field_->setText(name);
    // Submitting only takes the focus away; the name goes out on a tap of Update.
    field_->setListener([&ui](const engine::TextFieldEvent& event) {
        if (event.phase == engine::TextFieldPhase::Submitted) ui.setKeyboardFocus(nullptr);
    });
}

void AccountScreen::sendName() {
    // There is no field before the sign-up answer or after `removeField`, so there is nothing to
    // send then.
    if (!field_) return;
    engine::NativeUi& ui = game_.app().ui();
    ui.setKeyboardFocus(nullptr);
    // This copy is both sent and, once accepted, stored, so typing on during the request doesn't
    // change what is kept.
    const std::string cleaned = screens::CleanName(field_->text());
    ui.setActivityIndicator(true, kWaiting);
    server_->changeName(
        game_.owner(), storedUserId(game_.scores()), cleaned,
        [this, &game = game_, owner = context_->owner, cleaned](NameChange outcome) {
            if (outcome == NameChange::Accepted) storeAcceptedName(game.scores(), cleaned);
            if (game.app().scenes().currentOwner() != owner) return;
            onNameChange(outcome);
        });
}

// Taken and Failed have stored nothing by now, and the field keeps its text behind the alert.
void AccountScreen::onNameChange(NameChange outcome) {
    game_.app().ui().setActivityIndicator(false);
    switch (outcome) {
        case NameChange::Accepted:
            leave(kMultiScene);
            return;
        case NameChange::Taken:
            alert("Username Taken",
                  "The Username has already been used, please select a different Username.");
            return;
        case NameChange::Failed:
            alert("Network Error",
                  "Error trying to update username. Please check your connection and try again.");
            return;
    }
}

void AccountScreen::alert(const std::string& title, const std::string& message) {
    game_.app().ui().showAlert(context_->owner, title, message, {"OK"}, [this](int button) {
        // On `update` the player stays to try again, the field as typed.
        if (button == 1 && mode_ == Mode::SignUp) leave(kMenuScene);
    });
}

void AccountScreen::removeField() {
    // A second call finds `field_` empty and returns. The reset comes last because the removal
    // still needs the pointer.
    if (!field_) return;
    game_.app().ui().removeTextField(field_.get());
    field_.reset();
}

void AccountScreen::leave(const std::string& scene) {
    if (!onScreen()) return;
    removeField();
    // A request still out answers into the next screen's time: it stores, and shows nothing.
    game_.app().ui().setActivityIndicator(false);
    // While a cross-fade runs the change waits; the field is already gone, so Update does nothing
    // in the meantime.
    openWhenFree(*context_, scene);
}

}  // namespace online
