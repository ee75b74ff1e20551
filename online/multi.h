// `multi`, the online hub: create a race, the race list by track, the search by user name, the
// online kart (through the garage) and the user name. It shows what the box holds at entry and
// keeps no state of its own; the menu music starts here and runs on when the hub is left.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

class Multi : public engine::Scene {
  public:
    explicit Multi(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    // Stores "Session" (4 create, 3 race a download) and opens `scene`.
    void startOnline(engine::SceneContext& context, int session, const char* scene);

    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

}  // namespace online
