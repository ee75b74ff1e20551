// `raceover2`: the result of a race against a downloaded race. On entry it keeps the track's lap
// record, shows the place on the online team's colour, pays 500 coins for first place into
// "Coins" (race a download, "Session" 3) before counting them up, and offers the upload when the
// drive was recorded and beats the stored online time of the track and lap count. Race again
// opens `game2` with the same opponent; menu and the back key open the hub `multi`.
#pragma once

#include <memory>
#include <string>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

inline constexpr const char* kOnlineResultScene = "raceover2";

class RaceOver2 : public engine::Scene {
  public:
    static constexpr long long kWinCoins = 500;
    static constexpr double kPlaceFadeDelayMs = 500, kCoinsFadeDelayMs = 1000, kTextFadeMs = 1000;

    explicit RaceOver2(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    // Every way out: ends the count and its beep, then opens `scene`.
    void leave(engine::SceneContext& context, const std::string& scene);

    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::unique_ptr<screens::CoinCountUp> count_;
};

}  // namespace online
