// `trackstart`: the hub of a race weekend. Shows the track of "CurrentTrack" with its records
// and weather, the three sessions with the current one ("Session": 3 practice, 2 qualifying,
// 1 race day) tinted, and that session's actions: start (`loadrace`), skip (`skipevent`, not on
// race day) and the result lists already made (`practiceresult`). It stores nothing; back (and
// the back key) ends the weekend at `menu`.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kTrackStartScene = "trackstart";

class TrackStart : public engine::Scene {
  public:
    explicit TrackStart(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
};

}  // namespace screens
