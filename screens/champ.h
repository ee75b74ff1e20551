// `champ`: the older championship screen, for a field of four karts ("ChampKart1".."4") over six
// tracks with races of 3, 5 or 7 laps. No scene opens it; the championship of `startchamp`
// serves the player. It shows the current round "ChampTrack" 1..6 (track, best time, prizes,
// standings, ghost and laps toggles, start) or, from 7 on, the final standings. Like the screen
// it was, it sets no back-key action of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kChampScene = "champ";
// The loader its start leads to; no module provides it, so the start stays inert without it.
inline constexpr const char* kOldChampLoaderScene = "loadracechamp";

// Coins of place 1..4 in round 1..6: 750, 400, 200, 50, each 50 more a round.
long long OldChampPrize(int place, int round);
// The best-time text of track t for a race of `laps` laps: "Best Time: --.-" unless a time of at
// most 799 is stored for 3 ("MyTimesC"), 5 ("MyTimesB") or 7 ("MyTimesA") laps.
std::string OldChampBestTime(const engine::Box& scores, int track, long long laps);

class Champ : public engine::Scene {
  public:
    explicit Champ(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void buildFinal(engine::SceneContext& context, engine::Group& group);
    void buildRound(engine::SceneContext& context, engine::Group& group);
    // The four karts' rows: place label, kart picture and points, on the line of each standing.
    void addStandings(engine::SceneContext& context, engine::Group& group, double firstY,
                      double spacing, double placeX, double kartX, double pointsX, double fontSize,
                      double kartScale);
    void tapLaps();
    void showLaps();

    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
    std::vector<std::shared_ptr<engine::Image>> lapsImages_;
    std::shared_ptr<engine::Image> ghostImage_;
    std::shared_ptr<engine::Text> bestTime_;
    int round_ = 1;
    long long numLaps_ = 10;
    bool ghostMode_ = false;
};

}  // namespace screens
