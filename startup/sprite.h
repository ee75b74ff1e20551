// `sprite`: an empty scene module. Its build returns an empty group; no scene change opens it,
// but it is registered like every scene so a name look-up finds it.
#pragma once

#include "engine/loop/scene_manager.h"

namespace startup {

inline constexpr const char* kSpriteScene = "sprite";

class SpriteScene : public engine::Scene {
  public:
    std::shared_ptr<engine::Group> create(engine::SceneContext&) override {
        return std::make_shared<engine::Group>();
    }
};

void registerSpriteScene(engine::SceneManager& scenes);

}  // namespace startup
