// What a race result is worth: the coins of each finishing place, the record bonuses and the
// championship points of each place. The same for every track.
#pragma once

#include <string_view>

#include "startup/globals.h"

namespace screens {

inline constexpr int kRacePlaces = 8;
// Coins for each of the two records a race can set (best race time, lap record).
inline constexpr long long kRecordBonusCoins = 250;

struct PlacePrize {
    std::string_view word;  // "1st" .. "8th"
    long long coins;
};
// Place 1..8; an entry of 0 coins and no word for any other place.
PlacePrize RacePrizeTable(int place);
// Championship points of place 1..8 (25 .. 2); 0 for any other place.
int ChampPointsTable(int place);

// The coins a race earns: the prize of the place plus a bonus for each record set.
long long RaceAward(int place, bool newBestTime, bool newLapRecord);

// True when `FinalPosition1`..`FinalPosition8` hold each place 1..8 exactly once, the only result
// that can be listed, paid and scored.
bool CompleteResult(const startup::Globals& globals);
// The car 1..8 that finished in `place`, or 0 when none did (an incomplete result).
int CarAtPlace(const startup::Globals& globals, int place);

}  // namespace screens
