// What a race result is worth: the prize and word of each place, the record bonuses, the
// championship points, and which finishing places make a complete result.
#include "screens/prizes.h"

#include <gtest/gtest.h>

#include <optional>

namespace screens {
namespace {

TEST(Prizes, EachPlaceHasItsWordPrizeAndPoints) {
    struct Case {
        int place;
        const char* word;
        long long coins;
        int points;
    };
    const Case cases[] = {
        {1, "1st", 1500, 25}, {2, "2nd", 1150, 18}, {3, "3rd", 800, 15}, {4, "4th", 650, 12},
        {5, "5th", 500, 10},  {6, "6th", 350, 8},   {7, "7th", 200, 5},  {8, "8th", 0, 2},
        {0, "", 0, 0},        {9, "", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RacePrizeTable(c.place).word, c.word) << c.place;
        EXPECT_EQ(RacePrizeTable(c.place).coins, c.coins) << c.place;
        EXPECT_EQ(ChampPointsTable(c.place), c.points) << c.place;
        // The coin count-up counts in steps of 25.
        EXPECT_EQ(c.coins % 25, 0);
    }
}

TEST(Prizes, EachRecordAddsItsBonusToThePrize) {
    struct Case {
        int place;
        bool bestTime, lapRecord;
        long long award;
    };
    const Case cases[] = {
        {1, true, true, 2000},  {1, false, false, 1500}, {3, true, false, 1050},
        {2, false, true, 1400}, {8, false, false, 0},    {8, true, true, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaceAward(c.place, c.bestTime, c.lapRecord), c.award)
            << c.place << c.bestTime << c.lapRecord;
}

TEST(Prizes, OnlyEachPlaceOnceIsACompleteResult) {
    using Places = std::array<std::optional<int>, 8>;
    struct Case {
        Places places;  // cars 1..8
        bool complete;
        int carInThird;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, true, 3},
        {{8, 3, 1, 7, 2, 6, 4, 5}, true, 2},
        {{1, 2, 2, 4, 5, 6, 7, 8}, false, 0},             // a place twice, one missing
        {{1, 2, 3, 4, 5, 6, 7, std::nullopt}, false, 3},  // a car without a place
        {{0, 2, 3, 4, 5, 6, 7, 9}, false, 3},             // places out of range
    };
    for (const Case& c : cases) {
        startup::Globals globals;
        for (int car = 1; car <= 8; ++car)
            globals.FinalPositions[static_cast<std::size_t>(car)] =
                c.places[static_cast<std::size_t>(car - 1)];
        EXPECT_EQ(CompleteResult(globals), c.complete) << c.carInThird;
        EXPECT_EQ(CarAtPlace(globals, 3), c.carInThird);
    }
}

}  // namespace
}  // namespace screens
