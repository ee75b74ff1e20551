// The screens after a driven run of the single-player game.
//
// `raceover` (weekend) and `raceoverx` (championship) are one screen with a mode: after race day
// it keeps the track's records, pays the place's prize and the record bonuses into "Coins"
// before counting them up, and lists the field by place (the championship also gives every team
// its points and moves on to the next round); after practice or qualifying it classifies the
// session and opens that session's list. `practiceover` ends free practice: it keeps the lap
// record and goes back to the menu.
#pragma once

#include <memory>
#include <string>

#include "engine/loop/scene_manager.h"
#include "screens/classification.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kRaceOverScene = "raceover";
inline constexpr const char* kRaceOverChampScene = "raceoverx";
inline constexpr const char* kPracticeOverScene = "practiceover";

class RaceOver : public engine::Scene {
  public:
    // Both session branches wait this long before opening the next screen.
    static constexpr double kLeaveDelayMs = 1000;

    RaceOver(startup::GameState& game, SeasonMode mode) : game_(game), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    // `coins`: the balance on entry.
    void raceBranch(engine::SceneContext& context, engine::Group& group, int track,
                    long long coins);
    void sessionBranch(engine::SceneContext& context, int session);
    // The bottom button and the back key: ends the count and its beep, then opens `scene`.
    void leave(engine::SceneContext& context, const std::string& scene);

    startup::GameState& game_;
    SeasonMode mode_;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<CoinCountUp> count_;
};

class PracticeOver : public engine::Scene {
  public:
    explicit PracticeOver(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
};

}  // namespace screens
