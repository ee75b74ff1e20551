// `zun`: the maker's splash. No scene opens it; it is kept so the game can be shipped with it.
//
// It plays the start sound (when "SoundOn"), tiles the screen with the maker's pattern, fades the
// logo in, and 2000 ms after its build opens `menu`, showing adverts on the way when "ShowAds" is
// true: an interstitial and, 2500 ms later, the banner, when one has loaded; else the banner
// after another 2000 ms. The back key does nothing here.
#pragma once

#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"

namespace startup {

inline constexpr const char* kZunScene = "zun";

class ZunScene : public engine::Scene {
  public:
    explicit ZunScene(GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    GameState& game_;
};

void registerZunScene(GameState& game);

}  // namespace startup
