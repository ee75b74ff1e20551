// The ad break: how a scene leaves through an advert, and the scene `ad` that shows it.
//
// AdBreak sets `SceneToGo` to the target and opens `ad` when "ShowAds" is true, else the target
// itself. `ad` shows the loading picture, the banner and, once an interstitial has loaded, an
// interstitial with chance 1 in 3; the back key does nothing there; 3000 ms after it was built it
// opens `SceneToGo`. The banner stays up afterwards: a scene that must not show it hides it.
#pragma once

#include <string>

#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"

namespace startup {

inline constexpr const char* kAdScene = "ad";
inline constexpr double kAdBreakMs = 3000;

void AdBreak(GameState& game, const std::string& target);

class AdScene : public engine::Scene {
  public:
    explicit AdScene(GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    GameState& game_;
};

void registerAdScene(GameState& game);

}  // namespace startup
