// The ten track pages of the track choices (the weekend's `selecttrack` and the online
// `selecttrack2`): the page band, the pager over the tracks (title, icon, grade, a time line the
// screen fills, the lap record) and the laps and ghost toggles, which store and save their keys.
// The screens differ in their keys, the time line and what their button does.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "screens/screen_kit.h"

namespace screens {

class TrackPages {
  public:
    static constexpr int kTracks = 10;
    static constexpr int kShortRace = 5, kLongRace = 10;
    static constexpr double kBottomRowY = 280;   // the toggles and the screen's button
    static constexpr double kOffScreenX = 2000;  // a toggle the screen does not offer

    struct Options {
        int startTrack = 1;
        int laps = kLongRace;  // 5 or 10
        bool ghost = false;
        const char* lapsKey = "NumLaps";
        const char* ghostKey = "GhostMode";
        bool offerGhost = true;
        std::string timeLineName;           // name prefix of the time lines ("" for none)
        std::function<void()> lapsChanged;  // after the new laps are stored: refill the lines
    };

    TrackPages(engine::SceneContext& context, startup::GameState& game, engine::Group& group,
               Options options);

    int track() const { return pager_->current(); }
    int laps() const { return laps_; }
    // The time line of track 1..10, for the screen to fill.
    engine::Text& timeLine(int track) { return *timeLines_[static_cast<std::size_t>(track)]; }

  private:
    void buildPage(engine::SceneContext& context, engine::Group& page, int track);

    startup::GameState& game_;
    Options options_;
    std::unique_ptr<Pager> pager_;
    std::unique_ptr<Toggle> ghostToggle_, lapsToggle_;
    std::array<std::shared_ptr<engine::Text>, kTracks + 1> timeLines_;  // [1..10]
    int laps_ = kLongRace;
    bool ghost_ = false;
};

}  // namespace screens
