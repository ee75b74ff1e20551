// The session classification: the draws of each range slot, the weather and difficulty
// adjustments, the player's time, the keys of each session and mode, the session counter, and
// the result lists' time text.
#include "screens/classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/console.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;
using Field = std::array<int, 8>;

// A field whose range slots are easy to follow: sorted highest first it reads 12, 11, 10, 9, 7,
// 5, 3, 1, so team 12 is slot 1 and team 1 is slot 8.
constexpr Field kField{1, 3, 5, 7, 9, 10, 11, 12};

// Puts `field` (the player's team first, as both modes hold it) where `mode` reads it.
void setUp(ScreenRig& rig, SeasonMode mode, int track, int playerTeam, Field field,
           int session = kSessionPractice) {
    // `field` is a copy, so the swap leaves kField alone. The player's team has to be in it,
    // because std::find would otherwise return the end, which cannot be swapped. Player 9 with
    // kField gives 9, 3, 5, 7, 1, 10, 11, 12.
    std::swap(field[0], *std::find(field.begin(), field.end(), playerTeam));
    engine::Box& scores = rig.scores();
    const bool champ = mode == SeasonMode::Championship;
    scores.store(champ ? "ChampTrack" : "CurrentTrack", track);
    scores.store(champ ? "SessionChamp" : "Session", session);
    // Only the weekend names the player's team in a key of its own; the championship has it in
    // "ChampKart1", written by the loop below.
    if (!champ) scores.store("CurrentKart", playerTeam);
    // Cars are numbered from 1 in both places, while `field` counts from 0. The championship field
    // is stored in the score box, the weekend field in the globals.
    for (int car = 1; car <= 8; ++car) {
        if (champ)
            scores.store("ChampKart" + std::to_string(car), field[car - 1]);
        else
            rig.globals().OpKart[car] = field[car - 1];
    }
}

// The teams in finishing order, first place at index 0. A place without a stored number reads as
// -1, which equals no team, so a missing key fails the comparison instead of passing unseen.
std::vector<int> placeTeams(ScreenRig& rig, SeasonMode mode, const std::string& showType) {
    std::vector<int> teams;
    for (int p = 1; p <= 8; ++p)
        teams.push_back(
            static_cast<int>(rig.scores().retrieve(placeTeamKey(mode, showType, p)).numberOr(-1)));
    return teams;
}

// The matching times in frames, indexed as in placeTeams, again with -1 for a place that was not
// stored.
std::vector<double> placeTimes(ScreenRig& rig, SeasonMode mode, const std::string& showType) {
    std::vector<double> times;
    for (int p = 1; p <= 8; ++p)
        times.push_back(rig.scores().retrieve(placeTimeKey(mode, showType, p)).numberOr(-1));
    return times;
}

// Scripts the generator's answers and records what it was asked, so the test checks the range of
// each slot and the order of the slots, as well as the result made from the answers.
TEST(ClassifySession, EverySlotDrawsInOrderFromItsTrackRange) {
    using Request = std::pair<int, int>;
    struct Case {
        int track;
        std::vector<Request> ranges;  // slot 1..8, offset applied
    };
    // Within a track the lowest value rises from slot to slot (323, 330, 340 and so on), which is
    // why drawing every lowest value must give slot order.
    const Case cases[] = {
        {1,
         {{323, 360},
          {330, 368},
          {340, 375},
          {344, 395},
          {348, 400},
          {353, 405},
          {358, 410},
          {362, 414}}},
        {2,
         {{420, 460},
          {425, 470},
          {435, 480},
          {445, 510},
          {450, 520},
          {455, 525},
          {460, 530},
          {465, 540}}},
    };
    // Each slot adds its own fixed fraction to the whole number it draws. Slot 1 drawing 323 ends
    // on 323.00221. All are below 1, so they only decide between equal whole numbers.
    const double fractions[] = {0.00221, 0.04232, 0.00234, 0.00111,
                                0.00341, 0.00812, 0.0251,  0.0732};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        ScreenRig rig;
        // Team 1 is the lowest number in the field, which puts the player in slot 8.
        setUp(rig, SeasonMode::Weekend, c.track, 1, kField);
        // Every slot draws its lowest value: the slots then finish in slot order.
        std::vector<int> draws;
        for (const Request& r : c.ranges) draws.push_back(r.first);
        engine::Random& random = rig.app().random();
        random.scriptDraws(draws);
        // Cleared just before recording starts, so the list compared below holds the requests of
        // this one classification.
        random.clearRequests();
        random.recordRequests();
        ClassifySession(rig.game(), SeasonMode::Weekend, 1000000);
        random.recordRequests(false);

        // Eight requests are expected, not seven: the player's slot asks for its number as well,
        // and dropping that draw would shift every later answer of the generator.
        EXPECT_EQ(random.requests(), c.ranges);
        EXPECT_EQ(placeTeams(rig, SeasonMode::Weekend, "Practice"),
                  (std::vector<int>{12, 11, 10, 9, 7, 5, 3, 1}));
        const std::vector<double> times = placeTimes(rig, SeasonMode::Weekend, "Practice");
        // Stops before slot 8, whose drawn value is not used; that place is checked separately
        // below.
        for (int s = 0; s < 7; ++s) EXPECT_DOUBLE_EQ(times[s], draws[s] + fractions[s]) << s;
        // The player's slot drew too, but the player's own time stands.
        EXPECT_EQ(times[7], 1000000);
    }
}

