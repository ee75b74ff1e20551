// `trackstart` and `trackstartx`: the hub of a race weekend and of a championship round, one
// class with a mode. Shows the track with its records and weather, the three sessions with the
// current one (3 practice, 2 qualifying, 1 race day) tinted, and that session's actions: start
// (the loader), skip (not on race day) and the result lists already made. It stores nothing;
// back (and the back key) leaves for `menu`.
//
// The weekend reads "CurrentTrack", "Session", "NumLaps" and "IsRaining"; the championship reads
// "ChampTrack", "SessionChamp", "NumLapsChamp" and "IsRainingChamp", starts the menu music and
// adds the standings panel. The records are the same per-track keys in both. A championship whose
// tenth round is over has no round to hold: its hub opens the final `champfinal` instead.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "screens/classification.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kTrackStartScene = "trackstart";
inline constexpr const char* kChampionshipHubScene = "trackstartx";

class TrackStart : public engine::Scene {
  public:
    explicit TrackStart(startup::GameState& game, SeasonMode mode = SeasonMode::Weekend)
        : game_(game), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    SeasonMode mode_;
    std::unique_ptr<ScreenFrame> frame_;
};

}  // namespace screens
