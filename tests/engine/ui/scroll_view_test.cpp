#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine::testing {
namespace {

// A view like the more-games grid: full width, from y 50 to the bottom, ten 40-high rows 50
// apart in a content 500 high.
class ScrollViewTest : public UiTest {
  protected:
    static constexpr double kTop = 50, kHeight = 270;
    std::shared_ptr<Group> scene = stage.newGroup(stage.root());
    std::shared_ptr<ScrollView> view =
        ui.newScrollView(kAppOwner, *scene, 240, kTop + kHeight / 2, 480, kHeight);
    std::vector<int> rowTaps = std::vector<int>(10, 0);

    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            auto row = stage.newRect(view->contentGroup(), 240, 25 + 50 * i, 400, 40);
            row->addTapListener([this, i](const TapEvent&) {
                ++rowTaps[i];
                return true;
            });
        }
        view->setScrollHeight(500);
    }
    // Content y of row i's centre on screen at the current scroll.
    double rowScreenY(int i) const { return kTop + 25 + 50 * i - view->scrollY(); }
    int totalTaps() const {
        int n = 0;
        for (int t : rowTaps) n += t;
        return n;
    }
};

TEST_F(ScrollViewTest, DragScrollsWithTheFingerAndIsClamped) {
    Finger finger(input);
    finger.down(240, 250);
    finger.move(240, 150);
    EXPECT_DOUBLE_EQ(view->scrollY(), 100);
    EXPECT_DOUBLE_EQ(view->contentGroup().y, -100);
    finger.move(240, -2000);
    EXPECT_DOUBLE_EQ(view->scrollY(), 500 - kHeight);
    finger.move(240, 2000);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    finger.move(240, 200);
    finger.up(240, 200);
    EXPECT_DOUBLE_EQ(view->scrollY(), 50);
    EXPECT_EQ(totalTaps(), 0) << "a drag taps no row";
    EXPECT_EQ(stage.focus(0), nullptr);
}

TEST_F(ScrollViewTest, TapWithoutDragReachesTheRowOnce) {
    view->scrollTo(120);
    tap(input, 240, rowScreenY(4));
    EXPECT_EQ(rowTaps[4], 1) << "exactly once, also when the input layer makes a tap of its own";
    EXPECT_EQ(totalTaps(), 1);

    // A wobble below the drag threshold is still a tap, and scrolls nothing.
    Finger finger(input);
    finger.down(240, rowScreenY(6));
    finger.move(242, rowScreenY(6) + 3);
    finger.up(242, rowScreenY(6) + 3);
    EXPECT_EQ(rowTaps[6], 1);
    EXPECT_DOUBLE_EQ(view->scrollY(), 120);

    // A short drag that the input layer still calls a tap scrolls, and taps no row.
    const double y = rowScreenY(6);
    finger.down(240, y);
    finger.move(240, y - 8);
    finger.up(240, y - 8);
    EXPECT_DOUBLE_EQ(view->scrollY(), 128);
    EXPECT_EQ(totalTaps(), 2);
}

TEST_F(ScrollViewTest, RowsScrolledOutOfTheViewTakeNoTaps) {
    // Something of the scene's lies under the view's top strip, drawn below it.
    auto above = counterRect(*scene, 240, 25, 480, 50);
    scene->insert(above->rect, 0);
    view->scrollTo(100);  // rows 0 and 1 now lie above the view's top edge, clipped away
    tap(input, 240, 25);
    EXPECT_EQ(rowTaps[0] + rowTaps[1], 0);
    EXPECT_EQ(above->taps, 1);
}

TEST_F(ScrollViewTest, ReleasedDragCoastsAndStopsInsideTheRange) {
    Finger finger(input);
    double y = 300;
    finger.down(240, y);
    ui.update(1);
    for (int frame = 2; frame < 6; ++frame) {
        y -= 15;  // 15 points a frame upwards: the content scrolls down through the list
        finger.move(240, y);
        ui.update(frame);
    }
    finger.up(240, y);
    double released = view->scrollY();
    EXPECT_TRUE(view->isCoasting());
    ui.update(6);
    EXPECT_GT(view->scrollY(), released);
    for (int frame = 7; frame < 200; ++frame) ui.update(frame);
    EXPECT_FALSE(view->isCoasting());
    EXPECT_LE(view->scrollY(), view->maxScrollY());
    EXPECT_GT(view->scrollY(), released);

    // Without momentum the content stops where the finger left it.
    view->momentum = false;
    view->scrollTo(0);
    finger.down(240, 300);
    ui.update(300);
    finger.move(240, 280);
    ui.update(301);
    finger.move(240, 260);
    finger.up(240, 260);
    ui.update(302);
    EXPECT_DOUBLE_EQ(view->scrollY(), 40);
}

TEST_F(ScrollViewTest, ScrollHeightBoundsTheScroll) {
    view->setScrollHeight(300);  // the more-games grid's starting height
    view->scrollTo(1000);
    EXPECT_DOUBLE_EQ(view->scrollY(), 30);
    view->scrollTo(-5);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    view->setScrollHeight(100);  // shorter than the view: nothing to scroll
    view->scrollTo(50);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    view->setScrollHeight(0);  // back to the content's own height: the last row ends at 495
    view->scrollTo(1000);
    EXPECT_DOUBLE_EQ(view->scrollY(), 495 - kHeight);
}

TEST_F(ScrollViewTest, ReleaseOwnerRemovesTheView) {
    OwnerId owner = owners.create();
    auto other = ui.newScrollView(owner, *scene, 240, 160, 100, 100);
    ui.releaseOwner(owner);
    EXPECT_TRUE(other->removed());
    EXPECT_EQ(other->group().parent(), nullptr);
    EXPECT_FALSE(view->removed());
}

}  // namespace
}  // namespace engine::testing
