/*
 * Answers prices and bar widths from three fixed tables whose lookups share row(), which turns
 * 1..13 into index 0..12 and sends other numbers to the first row, so none reads past a table.
 */
#include "screens/teams.h"

#include <array>

namespace screens {

namespace {

// A list with too few entries still compiles: the missing ones at the end become 0, a price of
// nothing.
constexpr std::array<long long, kTeamCount> kContractPrices = {
    10000, 10000, 11000, 17000, 33000, 45500, 55900, 60000, 65900, 72000, 85500, 93300, 99900};

constexpr std::array<TeamStat, kTeamCount> kTeamStats = {{
    {23, 23},
    {21, 27},
    {27, 25},
    {31, 25},
    {29, 33},
    {35, 31},
    {37, 35},
    {39, 41},
    {43, 39},
    {43, 43},
    {49, 41},
    {47, 47},
    {49, 49},
}};

constexpr std::array<long long, kTeamCount> kCarPrices = {
    10000, 11200, 12500, 13000, 17000, 19500, 22900, 27000, 29900, 33000, 36500, 47300, 58000};

// The pager only asks for 1..13; anything else reads team 1's row, as TeamColours does.
std::size_t row(int team) {
    return team >= 1 && team <= kTeamCount ? static_cast<std::size_t>(team - 1) : 0;
}

}  // namespace

long long ContractPrices(int team) {
    return kContractPrices[row(team)];
}

TeamStat TeamStats(int team) {
    return kTeamStats[row(team)];
}

long long CarPrices(int car) {
    return kCarPrices[row(car)];
}

}  // namespace screens
