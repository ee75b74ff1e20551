// The teams' fixed numbers for the garage and the shop: contract prices, the speed and handling
// bars, and the prices of the free-practice cars. Teams and cars are numbered 1..13.
#pragma once

namespace screens {

inline constexpr int kTeamCount = 13;

// Coins for a contract with team 1..13.
long long ContractPrices(int team);

// Bar widths in points on a full scale of 50.
struct TeamStat {
    int speed = 0;
    int handling = 0;
};
TeamStat TeamStats(int team);

// Coins for free-practice car 1..13 (the car mode of the pager).
long long CarPrices(int car);

}  // namespace screens
