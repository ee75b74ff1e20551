// `selecttrack2`: the track and lap count of a new online race. The online twin of the weekend's
// track choice: ten track pages with the grade, the player's online time for the lap count and the
// lap record; the laps toggle and the ghost toggle store "NumLapsMulti" and "GhostModeMulti" at
// once. Start stores the track, sets `WriteFile` and opens `loadrace2` (creating a race, "Session"
// 4); back opens the hub `multi`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "screens/track_pages.h"
#include "startup/game_state.h"

namespace online {

// The stored online time of "no upload yet".
inline constexpr std::int64_t kNoOnlineTimeFrames = 10000000;

// The track choice's text of a stored online time: "--.-" for none, else the list's time text
// ("1m 26.3s").
std::string storedOnlineTimeText(std::int64_t frames);

class SelectTrack2 : public engine::Scene {
  public:
    explicit SelectTrack2(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    static constexpr int kTracks = 10;

    void showOnlineTimes();
    void start(engine::SceneContext& context);

    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::unique_ptr<screens::TrackPages> pages_;
    // The texts of both lap counts, worked out once when the screen is built: [track][0] 5 laps,
    // [track][1] 10 laps.
    std::array<std::array<std::string, 2>, kTracks + 1> timeTexts_;

    // Read when the scene is built.
    int session_ = 4;
};

}  // namespace online
