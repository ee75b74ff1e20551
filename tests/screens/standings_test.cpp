// The standings order: most points first, equal points in field order (the player leads every
// tie), always a permutation.
#include "screens/standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace screens {
namespace {

// Checks that `StandingsRank` turns the points of a field into one standings line per car. Input
// and result are both in field order, with the player first, and lines count from 1. Each case
// compares the exact lines and then confirms that no line is missing or used twice.
TEST(StandingsRank, MostPointsFirstAndTiesInFieldOrder) {
    struct Case {
        const char* what;
        std::vector<long long> points;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"a new championship: field order", {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"two opponents level", {10, 25, 25, 18, 0, 0, 0, 0}, {4, 1, 2, 3, 5, 6, 7, 8}},
        {"the player level with car 4 at the top",
         {25, 3, 0, 25, 18, 1, 0, 2},
         {1, 4, 7, 2, 3, 6, 8, 5}},
        {"the player last", {0, 1, 2, 3, 4, 5, 6, 7}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"the player level with the last ones", {5, 9, 5, 9, 5, 9, 5, 9}, {5, 1, 6, 2, 7, 3, 8, 4}},
        {"the older four-kart field", {30, 50, 50, 30}, {3, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> lines = StandingsRank(c.points);
        EXPECT_EQ(lines, c.lines);
        std::vector<int> sorted = lines, expected(lines.size());
        std::sort(sorted.begin(), sorted.end());
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(sorted, expected) << "a permutation of 1..n";
    }
}

}  // namespace
}  // namespace screens
