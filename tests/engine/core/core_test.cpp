/*
 * Checks the engine core's event queue, number formatting and console output. The queue test posts
 * from two threads, releases an owner and drains twice. The console tests read output back through
 * a capture object, which has to be constructed before the lines it should see are written.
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
    // Joining first guarantees that event 4 is already queued when its owner is released, so the
    // drop covers events from another thread too.
    worker.join();
    owners.release(scene);
    // Only event 2 counts: 1 and 4 went with their owner, and 3, posted during this drain, waits
    // for the next one.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{2}));
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

TEST(NumberText, WritesTheShortestForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{11, "11"},
                 {10.9, "10.9"},
                 {0, "0"},
                 {-0.0, "0"},
                 {-3.25, "-3.25"},
                 {1.0 / 3, "0.33333333333333"},
                 {10000000, "10000000"},
                 {270.01, "270.01"}};
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(Console, CaptureSeesLinesWhileAlive) {
    ConsoleCapture outer;
    {
        // The innermost living capture takes the line; the outer one receives lines again once
        // this scope ends.
        ConsoleCapture inner;
        console("inner line");
        EXPECT_TRUE(inner.contains("inner"));
    }
    console("outer line");
    EXPECT_TRUE(outer.contains("outer line"));
    EXPECT_FALSE(outer.contains("inner line"));
}

// Outside text can neither move the terminal nor flood it.
TEST(Console, OutsideTextIsEscapedAndCut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain é", "\"plain é\""},
        {"\x1b[2Jgone\r\n", "\"\\x1b[2Jgone\\x0d\\x0a\""},
        {std::string("a\0b\tc", 5), "\"a\\x00b\\x09c\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"\xc2\x9b\xff\xc3", "\"\\xc2\\x9b\\xff\\xc3\""},  // a C1 control, bytes that are no UTF-8
        {std::string(1 << 20, 'k'), "\"" + std::string(kQuoteBytes, 'k') + "...\" (1048576 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote(c.text), c.shown);

    // A line of the game's own keeps its tabs; control bytes and length are held all the same.
    ConsoleCapture capture;
    console("GDPR\tanswer \x1b[2J" + std::string(1 << 20, 'x'));
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string& line = capture.lines()[0];
    // The escape byte grows from one character to four, so the 16-byte prefix reads as 19.
    EXPECT_EQ(line.substr(0, 19), "GDPR\tanswer \\x1b[2J");
    EXPECT_LT(line.size(), kConsoleLineBytes + 40);
    // The size reported is that of the text before escaping: 16 + 1048576.
    EXPECT_NE(line.find("... (1048592 bytes)"), std::string::npos);
}

TEST(Console, ATallyShowsTheFirstComplaintsAndSumsUpTheRest) {
    ConsoleCapture capture;
    {
        // The inner scope matters: the summary line is written when the tally is destroyed, while
        // the capture still lives.
        ConsoleTally tally("settings.ini");
        for (int n = 1; n <= 200000; ++n) tally.complain("bad line " + std::to_string(n));
        EXPECT_EQ(tally.count(), 200000);
    }
    const int shown = ConsoleTally::kShown;
    ASSERT_EQ(capture.lines().size(), shown + 1u);
    EXPECT_EQ(capture.lines()[shown - 1], "bad line " + std::to_string(shown));
    EXPECT_EQ(capture.lines()[shown], "settings.ini: " + std::to_string(200000 - shown) +
                                          " more complaints not shown (200000 in all)");
}

}  // namespace
}  // namespace engine
