// `champfinal`: the end of a championship. The final standings, the player's standing as a
// picture on the team's colour, the final prize for that standing paid once ("Payout" guards it)
// and counted into the balance with a looping beep, and confetti for the champion. It can be
// seen again from `startchamp` any number of times without paying again. Back (and the back key)
// opens `menu`.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kChampFinalScene = "champfinal";

struct ChampPrize {
    std::string_view placeWord;  // "1st " .. "8th " (ending with a blank)
    long long coins;
};
// The final prize of standing 1..8; standing 8's for any other number.
ChampPrize ChampPrizeTable(int standing);

class ChampFinal : public engine::Scene {
  public:
    // The confetti falls as under a gravity of 10 m/s² at the engine's 30 points a metre.
    static constexpr double kConfettiFallPerFrame2 = 10.0 * 30 / (30 * 30);
    static constexpr double kConfettiFadeMs = 1000;

    explicit ChampFinal(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void dropConfetti(engine::SceneContext& context);
    void leave(engine::SceneContext& context);

    struct Confetto {
        std::shared_ptr<engine::Rect> square;
        double fallPerFrame = 0;  // content points a frame, growing by the gravity
    };

    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<CoinCountUp> countUp_;
    std::shared_ptr<engine::Group> confettiGroup_;
    std::vector<Confetto> confetti_;
    std::uint64_t confettiListener_ = 0;
    bool paidNow_ = false;
};

}  // namespace screens
