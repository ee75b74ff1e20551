/*
 * Checks timers and the real-time pacer against exact frame numbers. The rig advances a clock and
 * then steps the timers, so a firing is dated by the clock frame in which its function ran. A
 * frame lasts a thirtieth of a second, and a timer fires on the first frame whose time reaches its
 * due time; the expected frames in the tables follow from that. The pacer test uses no clock and
 * moves a millisecond count by hand instead.
 */
#include "engine/loop/timers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/loop/frame_clock.h"

namespace engine {
namespace {

// A clock and its timers, stepped a whole frame at a time as the frame loop does.
struct TimerRig {
    FrameClock clock;
    Timers timers{clock};
    // The clock goes first, so the step sees the time of the new frame. Stepping first would make
    // each firing one frame late.
    void frame() {
        clock.advance();
        timers.step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST(Timers, FireOnTheFrameWhoseTimeReachesTheDelay) {
    struct Case {
        // Frame n stands at n * 1000 / 30 ms. A delay of 33 ms is reached by frame 1 at 33.3 ms,
        // while 34 ms needs frame 2. 66.7 ms just misses frame 2 at 66.67 ms and waits for frame
        // 3. A zero delay still needs a step, so it fires on frame 1.
        double delayMs;
        FrameNumber frame;
    } cases[] = {{3000, 90}, {100, 3},  {1, 1},      {0, 1},    {0.01, 1}, {33, 1},
                 {34, 2},    {500, 15}, {6900, 207}, {800, 24}, {66.7, 3}};
    for (const auto& c : cases) {
        TimerRig rig;
        std::vector<FrameNumber> fired;
        rig.timers.performWithDelay(kAppOwner, c.delayMs,
                                    [&](const TimerEvent&) { fired.push_back(rig.clock.frame()); });
        // 300 frames go well past the latest expected firing at 207, so a timer that wrongly fired
        // twice would add a second entry.
        rig.frames(300);
        EXPECT_EQ(fired, std::vector<FrameNumber>{c.frame}) << c.delayMs << " ms";
    }
}

TEST(Timers, RepeatsWithoutDriftAndStopsAfterTheirCount) {
    struct Case {
        double delayMs;
        int iterations;
        // With 50 ms the due times are 50, 100, 150 and 200 ms, or frames 1.5, 3, 4.5 and 6, each
        // rounded up. Adding 50 ms to the firing frame instead would give 2, 4, 6, 8.
        std::vector<FrameNumber> frames;
    } cases[] = {
        {800, 5, {24, 48, 72, 96, 120}},
        {50, 4, {2, 3, 5, 6}},  // 1.5 frames apart: due times, not firing frames, are added up
        {0.01, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // at most once a frame
    };
    for (const auto& c : cases) {
        TimerRig rig;
        std::vector<FrameNumber> frames;
        std::vector<int> counts;
        rig.timers.performWithDelay(
            kAppOwner, c.delayMs,
            [&](const TimerEvent& e) {
                frames.push_back(rig.clock.frame());
                counts.push_back(e.count);
            },
            c.iterations);
        rig.frames(200);
        EXPECT_EQ(frames, c.frames) << c.delayMs;
        ASSERT_EQ(counts.size(), c.frames.size());
        for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], int(i) + 1);
        // A timer that has used up its iterations removes itself, without a call to cancel.
        EXPECT_EQ(rig.timers.count(), 0);
    }
}

TEST(Timers, ZeroOrNegativeIterationsRepeatForever) {
    for (int iterations : {0, -1}) {
        TimerRig rig;
        int fired = 0;
        rig.timers.performWithDelay(
            kAppOwner, 100, [&](const TimerEvent&) { ++fired; }, iterations);
        // 3000 frames are 100 s, which holds 1000 periods of 100 ms. Even a small drift per repeat
        // would show in the total.
        rig.frames(3000);
        EXPECT_EQ(fired, 1000);
        EXPECT_EQ(rig.timers.count(), 1);
    }
}

TEST(Timers, DueInOneFrameFireByDueTimeThenCreation) {
    TimerRig rig;
    std::vector<char> order;
    auto note = [&](char c) { return [&order, c](const TimerEvent&) { order.push_back(c); }; };
    rig.timers.performWithDelay(kAppOwner, 100, note('A'));  // due 100 ms, frame 3
    rig.timers.performWithDelay(kAppOwner, 90, note('B'));   // due 90 ms, frame 3
    rig.timers.performWithDelay(kAppOwner, 100, note('C'));  // due 100 ms, made after A
    rig.frames(3);
    EXPECT_EQ(order, (std::vector<char>{'B', 'A', 'C'}));
}

TEST(Timers, CancelledOrPausedByAnEarlierTimerOfTheFrameDoesNotFire) {
    TimerRig rig;
    std::vector<char> order;
    // Declared before the timers because the first function names them before they have values. It
    // captures them by reference and reads them at frame 3, when all are set.
    TimerId later = 0, paused = 0, self = 0;
    rig.timers.performWithDelay(kAppOwner, 100, [&](const TimerEvent&) {
        order.push_back('A');
        rig.timers.cancel(later);
        rig.timers.pause(paused);
    });
    later = rig.timers.performWithDelay(kAppOwner, 100,
                                        [&](const TimerEvent&) { order.push_back('L'); });
    paused = rig.timers.performWithDelay(kAppOwner, 100,
                                         [&](const TimerEvent&) { order.push_back('P'); });
    // Cancels itself from its own function on its second firing.
    self = rig.timers.performWithDelay(
        kAppOwner, 100,
        [&](const TimerEvent& e) {
            order.push_back('S');
            if (e.count == 2) rig.timers.cancel(self);
        },
        0);
    rig.frames(30);
    // L and P were due in the same pass as A, so a pass must check each timer again just before
    // calling it. S fires at frames 3 and 6 and then ends itself; uncancelled it would have fired
    // ten times.
    EXPECT_EQ(order, (std::vector<char>{'A', 'S', 'S'}));
    EXPECT_TRUE(rig.timers.resume(paused));
    rig.frame();
    EXPECT_EQ(order.back(), 'P');  // overdue when resumed: fires at the next pass
}

TEST(Timers, PauseKeepsTheTimeLeftAndCancelOwnerTakesOnlyThatOwner) {
    TimerRig rig;
    FrameNumber firedAt = 0;
    TimerId id = rig.timers.performWithDelay(
        kAppOwner, 300, [&](const TimerEvent&) { firedAt = rig.clock.frame(); });  // due at frame 9
    rig.frames(3);
    EXPECT_TRUE(rig.timers.pause(id));  // 6 frames left
    // Pausing a paused timer reports false and must not disturb the time it has left.
    EXPECT_FALSE(rig.timers.pause(id));
    rig.frames(7);
    EXPECT_EQ(firedAt, 0);
    EXPECT_TRUE(rig.timers.resume(id));  // at frame 10
    rig.frames(10);
    // Paused at frame 3 with 6 frames left and resumed at frame 10, it fires at 10 + 6 = 16. The 7
    // frames spent paused do not count.
    EXPECT_EQ(firedAt, 16);

    OwnerId scene = 7;
    int sceneFired = 0, appFired = 0;
    rig.timers.performWithDelay(
        scene, 100, [&](const TimerEvent&) { ++sceneFired; }, 0);
    rig.timers.performWithDelay(
        kAppOwner, 100, [&](const TimerEvent&) { ++appFired; }, 0);
    EXPECT_EQ(rig.timers.count(scene), 1);
    rig.timers.cancelOwner(scene);
    EXPECT_EQ(rig.timers.count(scene), 0);
    rig.frames(30);
    EXPECT_EQ(sceneFired, 0);
    // 30 frames at one firing per 3 frames give 10, so cancelling the scene's timers left the
    // app's timer on its schedule.
    EXPECT_EQ(appFired, 10);
    EXPECT_FALSE(rig.timers.cancel(12345));
}

TEST(Timers, ATimerMadeWhileFiringCountsFromThatFrame) {
    TimerRig rig;
    FrameNumber innerAt = 0;
    rig.timers.performWithDelay(kAppOwner, 100, [&](const TimerEvent&) {
        // Made in frame 3 with no delay, the inner timer is due at once but waits for the next
        // step. Were it taken in the same pass, a function that keeps making such timers could
        // hold that pass forever.
        rig.timers.performWithDelay(kAppOwner, 0,
                                    [&](const TimerEvent&) { innerAt = rig.clock.frame(); });
    });
    rig.frames(10);
    EXPECT_EQ(innerAt, 4);  // never in the pass that made it
}

TEST(RealTimePacer, RunsOneFrameASlotAndCapsCatchUp) {
    std::uint64_t now = 1000;
    // The function reads now by reference, so the test moves time by changing the variable. The 4
    // is the most frames a single call may hand out.
    RealTimePacer pacer(4, [&] { return now; });
    EXPECT_EQ(pacer.framesDue(), 1);  // slot 0 at the start
    EXPECT_EQ(pacer.framesDue(), 0);
    now += 33;
    EXPECT_EQ(pacer.framesDue(), 0);
    // 33 ms have passed and slot 1 begins at 33.3 ms; the remaining third of a millisecond is
    // rounded up to 1.
    EXPECT_EQ(pacer.msUntilNextFrame(), 1u);
    now += 1;  // 34 ms: slot 1 (33.3 ms) has begun
    EXPECT_EQ(pacer.framesDue(), 1);
    now += 1000;  // a stall of 30 slots
    // At 1034 ms slot 31 has begun and slot 1 was the last one run, so 30 are due. Four are handed
    // out and the other 26 are dropped rather than carried over.
    EXPECT_EQ(pacer.framesDue(), 4);
    EXPECT_EQ(pacer.droppedFrames(), 26);
    EXPECT_EQ(pacer.framesDue(), 0);
    now += 34;
    EXPECT_EQ(pacer.framesDue(), 1);  // paced normally again after the drop
}

}  // namespace
}  // namespace engine
