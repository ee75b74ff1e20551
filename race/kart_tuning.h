// Per-team driving factors and the tuning a car is built with.
//
// Each team adds 0.8 x its speed factor to the base top speed and 0.8 x its handling factor to
// the base steer rate. The free-practice car variant ("JoyRide") uses lower bases and lowers the
// engine pitch. A team number outside 1..13 keeps the bases.
#pragma once

namespace race {

inline constexpr int kTeamCount = 13;

struct KartFactors {
    double speed = 0;     // a: added to the top speed as 0.8 x a
    double handling = 0;  // b: added to the steer rate as 0.8 x b
};

struct KartTuning {
    double topSpeedPerFrame = 12.2;      // content units per frame
    double steerRateDegPerFrame = 10.5;  // degrees per frame
    double pitchOffset = 0;              // subtracted from engine rev / 2; 0.7 for the car variant
};

inline constexpr double kBaseTopSpeed = 12.2;
inline constexpr double kBaseSteerRate = 10.5;
inline constexpr double kVariantBaseTopSpeed = 10.2;
inline constexpr double kVariantBaseSteerRate = 9.5;
inline constexpr double kVariantPitchOffset = 0.7;

// The factors of team 1..13; {0, 0} for any other number.
KartFactors kartFactors(int team);

// Tuning for kart (or, with carVariant, car) number `team`. A number outside 1..13 gives the
// bases and a console line.
KartTuning kartTuning(int team, bool carVariant = false);

}  // namespace race
