/*
 * Checks which queued events run after their owner is released, how numbers are written as text,
 * and which of two nested captures receives a console line.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/console.h"
#include "engine/core/event_queue.h"
#include "engine/core/value.h"

namespace engine {
namespace {

TEST(EventQueue, DropsEventsOfReleasedOwnersAndDefersEventsPostedWhileDraining) {
    Owners owners;
    EventQueue queue(owners);
    OwnerId scene = owners.create();
    std::vector<int> ran;
    queue.post(scene, [&] { ran.push_back(1); });
    queue.post(kAppOwner, [&] {
        ran.push_back(2);
        queue.post(kAppOwner, [&] { ran.push_back(3); });
    });
    std::thread worker([&] { queue.post(scene, [&] { ran.push_back(4); }); });
    // Joining before the release guarantees that event 4 is already queued when its owner goes
    // away.
    worker.join();
    owners.release(scene);
    // Counts only events that ran: 1 and 4 are dropped with the scene, and 3, posted during this
    // drain, waits for the next.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{2}));
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

TEST(NumberText, WritesTheShortestForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{11, "11"}, {10.9, "10.9"}, {0, "0"}, {-0.0, "0"}, {-3.25, "-3.25"},
                 {1.0 / 3, "0.33333333333333"}, {10000000, "10000000"}, {270.01, "270.01"}};
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(Console, CaptureSeesLinesWhileAlive) {
    ConsoleCapture outer;
    {
        ConsoleCapture inner;
        console("inner line");
        EXPECT_TRUE(inner.contains("inner"));
    }
    console("outer line");
    EXPECT_TRUE(outer.contains("outer line"));
    // While inner lived it took the line for itself; outer receives lines again once inner is
    // destroyed.
    EXPECT_FALSE(outer.contains("inner line"));
}

}  // namespace
}  // namespace engine