// Works backwards from fixed results. Each case takes its adjustment off the wanted times before
// scripting them, so all eight cases must end on the same order and the same times.
TEST(ClassifySession, RainAndDifficultyMoveEveryComputerTimeButNeverThePlayers) {
    struct Case {
        SeasonMode mode;
        bool raining;
        int difficulty;
        int adjustmentFrames;
    };
    // Rain adds 5 frames and difficulty 2 takes off 12, and the two add up: 5 - 12 = -7. Both
    // modes have to follow the same table.
    const Case cases[] = {
        {SeasonMode::Weekend, false, 1, 0},        {SeasonMode::Weekend, true, 1, 5},
        {SeasonMode::Weekend, false, 2, -12},      {SeasonMode::Weekend, true, 2, -7},
        {SeasonMode::Championship, false, 1, 0},   {SeasonMode::Championship, true, 1, 5},
        {SeasonMode::Championship, false, 2, -12}, {SeasonMode::Championship, true, 2, -7},
    };
    // The times each slot should end on, whole part; the player (team 9, slot 4) drives 348.
    // Slot 2's 347.04232 is ahead of it, slot 1's 348.00221 behind.
    const int targets[] = {348, 347, 350, 360, 353, 358, 363, 367};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == SeasonMode::Championship) << " rain "
                                        << c.raining << " difficulty " << c.difficulty);
        ScreenRig rig;
        const bool champ = c.mode == SeasonMode::Championship;
        setUp(rig, c.mode, 1, 9, kField);
        // Only the mode's own rain key counts.
        rig.scores().store(champ ? "IsRainingChamp" : "IsRaining", c.raining);
        // The other mode's key gets the opposite value, so reading the wrong one would move every
        // computer time by 5 frames.
        rig.scores().store(champ ? "IsRaining" : "IsRainingChamp", !c.raining);
        rig.scores().store("Difficulty", c.difficulty);
        std::vector<int> draws;
        // The targets are picked so that each draw stays inside its slot's range on track 1. Slot
        // 1 at -12 needs 348 + 12 = 360, the top of its range; slot 5 at +5 needs 353 - 5 = 348,
        // the bottom of its range.
        for (int target : targets) draws.push_back(target - c.adjustmentFrames);
        rig.app().random().scriptDraws(draws);

        ClassifySession(rig.game(), c.mode, 348);
        // All eight scripted numbers are used up, the one for the player's slot included.
        EXPECT_EQ(rig.app().random().scriptedLeft(), 0u);
        // Slot 2 (team 11) leads, then the player, then slot 1 (team 12). The player's slot number
        // 4 has no say in where the player finishes.
        EXPECT_EQ(placeTeams(rig, c.mode, "Practice"),
                  (std::vector<int>{11, 9, 12, 10, 7, 5, 3, 1}));
        const std::vector<double> times = placeTimes(rig, c.mode, "Practice");
        const std::vector<double> expected{347.04232, 348,       348.00221, 350.00234,
                                           353.00341, 358.00812, 363.0251,  367.0732};
        for (int p = 0; p < 8; ++p) EXPECT_DOUBLE_EQ(times[p], expected[p]) << "place " << p + 1;
        // The position is the player's finishing place, 2, under the key of the mode being played.
        EXPECT_EQ(rig.scores().retrieve(myPositionKey(c.mode)).numberOr(0), 2);
    }
}

