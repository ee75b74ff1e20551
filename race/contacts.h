// The contact handler's branches: body names and contact phase in, state changes and effects out.
//
// The physics engine reports each overlap of a fixture pair as began and ended. handle() tests a
// report against the branches in their fixed order, whichever body the engine named first, and
// acts on the CarState and ContactState it is given. What the scene must show or play comes back
// as ContactEffects (the scene checks "SoundOn" and "VibeOn"); the lap book's branches
// (checkpoints, the line) and the pit stop are hooks.
//
// Blocks and pushes by opponents are remembered per fixture pair: the "ended" of the pair that
// began a block clears the blocked flag, and the "ended" of a pair that began a push clears the
// hit-from-behind flag (restoring the saved speed outside the pit lane), whatever the opponent's
// alpha is by then. An opponent that finished while touching the car would otherwise leave it
// blocked for good.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/physics/physics.h"
#include "race/car_state.h"

namespace race {

// Body names (`myName`) of the race's sensor bodies.
namespace body {
inline constexpr std::string_view kTrack = "Track";
inline constexpr std::string_view kHitStop = "HitStop";
inline constexpr std::string_view kPit = "Pit";
inline constexpr std::string_view kPitSensor = "PitSensor";
inline constexpr std::string_view kCheckPoint = "CheckPoint";
inline constexpr std::string_view kStartFinish = "StartFinish";
inline constexpr std::string_view kCarVisible = "carVisible";
inline constexpr std::string_view kCar = "car";
inline constexpr std::string_view kCarMain = "carmain";
inline constexpr std::string_view kOtherCar = "othercar";
inline constexpr std::string_view kTarget = "Target";
}  // namespace body

// One side of a report. The scene fills alpha and speed for an opponent.
struct ContactBody {
    std::string_view name;     // `myName`
    std::uint64_t handle = 0;  // engine::Body::handle, unique per body
    int fixture = -1;          // fixture index within the body
    int id = 0;                // `CarID` of an opponent (2..8), `myID` of a checkpoint (1..9)
    double alpha = 1;          // an opponent's alpha now: 1 racing, 0.4 finished, 0 absent
    double speed = 0;          // an opponent's `speed` (its replayed sample), units per frame
};

struct ContactReport {
    engine::ContactPhase phase = engine::ContactPhase::Began;
    ContactBody a;
    ContactBody b;
};

// Name, handle, fixture, id and display alpha of one side of an engine contact; the speed is
// left at 0 for the scene to fill for an opponent. A null body matches no branch.
ContactBody contactBody(const engine::Body* body, int fixture);
// Both sides of an engine contact, as contactBody() fills them.
ContactReport contactReport(const engine::Contact& contact);

struct ContactEffects {
    bool crashSound = false;  // CrashSound once on channel 6
    bool vibrate = false;     // one pulse
    bool startShake = false;  // start the shake (ContactState::shakeRunning is already set)
    bool debris = false;      // throw the five debris pieces from (debrisX, debrisY)
    double debrisX = 0;       // world position of the player's body in the contact
    double debrisY = 0;
};

// The lap book's, tyres' and rain's branches. All optional.
struct ContactHooks {
    // `car` began on `StartFinish`; the lap book counts it only at checkpoint index 9.
    std::function<void()> playerCrossedLine;
    // An `othercar` began on `StartFinish`, whatever its alpha.
    std::function<void(int carId)> opponentCrossedLine;
    // `car` began on checkpoint `checkpointId`; counted only in order.
    std::function<void(int checkpointId)> playerCheckpoint;
    std::function<void(int carId, int checkpointId)> opponentCheckpoint;
    // `car` began on `PitSensor`, after driving was disabled here: sound, banner, the pit stop's
    // end timer, the pause button.
    std::function<void()> pitStopStart;
    // Rain only: a car's spray is shown (true) or hidden (false). Car number 1 is the player.
    std::function<void(int carNumber, bool show)> spray;
};

class Contacts {
  public:
    explicit Contacts(ContactHooks hooks = {}) : hooks_(std::move(hooks)) {}

    ContactEffects handle(const ContactReport& report, CarState& car, ContactState& contact);

    ContactHooks& hooks() { return hooks_; }

  private:
    void began(const ContactReport& report, CarState& car, ContactState& contact,
               ContactEffects& effects);
    void ended(const ContactReport& report, CarState& car, ContactState& contact);

    ContactHooks hooks_;
};

}  // namespace race
