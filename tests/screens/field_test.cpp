// The field and weather draws: which numbers they ask the generator for, in what order, and what
// they make of the answers.
#include "screens/field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/console.h"

namespace screens {
namespace {

using Requests = std::vector<std::pair<int, int>>;

Requests countdown(int from, int count) {
    Requests out;
    for (int i = 0; i < count; ++i) out.push_back({1, from - i});
    return out;
}

TEST(DrawOpponents, ScriptedDrawsPickFromTheShrinkingPoolInOrder) {
    struct Case {
        int player;
        std::vector<int> draws;
        Opponents field;
    };
    const Case cases[] = {
        // The first of what is left each time: the player's team is skipped.
        {5, {1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 6, 7, 8}},
        // The last each time, from the top down.
        {1, {11, 10, 9, 8, 7, 6, 5}, {12, 11, 10, 9, 8, 7, 6}},
        {12, {11, 10, 9, 8, 7, 6, 5}, {11, 10, 9, 8, 7, 6, 5}},
        // A taken team closes its gap: later positions shift down by one.
        {5, {4, 4, 9, 1, 5, 2, 3}, {4, 6, 12, 1, 9, 3, 8}},
        // Team 13 is never in the pool; its player draws from all twelve.
        {13, {1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7}},
        {13, {12, 11, 10, 9, 8, 7, 6}, {12, 11, 10, 9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "player " << c.player);
        engine::Random random(1);
        random.recordRequests();
        random.scriptDraws(c.draws);
        EXPECT_EQ(DrawOpponents(random, c.player), c.field);
        EXPECT_EQ(random.scriptedLeft(), 0u);
        EXPECT_EQ(random.requests(), countdown(c.player == 13 ? 12 : 11, kOpponentCount));
    }
}

TEST(DrawOpponents, EveryFieldIsSevenDistinctTeamsWithoutThePlayerOrTeam13) {
    for (int player = 1; player <= 13; ++player) {
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            engine::Random random(seed), again(seed);
            const Opponents field = DrawOpponents(random, player);
            const std::set<int> teams(field.begin(), field.end());
            ASSERT_EQ(teams.size(), field.size()) << "player " << player << " seed " << seed;
            EXPECT_EQ(teams.count(player), 0u);
            EXPECT_GE(*teams.begin(), 1);
            EXPECT_LE(*teams.rbegin(), 12) << "team 13 is never drawn";
            EXPECT_EQ(DrawOpponents(again, player), field) << "the same stream, the same field";
        }
    }
}

TEST(RollWeather, OneDrawFromOneToThreeWhateverTheSetting) {
    struct Case {
        int setting;
        int draw;
        bool rain;
    };
    const Case cases[] = {
        {1, 1, false}, {1, 2, false}, {1, 3, true},  // random: rain on a 3
        {2, 1, false}, {2, 3, false},                // dry
        {3, 1, true},  {3, 3, true},                 // rain
        {0, 3, true},  {7, 1, false},                // a bad setting rolls as random
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " draw " << c.draw);
        engine::ConsoleCapture console;
        engine::Random random(1);
        random.recordRequests();
        random.scriptDraws({c.draw});
        EXPECT_EQ(RollWeather(random, c.setting), c.rain);
        EXPECT_EQ(random.scriptedLeft(), 0u);
        EXPECT_EQ(random.requests(), (Requests{{1, 3}}));
        EXPECT_EQ(console.contains("weather setting"), c.setting < 1 || c.setting > 3);
    }
}

}  // namespace
}  // namespace screens
