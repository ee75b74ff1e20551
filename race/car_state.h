// The race scene's shared car and contact state.
//
// Plain data, one set per race scene. The driving model (car_model.h) steps it once a frame; the
// controls write the steer input, the contact handler (contacts.h) the counts and flags, the
// tyres and the pit stop the grip fractions, top speed and driving enabled, all between frames.
// Headings are degrees clockwise with 0 facing up the screen (-y) and 270 facing -x; they are
// never wrapped. A car moves along (sin h, -cos h) for travel heading h.
#pragma once

#include <cstdint>
#include <vector>

#include "race/kart_tuning.h"

namespace race {

inline constexpr double kSlideFraction = 0.58;  // set at the start of every frame
inline constexpr double kGripFraction = 0.42;

enum class RevPhase { Low, High };

struct CarState {
    // Along the travel heading, content units per frame; below 0 the car backs off. Default 0.
    double carSpeed = 0;
    double topSpeed = kBaseTopSpeed;    // content units per frame; a third while a tyre is blown
    double steerRate = kBaseSteerRate;  // degrees per frame; fixed after the build
    int steerInput = 0;                 // -1 left, 0 none, +1 right

    double travelHeading = 270;  // degrees, unwrapped: the heading the car moves along (`carmain`)
    double drawnHeading = 270;   // degrees, unwrapped: the way the drawn car points (`carVisible`)

    // World position of the car's centre, content units (`carVisible`, `car` and `carmain` share
    // it). Default (0, 0); the scene sets the grid slot.
    double x = 0;
    double y = 0;

    double slideFraction = kSlideFraction;  // reset every frame; the tyre step may change it
    double gripFraction = kGripFraction;

    bool drivingEnabled = true;      // false holds the car at speed 0 (pit stop); default true
    bool finishedFlag = false;       // the player has finished: the update only coasts
    bool blockedFlag = false;        // a wall or an opponent holds the car
    double contactReleaseSpeed = 0;  // content units per frame taken once when free; 0 = none
    int onTrackCount = 1;  // `Track` fixtures the front strip overlaps; starts at 1 (the grid)
    int pitLaneCount = 0;  // `Pit` fixtures the front strip overlaps
    bool hitFromBehindFlag = false;  // an opponent pushes from behind: the engine rev is held

    double engineRev = 1;  // the engine pitch is engineRev / 2 - pitchOffset
    RevPhase revPhase = RevPhase::Low;
    double pitchOffset = 0;  // from the tuning

    // Written by the tyres: the cap off the track is the top speed itself while blown, and the
    // pit lane entry halves the top speed into the car speed. Default false.
    bool tyreBlown = false;
};

// One overlap of two fixtures, as the physics engine reports it. Kept in a fixed order so the
// began and ended reports of the same pair compare equal whichever body came first.
struct FixturePair {
    std::uint64_t bodyOne = 0;  // engine::Body::handle of the body with the lower key
    int fixtureOne = -1;
    std::uint64_t bodyTwo = 0;
    int fixtureTwo = -1;

    static FixturePair of(std::uint64_t bodyA, int fixtureA, std::uint64_t bodyB, int fixtureB);
    bool operator==(const FixturePair&) const = default;
};

struct ContactState {
    double speedBeforeHit = 0;  // car speed when the current push from behind began
    bool shakeRunning = false;  // set when a shake starts; the scene clears it when it ends
    bool ghostMode = true;      // opponents pass through; forced on outside race day
    bool raining = false;       // "IsRaining": the pit sensor hides and shows the sprays

    // Pairs whose "began" set the blocked flag or began a push, each with its count of open
    // began reports. Their "ended" releases what they began.
    struct OpenPair {
        FixturePair pair;
        int count = 0;
    };
    std::vector<OpenPair> blockingPairs;
    std::vector<OpenPair> pushingPairs;
};

}  // namespace race