// Pins both ends of the time scale. Fastest: 323 + 0.00221 - 12 = 311.00221 on track 1. Slowest:
// 635 + 0.0732 + 5 = 640.0732 on track 6, in place 7 because the skipping player takes place 8.
TEST(ClassifySession, TheFastestAndSlowestComputerTimes) {
    struct Case {
        int track;
        bool raining;
        int difficulty;
        std::vector<int> draws;
        int place;
        double timeFrames;
    };
    // The player skips: from slot 8 (team 1) for the fastest time, from slot 1 (team 12) for
    // the slowest, so that slot 8 can draw its highest.
    const Case cases[] = {
        {1, false, 2, {323, 368, 375, 395, 400, 405, 410, 414}, 1, 311.00221},
        {6, true, 1, {462, 468, 475, 490, 488, 495, 505, 635}, 7, 640.0732},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        ScreenRig rig;
        // The player must not sit in the slot being measured, as that slot's computer time would
        // then be missing from the results.
        setUp(rig, SeasonMode::Weekend, c.track, c.place == 1 ? 1 : 12, kField);
        rig.scores().store("IsRaining", c.raining);
        rig.scores().store("Difficulty", c.difficulty);
        rig.app().random().scriptDraws(c.draws);
        ClassifySession(rig.game(), SeasonMode::Weekend, 1000000);
        EXPECT_DOUBLE_EQ(placeTimes(rig, SeasonMode::Weekend, "Practice")[c.place - 1],
                         c.timeFrames);
    }
}

// The draws are left to the generator here, so the outcome must hold whatever numbers come up. A
// time of 1000000 frames stands for a skipped session and sorts behind the computer karts.
TEST(ClassifySession, ASkippedSessionPutsThePlayerLastWithNoTime) {
    struct Case {
        int track;
        bool raining;
        int difficulty;
        int playerTeam;
        Field field;
    };
    // The player sits in a different slot each time: 1, 8, 1 and 6. The last two fields contain
    // team 13, once as the player and once as an opponent.
    const Case cases[] = {
        {1, false, 1, 12, kField},
        {6, true, 1, 1, kField},
        {10, true, 2, 13, {13, 2, 4, 6, 8, 9, 10, 11}},
        {5, false, 2, 6, {13, 2, 4, 6, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        ScreenRig rig;
        setUp(rig, SeasonMode::Weekend, c.track, c.playerTeam, c.field);
        rig.scores().store("IsRaining", c.raining);
        rig.scores().store("Difficulty", c.difficulty);
        ClassifySession(rig.game(), SeasonMode::Weekend, 1000000);
        EXPECT_EQ(rig.scores().retrieve("MyPosition").numberOr(0), 8);
        EXPECT_EQ(rig.scores().retrieve("Car8Practice").numberOr(0), c.playerTeam);
        EXPECT_EQ(resultTimeText(rig.scores().retrieve("Car8PracticeTime").numberOr(0)),
                  "(No Time)");
        // Every kart of the field exactly once: the race-day grid depends on it.
        std::vector<int> teams = placeTeams(rig, SeasonMode::Weekend, "Practice");
        // Both lists are sorted so that only membership counts; a team listed twice or left out
        // makes them differ.
        std::sort(teams.begin(), teams.end());
        Field sorted = c.field;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(teams, std::vector<int>(sorted.begin(), sorted.end()));
    }
}

// Every key a classification may write, of both modes and both sessions.
std::vector<std::string> allClassificationKeys() {
    // Two positions plus a team and a time for 2 modes, 2 sessions and 8 places: 2 + 64 = 66 keys.
    // The test below uses the full list to notice stray writes.
    std::vector<std::string> keys{"MyPosition", "MyPositionChamp"};
    for (SeasonMode mode : {SeasonMode::Weekend, SeasonMode::Championship})
        for (const char* showType : {"Practice", "Qualify"})
            for (int p = 1; p <= 8; ++p) {
                keys.push_back(placeTeamKey(mode, showType, p));
                keys.push_back(placeTimeKey(mode, showType, p));
            }
    return keys;
}

// Runs practice and qualifying one after the other on the same rig, as the second depends on the
// counter the first leaves behind: 3, then 2, then 1. A further call at 1 must change nothing.
TEST(ClassifySession, EachSessionWritesItsOwnKeysMovesTheCounterAndSavesOnce) {
    struct Step {
        int counterAfter;
        const char* showType;
        std::vector<std::string> keys;  // the keys this classification writes
    };
    // Spells the key names out instead of calling placeTeamKey and placeTimeKey, so the names
    // those two return are checked too. For car 3, "PracticeTimeChamp" becomes
    // "Car3PracticeTimeChamp".
    auto keysOf = [](std::vector<std::string> eight, std::string position) {
        std::vector<std::string> keys;
        for (int p = 1; p <= 8; ++p)
            for (const std::string& pattern : eight)
                keys.push_back("Car" + std::to_string(p) + pattern);
        keys.push_back(std::move(position));
        return keys;
    };
    struct Case {
        SeasonMode mode;
        const char* counterKey;
        Step practice, qualify;
    };
    const Case cases[] = {
        {SeasonMode::Weekend,
         "Session",
         {2, "Practice", keysOf({"Practice", "PracticeTime"}, "MyPosition")},
         {1, "Qualify", keysOf({"Qualify", "QualifyTime"}, "MyPosition")}},
        {SeasonMode::Championship,
         "SessionChamp",
         {2, "Practice", keysOf({"PracticeChamp", "PracticeTimeChamp"}, "MyPositionChamp")},
         {1, "Qualify", keysOf({"QualifyChamp", "QualifyTimeChamp"}, "MyPositionChamp")}},
    };
    // A marker that is no possible team, place or time, so any key that no longer holds it was
    // written.
    constexpr double kUntouched = -5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterKey);
        ScreenRig rig;
        setUp(rig, c.mode, 4, 7, kField);
        engine::Box& scores = rig.scores();
        const char* otherCounter = c.mode == SeasonMode::Weekend ? "SessionChamp" : "Session";
        // The other mode's counter starts at 3 and must still read 3 after every step.
        scores.store(otherCounter, 3);
        for (const std::string& key : allClassificationKeys()) scores.store(key, kUntouched);
        scores.save();

        for (const Step* step : {&c.practice, &c.qualify}) {
            SCOPED_TRACE(step->showType);
            // Marks all keys again before each session; otherwise the practice results would look
            // like writes made by qualifying. Saving here keeps the marks out of the save count
            // and the unsaved count below.
            for (const std::string& key : allClassificationKeys()) scores.store(key, kUntouched);
            scores.save();
            const int saves = rig.app().store().saveCount();
            ClassifySession(rig.game(), c.mode, 400);

            EXPECT_EQ(rig.app().store().saveCount(), saves + 1);
            EXPECT_EQ(scores.unsavedCount(), 0u);
            EXPECT_EQ(scores.retrieve(c.counterKey).numberOr(0), step->counterAfter);
            EXPECT_EQ(scores.retrieve(otherCounter).numberOr(0), 3);
            EXPECT_EQ(rig.globals().ShowType, step->showType);
            for (const std::string& key : allClassificationKeys()) {
                const bool written =
                    std::find(step->keys.begin(), step->keys.end(), key) != step->keys.end();
                // Compares in both directions: a key of this session left unwritten fails, and so
                // does a key of another session or mode that was touched.
                EXPECT_EQ(scores.retrieve(key).numberOr(kUntouched) != kUntouched, written) << key;
            }
        }

        // Race day: nothing left to classify.
        engine::ConsoleCapture console;
        const int saves = rig.app().store().saveCount();
        rig.globals().ShowType = "Qualify";
        ClassifySession(rig.game(), c.mode, 400);
        EXPECT_EQ(rig.app().store().saveCount(), saves);
        EXPECT_EQ(scores.retrieve(c.counterKey).numberOr(0), 1);
        EXPECT_FALSE(console.lines().empty());
    }
}

