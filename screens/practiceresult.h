// `practiceresult` and `practiceresultx`: the list of a weekend's or a championship round's
// practice or qualifying classification, one class with a mode. `ShowType` says which of the
// two; the list reads the stored classification and the team names when it opens and stores
// nothing. Back (and the back key) returns to the hub.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/classification.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kPracticeResultScene = "practiceresult";
inline constexpr const char* kPracticeResultChampScene = "practiceresultx";

class PracticeResult : public engine::Scene {
  public:
    PracticeResult(startup::GameState& game, SeasonMode mode) : game_(game), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    SeasonMode mode_;
    std::unique_ptr<ScreenFrame> frame_;
};

}  // namespace screens
