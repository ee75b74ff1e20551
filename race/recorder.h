// The path recorder's start screen `write`: a developer tool, opened only by `--recorder` on the
// command line. Four texts cycle on tap (track, car, grid slot, rain); the start button hands
// the choices to the recorder's race `gamewrite` through the globals `TrackID`, `StartFrom`,
// `CarID` and `IsRaining`. The kart is always drawn to suit the grid slot (`CarBands`: strong
// teams at the front), so the car text only cycles and never decides.
#pragma once

#include <memory>

#include "engine/device/random.h"
#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"

namespace race {

inline constexpr const char* kRecorderStartScene = "write";
inline constexpr const char* kRecorderRaceScene = "gamewrite";

// The karts a grid slot draws from, both ends included.
struct KartBand {
    int first = 1, last = 4;
};
// `CarBands`: slot 1 karts 10..12 down to slot 8 karts 1..4; a slot outside 1..8 gets slot 8's.
KartBand carBand(int gridSlot);
// One draw from the slot's band, each kart equally likely.
int drawRecorderKart(engine::Random& random, int gridSlot);

class RecorderStart : public engine::Scene {
  public:
    explicit RecorderStart(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    int track() const { return track_; }
    int car() const { return car_; }
    int gridSlot() const { return gridSlot_; }
    bool raining() const { return raining_; }

    // The taps, as a finger on each text or the start button gives them.
    void nextTrack();
    void nextCar();
    void nextSlot();
    void toggleRain();
    void start();

  private:
    void show();

    startup::GameState& game_;
    engine::SceneContext* context_ = nullptr;
    int track_ = 1, car_ = 1, gridSlot_ = 1;
    bool raining_ = false;
    bool started_ = false;
    std::shared_ptr<engine::Text> trackText_, carText_, gridText_, rainText_;
};

}  // namespace race
