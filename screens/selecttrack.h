// `selecttrack`: the track choice of a race weekend ("Session" 3) and of free practice
// ("Session" 4). Ten track pages with the grade and the records, a laps toggle and a ghost toggle
// that store at once, and continue, which stores the track and, on a weekend, draws the field
// before the hub `trackstart`; free practice goes straight to the loader `loadrace`. Back leads
// to the garage `selectcar`.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "screens/track_pages.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kSelectTrackScene = "selecttrack";

inline constexpr int kTrackCount = 10;

// The grade word of track 1..10 ("Easy", "Medium", "Hard"); empty for any other number.
std::string_view TrackGrades(int track);

class SelectTrack : public engine::Scene {
  public:
    explicit SelectTrack(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void showBestTimes();
    void carryOn(engine::SceneContext& context);

    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<TrackPages> pages_;

    // Read when the scene is built.
    int session_ = 3;
    int playerTeam_ = 1;
};

}  // namespace screens
