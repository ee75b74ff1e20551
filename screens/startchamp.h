// `startchamp`: the door to the championship. Continue resumes the stored one (its hub
// `trackstartx`, or the final `champfinal` once round 10 is over); new championship sets the
// global `ChampMode` and opens the garage `selectcar`, which sets the new one up, after asking
// whether to overwrite when one is stored. The ghost and laps toggles of the championship races
// ("GhostModeChamp", "NumLapsChamp") store at once. Back (and the back key) opens `menu`.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kStartChampScene = "startchamp";

class StartChamp : public engine::Scene {
  public:
    explicit StartChamp(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void startNew(engine::SceneContext& context);

    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<Toggle> ghost_, laps_;
    int numLaps_ = 10;
};

}  // namespace screens
