// Letterbox fit of the 480x320 content into windows of other shapes, and edge pinning.
#include <gtest/gtest.h>

#include "display_support.h"

namespace engine::testing {
namespace {

// The scale is window pixels per content point, and the offsets are bar sizes in window pixels.
// For 1920x1080 the scale is the smaller of 4 and 3.375; the content is then 1620 pixels wide,
// which leaves 150 on either side.
struct FitCase {
    int windowW, windowH;
    double scale, offsetX, offsetY;
    double originX, originY, screenW, screenH;  // the window in content points
};

// For 800x600 the width limits the scale to 5/3. The content is 533.3 pixels high, so the bars
// above and below are 33.3 pixels, or 20 content points, each: the screen starts at -20 and is 360
// high.
TEST(LetterboxTest, FitsUniformlyCentredForEveryWindowShape) {
    const std::vector<FitCase> cases = {
        {960, 640, 2, 0, 0, 0, 0, 480, 320},
        {800, 600, 800.0 / 480, 0, (600 - 320 * 800.0 / 480) / 2, 0, -20, 480, 360},
        {1920, 1080, 3.375, 150, 0, -150 / 3.375, 0, 1920 / 3.375, 320},
        {480, 320, 1, 0, 0, 0, 0, 480, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.windowW << "x" << c.windowH);
        Letterbox box = Letterbox::fit(c.windowW, c.windowH);
        EXPECT_NEAR(box.scale, c.scale, 1e-9);
        EXPECT_NEAR(box.offsetX, c.offsetX, 1e-9);
        EXPECT_NEAR(box.offsetY, c.offsetY, 1e-9);
        EXPECT_NEAR(box.screenOriginX(), c.originX, 1e-9);
        EXPECT_NEAR(box.screenOriginY(), c.originY, 1e-9);
        EXPECT_NEAR(box.screenWidth(), c.screenW, 1e-9);
        EXPECT_NEAR(box.screenHeight(), c.screenH, 1e-9);

        // The window's corners are the screen's edges; the content's centre is the window's.
        auto [left, top] = box.windowToContent(0, 0);
        auto [right, bottom] = box.windowToContent(c.windowW, c.windowH);
        EXPECT_NEAR(left, c.originX, 1e-9);
        EXPECT_NEAR(top, c.originY, 1e-9);
        EXPECT_NEAR(right, c.originX + c.screenW, 1e-9);
        EXPECT_NEAR(bottom, c.originY + c.screenH, 1e-9);
        // Equal bars on both sides keep the centres together: at 1920 wide, 150 + 240 * 3.375 =
        // 960.
        auto [wx, wy] = box.contentToWindow(240, 160);
        EXPECT_NEAR(wx, c.windowW / 2.0, 1e-9);
        EXPECT_NEAR(wy, c.windowH / 2.0, 1e-9);
        // An off-centre point makes the round trip sensitive to swapped axes or an offset applied
        // in one direction only.
        auto [cx, cy] = box.windowToContent(box.contentToWindow(17.5, 300)[0],
                                            box.contentToWindow(17.5, 300)[1]);
        EXPECT_NEAR(cx, 17.5, 1e-9);
        EXPECT_NEAR(cy, 300, 1e-9);
    }

    // Mapping window pixels back to content points needs the inverse of the scale, which zero does
    // not have.
    Letterbox minimised = Letterbox::fit(0, 0);
    EXPECT_GT(minimised.scale, 0) << "a zero-sized window must not give a zero scale";
}

// The margin runs inwards, so it is added at the left and top and subtracted at the right and
// bottom. At 800x600 the lower screen edge is 340, and a margin of 10 puts the object's bottom at
// 330.
struct PinCase {
    int windowW, windowH;
    Edge edge;
    double margin;
    double expected;  // the pinned side of the object's drawn bounds, content points
};

TEST(LetterboxTest, PinToEdgeUsesTheWindowNotTheContentArea) {
    const std::vector<PinCase> cases = {
        {1920, 1080, Edge::Left, 5, -150 / 3.375 + 5},
        {1920, 1080, Edge::Right, 5, 480 + 150 / 3.375 - 5},
        {800, 600, Edge::Top, 0, -20},
        {800, 600, Edge::Bottom, 10, 340 - 10},
        {480, 320, Edge::Left, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.windowW << "x" << c.windowH << " edge " << static_cast<int>(c.edge));
        Stage stage("");
        // Must come before the pin, which works from the letterbox the stage holds for this window
        // size.
        stage.setWindowSize(c.windowW, c.windowH);
        // Inside a moved and scaled group, to show the shift lands in the parent's units.
        auto hud = stage.newGroup(stage.root());
        hud->x = 100;
        hud->y = 40;
        // Doubling makes parent units differ from content points: a shift of 10 content points is
        // only 5 in the badge's own x or y.
        hud->xScale = hud->yScale = 2;
        auto badge = stage.newRect(*hud, 30, 20, 40, 20);
        const Bounds before = contentBounds(*badge);

        pinToEdge(*badge, stage.letterbox(), c.edge, c.margin);
        const Bounds after = contentBounds(*badge);
        // Each edge is checked on the matching side of the bounds; aligning the wrong side would
        // be off by the badge's drawn size, 80 by 40.
        switch (c.edge) {
            case Edge::Left:
                EXPECT_NEAR(after.xMin, c.expected, 1e-9);
                break;
            case Edge::Right:
                EXPECT_NEAR(after.xMax, c.expected, 1e-9);
                break;
            case Edge::Top:
                EXPECT_NEAR(after.yMin, c.expected, 1e-9);
                break;
            case Edge::Bottom:
                EXPECT_NEAR(after.yMax, c.expected, 1e-9);
                break;
        }
        // Only the pinned axis moves; the size stays.
        bool horizontal = c.edge == Edge::Left || c.edge == Edge::Right;
        // A left or right pin must leave yMin alone, a top or bottom pin xMin; with the size
        // checks below, that fixes the far side too.
        EXPECT_NEAR(horizontal ? after.yMin : after.xMin, horizontal ? before.yMin : before.xMin,
                    1e-9);
        EXPECT_NEAR(after.width(), before.width(), 1e-9);
        EXPECT_NEAR(after.height(), before.height(), 1e-9);
    }
}

}  // namespace
}  // namespace engine::testing