// Setting up player 5 gives the order 5, 3, 1, 7, 9, 10, 11, 12, so overwriting car 2 doubles team
// 5 and loses team 3.
TEST(ClassifySession, AFieldWithATeamTwiceIsRefusedWithAConsoleLine) {
    ScreenRig rig;
    setUp(rig, SeasonMode::Championship, 3, 5, kField);
    rig.scores().store("ChampKart2", 5);  // the player's team twice, one team missing
    // Saved first, so that an unsaved count of 0 at the end shows the refused call stored nothing.
    rig.scores().save();
    engine::ConsoleCapture console;
    ClassifySession(rig.game(), SeasonMode::Championship, 400);
    EXPECT_TRUE(console.contains("ClassifySession"));
    // The counter stays on practice, so the session is not used up by the refusal.
    EXPECT_EQ(rig.scores().retrieve("SessionChamp").numberOr(0), 3);
    EXPECT_TRUE(rig.scores().retrieve("Car1PracticeChamp").isNothing());
    EXPECT_EQ(rig.scores().unsavedCount(), 0u);
}

TEST(ResultTimeText, TenthsTruncatedAsTheRaceClockWithTheUnitRule) {
    // Times are in frames, 30 to a second: 345.0732 / 30 = 11.502, cut to 11.5. Both 999999 and
    // 1000000 would cut to 33333.3, so the no-time text must be decided from the frames and not
    // from the shortened number.
    const std::pair<double, const char*> cases[] =
        {
            {333, "11.1 sec"},        // an exact tenth stays: 11.1 s
            {330.00221, "11.0 sec"},  // whole after truncation: ".0 sec"
            {345.0732, "11.5 sec"},  {271, "9.0 sec"},
            {297, "9.9 sec"},                            // three characters: " sec" only
            {639, "21.3 sec"},       {3001, "100 sec"},  // whole and three characters: no decimal
            {3003, "100.1 sec"},     {0, "0.0 sec"},
            {999999, "33333.3 sec"}, {1000000, "(No Time)"},
        };
    for (const auto& [frames, text] : cases) EXPECT_EQ(resultTimeText(frames), text) << frames;
}

}  // namespace
}  // namespace screens
