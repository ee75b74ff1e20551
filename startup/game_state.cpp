#include "startup/game_state.h"

namespace startup {

GameState::GameState(engine::App& app) : app_(app), owner_(app.owners().create()) {}

GameState::~GameState() {
    auto& scenes = app_.scenes();
    scenes.leaveCurrent();
    scenes.collectRetired();
    scenes.releaseOwner(owner_);
    adverts_.reset();  // takes its drawings off the stage while the stage still stands
}

}  // namespace startup
