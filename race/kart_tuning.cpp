/*
 * Turns a team number into driving values through a constant table. The table lookup checks the
 * range, and the tuning builder adds the weighted factors to the bases of the kart or the car
 * variant.
 */
#include "race/kart_tuning.h"

#include <array>
#include <string>

#include "engine/core/console.h"

namespace race {

namespace {

constexpr std::array<KartFactors, kTeamCount> kFactors{{
    {0, 0},
    {-0.1, 0.2},
    {0.2, 0.1},
    {0.4, 0.1},
    {0.3, 0.5},
    {0.6, 0.4},
    {0.7, 0.6},
    {0.8, 0.9},
    {1, 0.8},
    {1, 1},
    {1.2, 0.9},
    {1.1, 1.2},
    {1.2, 1.2},
}};

constexpr double kFactorWeight = 0.8;

bool isTeam(int team) {
    return team >= 1 && team <= kTeamCount;
}

}  // namespace

KartFactors kartFactors(int team) {
    return isTeam(team) ? kFactors[team - 1] : KartFactors{};
}

KartTuning kartTuning(int team, bool carVariant) {
    if (!isTeam(team)) {
        engine::console("race: kart number " + std::to_string(team) +
                        " is not a team 1..13; driving with the base tuning");
    }
    // An unknown team gets zero factors, so both sums below reduce to their bases. Team 10 as a
    // kart reaches 12.2 + 0.8 x 1 = 13.0 and steers at 10.5 + 0.8 x 1 = 11.3.
    const KartFactors factors = kartFactors(team);
    KartTuning tuning;
    tuning.topSpeedPerFrame =
        (carVariant ? kVariantBaseTopSpeed : kBaseTopSpeed) + kFactorWeight * factors.speed;
    tuning.steerRateDegPerFrame =
        (carVariant ? kVariantBaseSteerRate : kBaseSteerRate) + kFactorWeight * factors.handling;
    tuning.pitchOffset = carVariant ? kVariantPitchOffset : 0;
    return tuning;
}

}  // namespace race
