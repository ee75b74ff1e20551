/*
 * Registers a factory that makes a new SpriteScene on each call.
 */
#include "startup/sprite.h"

namespace startup {

void registerSpriteScene(engine::SceneManager& scenes) {
    scenes.registerScene(kSpriteScene, [] { return std::make_unique<SpriteScene>(); });
}

}  // namespace startup
