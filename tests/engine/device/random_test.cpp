#include "engine/device/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/core/console.h"

namespace engine {
namespace {

// Values from an independent implementation of MT19937 and the documented reduction, so a
// change of algorithm, seeding or standard library shows up here.
TEST(Random, ASeedGivesTheSameDrawsEverywhere) {
    Random dice(42);
    std::vector<int> rolls;
    for (int i = 0; i < 10; ++i) rolls.push_back(dice.draw(1, 6));
    EXPECT_EQ(rolls, (std::vector<int>{1, 6, 5, 5, 1, 6, 5, 3, 5, 6}));

    Random whole(42);
    EXPECT_EQ(whole.draw(INT_MIN, INT_MAX), INT_MIN + 1608637542);  // raw first output

    // A range just over half the outputs: most draws are rejected and redrawn.
    Random wide(42);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(wide.draw(-1, INT_MAX));
    EXPECT_EQ(draws, (std::vector<int>{1608637541, 787846413, 670094949, 1914837112, 669991377}));

    Random a(1735190000), b(1735190000);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.draw(0, 255), b.draw(0, 255));
}

TEST(Random, BothEndsAreDrawnAndNothingOutside) {
    Random random(7);
    struct Range {
        int a, b;
    } ranges[] = {{1, 3}, {0, 1}, {-2, 2}, {5, 5}};
    for (const auto& r : ranges) {
        std::set<int> seen;
        for (int i = 0; i < 500; ++i) {
            int x = random.draw(r.a, r.b);
            ASSERT_GE(x, r.a);
            ASSERT_LE(x, r.b);
            seen.insert(x);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(r.b - r.a + 1)) << r.a << ".." << r.b;
    }
}

TEST(Random, ScriptedDrawsComeFirstAndEveryRequestIsLogged) {
    Random plain(99), scripted(99);
    scripted.recordRequests();
    scripted.scriptDraws({3, 9, 1});
    ConsoleCapture capture;
    EXPECT_EQ(scripted.draw(1, 3), 3);
    EXPECT_EQ(scripted.draw(1, 6), 6);  // 9 is out of range: clamped, with a line
    EXPECT_TRUE(capture.contains("scripted 9 is outside [1, 6]"));
    EXPECT_EQ(scripted.draw(0, 255), 1);
    EXPECT_EQ(scripted.scriptedLeft(), 0u);
    // The script did not use up the generator.
    EXPECT_EQ(scripted.draw(1, 100), plain.draw(1, 100));
    EXPECT_EQ(scripted.draw(3, 1), plain.draw(1, 3));  // swapped ends, with a line
    EXPECT_TRUE(capture.contains("ends swapped"));
    EXPECT_EQ(scripted.requests(),
              (std::vector<std::pair<int, int>>{{1, 3}, {1, 6}, {0, 255}, {1, 100}, {3, 1}}));
}

}  // namespace
}  // namespace engine
