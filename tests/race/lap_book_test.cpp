// The lap book driven event by event without a window: the clock text, which checkpoints and
// crossings count, the laps and the finish, the best lap with its blink and voice, and the
// places, which must always list the cars by progress.
#include "race/lap_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace race::test {
namespace {

// The expected texts work out at 30 frames a second, with each part cut off rather than rounded:
// 3723 frames are two minutes (3600) plus 123 frames, which is 4.1 s, and 1799 frames are 59.97 s
// but read 59.9. A negative count reads as zero.
TEST(ClockText, TruncatesEveryPartAndNeverLimitsTheMinutes) {
    const struct {
        long frames;
        const char* text;
    } cases[] = {
        {0, "0m 0.0s"},    {2, "0m 0.0s"},    {3, "0m 0.1s"},       {1799, "0m 59.9s"},
        {1800, "1m 0.0s"}, {3723, "2m 4.1s"}, {108000, "60m 0.0s"}, {-5, "0m 0.0s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClockText(c.frames), c.text) << c.frames << " frames";
}

// Feeds the player's events: 'L' the line, '1'..'9' a checkpoint.
void drive(LapBook& book, const std::string& script) {
    // The events returned by the book are dropped here, so a test that needs the LapEvents of a
    // crossing makes that last call itself.
    for (char event : script) {
        if (event == 'L')
            book.playerCrossedLine();
        else
            book.playerCheckpoint(event - '0');
    }
}

// This counts as a lap only after an earlier 'L', because checkpoints before the first crossing
// are ignored.
const std::string kLap = "123456789L";

TEST(LapBookCounting, CheckpointsCountOnlyInOrderAndTheLineOnlyAfterTheNinth) {
    const struct {
        const char* what;
        std::string script;
        int crossings;
        // The last checkpoint counted since the latest counted crossing. In "L12346789L" it sticks
        // at 4: with 5 missing, 6 to 9 are out of order and the line does not count either.
        int checkpointIndex;
    } cases[] = {
        {"the first touch of the line counts", "L", 1, 0},
        {"touching the line again right after counts nothing", "LL", 1, 0},
        {"reversing over the line before checkpoint 9 counts nothing", "L123L", 1, 3},
        {"a checkpoint out of order is ignored", "L132", 1, 2},
        {"the same checkpoint twice counts once", "L11", 1, 1},
        {"a checkpoint before the first crossing is ignored", "1L", 1, 0},
        {"all nine in order, then the line: a lap", "L" + kLap, 2, 0},
        {"a lap that skipped checkpoint 5 is no lap", "L12346789L", 1, 4},
        {"after checkpoint 9 only the line counts", "L1234567891L", 2, 0},
        {"two laps", "L" + kLap + kLap, 3, 0},
    };
    // Each script has at least one counted crossing, which the progress formula needs for its 9 *
    // (crossings - 1) term. For "two laps" it gives 1 + 3 + 0 + 18 = 22: the starting 1, three
    // crossings and eighteen checkpoints.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LapBook book(3);
        drive(book, c.script);
        EXPECT_EQ(book.crossings(), c.crossings);
        EXPECT_EQ(book.checkpointIndex(), c.checkpointIndex);
        // Every counted checkpoint and crossing is one step of progress.
        EXPECT_EQ(book.progress(1), 1 + c.crossings + c.checkpointIndex + 9 * (c.crossings - 1));
        // This equality holds because no script gets past crossing 3. A three-lap book finishes at
        // crossing 4, where the lap shown stays at 3.
        EXPECT_EQ(book.lapShown(), c.crossings);
        EXPECT_FALSE(book.finished());
    }
}

TEST(LapBookCounting, TheFirstCrossingIsNoLapAndCrossingLapsPlusOneFinishes) {
    LapBook book(3);
    // These 100 frames go to the race clock but not to lap 1, so they reappear in the final time
    // and not in a lap time.
    for (int frame = 0; frame < 100; ++frame) book.clockStep();  // the grid to the line
    EXPECT_FALSE(book.carStoppedAfterFinish()) << "a car standing before the finish";

    LapEvents first = book.playerCrossedLine();
    EXPECT_TRUE(first.firstCrossing);
    EXPECT_FALSE(first.lapCompleted);
    EXPECT_FALSE(first.newBestLap);
    EXPECT_FALSE(book.hasLastLap());
    EXPECT_EQ(book.bestLapFrames(), kNoLapFrames);
    EXPECT_EQ(book.bestLapText(), "");
    EXPECT_EQ(book.lapFrames(), 0) << "lap 1 starts at the line";

    // The quickest lap is neither the first nor the last, so the fastest lap cannot be mistaken
    // for either of them.
    const int lapFrames[] = {900, 850, 870};
    LapEvents last;
    for (int lap : lapFrames) {
        for (int frame = 0; frame < lap; ++frame) book.clockStep();
        drive(book, "123456789");
        last = book.playerCrossedLine();
        EXPECT_TRUE(last.lapCompleted);
        EXPECT_EQ(last.lastLapFrames, lap);
    }
    EXPECT_EQ(last.crossing, 4);
    EXPECT_TRUE(last.finished);
    // Crossing 4 ends lap 3 of 3, so there is no fourth lap to announce.
    EXPECT_FALSE(last.lapTextChanged) << "the lap text keeps the text of crossing 3";
    EXPECT_EQ(book.lapShown(), 3);
    EXPECT_TRUE(book.finished());
    EXPECT_TRUE(book.positionsFrozen());

    // The race clock includes the run to the first crossing; it stops at the finish.
    EXPECT_EQ(book.finalTimeFrames(), 100 + 900 + 850 + 870);
    for (int frame = 0; frame < 50; ++frame) book.clockStep();
    EXPECT_EQ(book.finalTimeFrames(), 100 + 900 + 850 + 870);
    EXPECT_EQ(book.finalTimeText(), ClockText(2720));
    EXPECT_EQ(book.fastestLapFrames(), 850);
    // 850 frames are 28.33 s, cut to 28.3.
    EXPECT_EQ(book.fastestLapText(), "0m 28.3s");

    // Nothing counts twice at the finish; the end-of-race timer starts at the first stop only.
    drive(book, "123456789L");
    EXPECT_EQ(book.crossings(), 4);
    // The first call after the finish returns true and uses up the signal. The call made before
    // the finish returned false and did not use it up.
    EXPECT_TRUE(book.carStoppedAfterFinish());
    EXPECT_FALSE(book.carStoppedAfterFinish());
}

// The voice needs a new best lap, a crossing from the third on, and a race that goes on
// afterwards. In the second case the 800-frame lap is a new best, but it comes at crossing 4, the
// finish of three laps, so it stays silent.
TEST(LapBookBestLap, BlinkAndWellDoneOnlyForAStrictlyBetterLapFromTheThirdCrossing) {
    const struct {
        const char* what;
        int laps;
        std::vector<int> lapFrames;  // laps completed at crossings 2, 3, ...
        std::vector<bool> newBest;
        std::vector<bool> wellDone;
        int best;
    } cases[] = {
        {"every lap faster: no voice at the first or the finishing lap",
         3,
         {900, 800, 700},
         {true, true, true},
         {false, true, false},
         700},
        {"an equal lap is no new best",
         3,
         {900, 900, 800},
         {true, false, true},
         {false, false, false},
         800},
        {"a slower lap, a better one, an equal one, a best at the finish",
         5,
         {900, 950, 899, 899, 700},
         {true, false, true, false, true},
         {false, false, true, false, false},
         700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LapBook book(c.laps);
        book.playerCrossedLine();
        std::string bestText;
        for (std::size_t i = 0; i < c.lapFrames.size(); ++i) {
            // Crossing 1 only starts lap 1, so the lap at index 0 ends at crossing 2.
            SCOPED_TRACE("crossing " + std::to_string(i + 2));
            for (int frame = 0; frame < c.lapFrames[i]; ++frame) book.clockStep();
            drive(book, "123456789");
            const LapEvents events = book.playerCrossedLine();
            EXPECT_EQ(events.newBestLap, c.newBest[i]);
            EXPECT_EQ(events.wellDone, c.wellDone[i]);
            if (events.newBestLap) bestText = ClockText(c.lapFrames[i]);
            EXPECT_EQ(book.bestLapText(), bestText) << "the best-lap text changes only for a best";
        }
        EXPECT_EQ(book.bestLapFrames(), c.best);
    }
}

// No car stands behind a car with less progress, and the places are 1..8 once each.
void expectPlacesByProgress(const LapBook& book) {
    // Index 0 belongs to no car and is skipped. The check for distinct places has to come first,
    // since two cars sharing a place would slip through the pairwise comparison below.
    std::vector<int> places(book.positions().begin() + 1, book.positions().end());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int a = 1; a <= kLapBookCars; ++a) {
        for (int b = 1; b <= kLapBookCars; ++b) {
            if (book.position(a) < book.position(b)) {
                // Equal progress is allowed in either order, because a tie keeps the places as
                // they are.
                EXPECT_GE(book.progress(a), book.progress(b))
                    << "car " << a << " is placed ahead of car " << b;
            }
        }
    }
}

TEST(LapBookPositions, CarFiveFirstOverTheLineTakesFirstPlaceAndThePlacesFollowTheCrossings) {
    LapBook book(5);
    book.opponentCrossedLine(5);
    // The array is indexed by car and holds its place. Car 5 trades places with car 1, while cars
    // 2 to 4 keep theirs instead of moving down one; they are all level on progress, so the order
    // is still valid.
    EXPECT_EQ(book.positions(), (std::array<int, 9>{0, 5, 2, 3, 4, 1, 6, 7, 8}));

    // Once everyone has crossed from such a start, the places are the order of crossing.
    const int order[] = {5, 3, 8, 1, 2, 7, 4, 6};
    LapBook field(5);
    for (int car : order) {
        if (car == 1)
            field.playerCrossedLine();
        else
            field.opponentCrossedLine(car);
    }
    for (int place = 1; place <= kLapBookCars; ++place)
        EXPECT_EQ(field.position(order[place - 1]), place);
}

TEST(LapBookPositions, StayAPermutationOrderedByProgressOverRandomEventsUntilFrozen) {
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may draw differently in another one, which is why the count of finished runs is checked at
    // the end.
    std::mt19937 random(20240607);
    int finishedRuns = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        LapBook book(3);
        std::array<int, kLapBookCars + 1> atFinish{};
        for (int event = 0; event < 600; ++event) {
            const int car = std::uniform_int_distribution<int>(1, 8)(random);
            // About one event in ten is a touch of the line, the rest are checkpoints.
            const bool line = std::uniform_int_distribution<int>(0, 9)(random) == 0;
            if (car == 1 && line)
                book.playerCrossedLine();
            else if (car == 1)  // mostly in order, sometimes not
                book.playerCheckpoint(std::uniform_int_distribution<int>(0, 3)(random) == 0
                                          ? std::uniform_int_distribution<int>(1, 9)(random)
                                          : book.checkpointIndex() + 1);
            else if (line)
                book.opponentCrossedLine(car);
            else
                book.opponentCheckpoint(car);
            // Places start at 1, so a zero in the player's entry means the finish has not been
            // recorded yet. This branch therefore runs once per run, right after the finishing
            // event.
            if (book.finished() && atFinish[1] == 0) {
                atFinish = book.positions();
                EXPECT_EQ(book.finalPositions(), atFinish);
                expectPlacesByProgress(book);
                ++finishedRuns;
            } else if (book.finished()) {
                // From here on the places are compared with the snapshot and no longer with
                // progress, which frozen places need not follow.
                EXPECT_EQ(book.positions(), atFinish) << "frozen at the finish";
                EXPECT_EQ(book.finalPositions(), atFinish);
            } else {
                expectPlacesByProgress(book);
            }
            // Stops at the first broken event, as the following ones would mostly repeat the same
            // failure.
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(finishedRuns, 0) << "no run reached the finish: the seed tests too little";
}

TEST(LapBookPositions, TheFinishFreezesThePlaceThatIncludesThePassOnTheLine) {
    // With one lap, crossing 2 is the finish.
    LapBook book(1);
    book.opponentCrossedLine(2);  // car 2 leads
    book.playerCrossedLine();
    for (int id = 1; id <= 9; ++id) {
        // Car 2 must move first in each round. The player then only draws level, ending at 11 each
        // (1 + one crossing + nine checkpoints); in the reverse order the player would pull ahead
        // and pass too early.
        book.opponentCheckpoint(2);
        book.playerCheckpoint(id);
    }
    EXPECT_EQ(book.position(2), 1) << "equal progress never swaps";
    EXPECT_EQ(book.position(1), 2);

    // The crossing lifts the player to 12 against 11, and the places freeze only after that pass
    // is applied.
    const LapEvents finish = book.playerCrossedLine();  // passes car 2 on the line
    EXPECT_TRUE(finish.finished);
    EXPECT_EQ(book.position(1), 1);
    EXPECT_EQ(book.finalPosition(1), 1);
    EXPECT_EQ(book.finalPosition(2), 2);

    // Car 2 crosses and finishes, others go on: the places stay as they were at the finish.
    const LapEvents second = book.opponentCrossedLine(2);
    EXPECT_EQ(second.opponentFinished, 2);
    EXPECT_TRUE(book.opponentFinished(2));
    // Fifteen touches per car outnumber the player's eleven counted steps, so a place still moving
    // with progress would show up here.
    for (int car = 3; car <= 8; ++car)
        for (int touch = 0; touch < 15; ++touch) book.opponentCheckpoint(car);
    EXPECT_EQ(book.finalPositions(), (std::array<int, 9>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(book.positions(), book.finalPositions());
    // The event carries the car's number when it finishes and 0 otherwise.
    EXPECT_EQ(book.opponentCrossedLine(2).opponentFinished, 0) << "an opponent finishes once";
}

}  // namespace
}  // namespace race::test
