// `skipevent` and `skipeventx`: the skip of a weekend's or a championship round's practice or
// qualifying, one class with a mode. Classifies the session without a player's time as soon as
// it is built (the player takes place 8), shows only the dimmed menu background and opens the
// hub 1000 ms later. The back key does nothing meanwhile; the audio is left as it is.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/classification.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kSkipEventScene = "skipevent";
inline constexpr const char* kSkipEventChampScene = "skipeventx";

class SkipEvent : public engine::Scene {
  public:
    static constexpr double kLeaveDelayMs = 1000;
    static constexpr double kDimAlpha = 0.5;

    SkipEvent(startup::GameState& game, SeasonMode mode) : game_(game), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    SeasonMode mode_;
    std::unique_ptr<ScreenFrame> frame_;
};

}  // namespace screens
