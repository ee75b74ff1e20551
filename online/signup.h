// The account screens, one class with a mode.
//
// `signup` creates the device's account: on entry it sends the sign-up request; its answer is
// stored ("UserID", "UserName") and brings up the name field holding the new name with Update.
// `update` changes the name later: the field holds the stored "UserName" from the start.
// Update cleans the typed text with CleanName (no length limit) and sends the name change; "0"
// stores the name (or "Player" + (100 + UserID) for an empty one) and opens `multi`.
//
// Account answers are stored even when they arrive after the screen was left: their requests
// belong to the launch, not to the scene, and only what they would show is dropped then.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/loop/scene_manager.h"
#include "engine/ui/text_field.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

// "Player" followed by 100 + the account number: the name of an account whose name is empty.
std::string localDefaultName(std::int64_t userId);

class AccountScreen : public engine::Scene {
  public:
    enum class Mode { SignUp, Update };

    AccountScreen(startup::GameState& game, std::shared_ptr<GameServer> server, Mode mode)
        : game_(game), server_(std::move(server)), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    bool onScreen() const;
    void onSignUp(const std::optional<Account>& account);
    void showNameField(const std::string& name);
    void sendName();
    void onNameChange(NameChange outcome);
    // An alert whose "OK" leaves for `menu` on `signup` and only closes it on `update`.
    void alert(const std::string& title, const std::string& message);
    void removeField();
    void leave(const std::string& scene);

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    Mode mode_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::shared_ptr<engine::Group> group_;
    std::shared_ptr<engine::Image> updateButton_;
    std::shared_ptr<engine::TextField> field_;
};

}  // namespace online
