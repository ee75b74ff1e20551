// Rain of a wet race: drops over the whole screen and a spray behind every car.
//
// Twenty drops and eight sprays are made once and recycled by their own cycles: each cycle is a
// tween whose completion starts the next one, so the rain keeps falling while the race is paused
// (tweens run on) and needs no per-frame listener. stop() ends both cycles; the scene's one
// clean-up calls it, so no cycle starts while the scene fades out.
//
// A spray is drawn only while its `show` flag is set; a hidden one keeps cycling unseen, so it
// shows again at its next cycle. In a dry race nothing of this exists and every call does nothing.
#pragma once

#include <array>
#include <memory>

#include "engine/display/display.h"
#include "engine/loop/transitions.h"

namespace engine {
class Random;
struct SceneContext;
}  // namespace engine

namespace race {

inline constexpr int kRainDrops = 20;
inline constexpr int kRainSprays = 8;  // 1..7 follow opponents 1..7 (cars 2..8), 8 the player
inline constexpr int kPlayerSpray = 8;

class Rain {
  public:
    static constexpr double kDropRadius = 2;  // points
    static constexpr double kDropStartAlpha = 0.7;
    static constexpr double kDropEndAlpha = 0.1;
    static constexpr double kDropEndScale = 0.2;
    static constexpr double kDropFallPerCycle = 7;  // points right and down
    static constexpr double kDropCycleMs = 500;
    static constexpr double kDropStaggerMs = 20;  // first cycle of drop i waits 20 i ms
    static constexpr int kDropMinX = 0, kDropMaxX = 480;
    static constexpr int kDropMinY = 20, kDropMaxY = 320;
    static constexpr double kSpraySize[2] = {32, 40};  // points
    static constexpr double kSprayShownAlpha = 0.5;
    static constexpr double kSprayEndScale = 3;
    static constexpr double kSprayCycleMs = 70;

    // The drops go into `sceneGroup` and draw random positions from `random`. Both must outlive
    // the rain.
    Rain(engine::SceneContext& context, engine::Group& sceneGroup, engine::Random& random,
         bool raining);
    ~Rain();
    Rain(const Rain&) = delete;
    Rain& operator=(const Rain&) = delete;

    bool raining() const { return raining_; }

    // Part of the build, after the cars: the eight sprays at the top of `worldGroup`, at alpha 0.
    // `cars[k - 1]` is the car spray k follows (opponents 1..7, then the player's drawn car). The
    // opponents' sprays start shown only when the opponents race.
    void buildSprays(engine::Group& worldGroup, const std::array<engine::DisplayPtr, 8>& cars,
                     bool opponentsRace);
    // 500 ms after the build: the drops appear at the top of the scene group and start falling.
    void setUpDrops();
    // At GO: every spray starts cycling.
    void startSprays();
    // Shows or hides spray 1..8 from its next cycle on (finish, pit sensor).
    void setShow(int spray, bool show);
    bool show(int spray) const;

    // Ends the drop and spray cycles; the objects stay where they are. Twice is once.
    void stop();
    bool stopped() const { return stopped_; }

    // Empty in a dry race (and drops before their set-up).
    const std::array<std::shared_ptr<engine::Circle>, kRainDrops>& drops() const { return drops_; }
    std::shared_ptr<engine::Image> spray(int spray) const;

  private:
    struct Spray {
        std::shared_ptr<engine::Image> image;
        engine::DisplayPtr car;
        bool show = false;
        engine::TweenId tween = 0;
    };
    void placeDrop(int index);
    void dropCycle(int index, double delayMs);
    void sprayCycle(int index);

    engine::SceneContext& context_;
    engine::Group& sceneGroup_;
    engine::Random& random_;
    bool raining_;
    bool stopped_ = false;
    std::array<std::shared_ptr<engine::Circle>, kRainDrops> drops_;
    std::array<engine::TweenId, kRainDrops> dropTweens_{};
    std::array<Spray, kRainSprays> sprays_;
    bool spraysBuilt_ = false;
};

}  // namespace race
