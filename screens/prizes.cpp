/*
 * Looks up the worth of a finishing place in tables indexed by place minus one, and checks or
 * searches `FinalPositions`, which holds a place for each car. A place outside 1..8 earns no prize
 * and no points.
 */
#include "screens/prizes.h"

#include <array>

namespace screens {

namespace {

// Every prize is a multiple of 25, as the coin count-up needs.
constexpr std::array<PlacePrize, kRacePlaces> kPrizes{{
    {"1st", 1500},
    {"2nd", 1150},
    {"3rd", 800},
    {"4th", 650},
    {"5th", 500},
    {"6th", 350},
    {"7th", 200},
    {"8th", 0},
}};
constexpr std::array<int, kRacePlaces> kPoints{25, 18, 15, 12, 10, 8, 5, 2};

bool isPlace(int place) {
    return place >= 1 && place <= kRacePlaces;
}

}  // namespace

PlacePrize RacePrizeTable(int place) {
    return isPlace(place) ? kPrizes[static_cast<std::size_t>(place - 1)] : PlacePrize{"", 0};
}

int ChampPointsTable(int place) {
    return isPlace(place) ? kPoints[static_cast<std::size_t>(place - 1)] : 0;
}

// The bonuses do not depend on the place: a win with both records earns 1500 + 250 + 250 = 2000.
long long RaceAward(int place, bool newBestTime, bool newLapRecord) {
    return RacePrizeTable(place).coins + (newBestTime ? kRecordBonusCoins : 0) +
           (newLapRecord ? kRecordBonusCoins : 0);
}

bool CompleteResult(const startup::Globals& globals) {
    // Indexed by the place itself, with slot 0 unused. Eight cars without a repeat in 1..8 must
    // fill every place.
    std::array<bool, kRacePlaces + 1> taken{};
    for (int car = 1; car <= kRacePlaces; ++car) {
        const auto& place = globals.FinalPositions[static_cast<std::size_t>(car)];
        if (!place || !isPlace(*place) || taken[static_cast<std::size_t>(*place)]) return false;
        taken[static_cast<std::size_t>(*place)] = true;
    }
    return true;
}

int CarAtPlace(const startup::Globals& globals, int place) {
    for (int car = 1; car <= kRacePlaces; ++car)
        if (globals.FinalPositions[static_cast<std::size_t>(car)] == place) return car;
    return 0;
}

}  // namespace screens
