#include "race/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/loop/input.h"

namespace race {
namespace {

using engine::TouchPhase;
using Side = SteeringControls::Side;

constexpr double kReleased = SteeringControls::kReleasedAlpha;
constexpr double kPressed = SteeringControls::kPressedAlpha;

// A scene group with the controls of one layout in it, touched through the engine's input.
struct Rig {
    explicit Rig(int butConfig) : controls(stage, *sceneGroup, butConfig, steerInput) {
        controls.attach();
    }
    void touch(TouchPhase phase, double x, double y, int finger = 1) {
        input.touch(phase, finger, x, y);
    }
    double alpha(Side side) const { return controls.control(side)->alpha; }

    engine::Stage stage{DROVIK_RESOURCE_DIR};
    engine::Input input{stage};
    std::shared_ptr<engine::Group> sceneGroup = stage.newGroup(stage.root());
    int steerInput = 0;
    SteeringControls controls;
};

// Where a first touch steers, and which image shows pressed, for every layout.
TEST(SteeringControls, TouchDownSteersOnlyInsideTheTouchSquares) {
    struct Case {
        int layout;
        double x, y;
        int steer;
        bool leftPressed, rightPressed;
    };
    const std::vector<Case> cases = {
        // Layout 1: the lower screen split at x 240; borders belong to neither zone.
        {1, 100, 200, -1, false, false},
        {1, 380, 200, +1, false, false},
        {1, 239.9, 151, -1, false, false},
        {1, 240.1, 319, +1, false, false},
        {1, 240, 200, 0, false, false},
        {1, 100, 150, 0, false, false},
        {1, 380, 100, 0, false, false},
        // Layouts 2..4: squares of half side 120 inside the 250x250 images.
        {2, 80, 270, -1, true, false},
        {2, 400, 270, +1, false, true},
        {2, 80, 151, -1, true, false},
        {2, 80, 150, 0, false, false},   // on the border
        {2, 203, 270, 0, false, false},  // the image's outer band
        {2, 240, 270, 0, false, false},
        {3, 281, 300, +1, false, true},
        {4, 199, 200, -1, true, false},
        // Layout 5: the squares overlap from x 60 to 200, where both show pressed and left wins.
        {5, 50, 270, -1, true, false},
        {5, 60, 270, -1, true, false},
        {5, 61, 270, -1, true, true},
        {5, 150, 200, -1, true, true},
        {5, 199.9, 270, -1, true, true},
        {5, 200, 270, +1, false, true},
        {5, 299, 270, +1, false, true},
        {5, 300, 270, 0, false, false},
        // Layout 6: left from x 180, overlap from 280 to 420, right only beyond.
        {6, 180, 270, 0, false, false},
        {6, 181, 270, -1, true, false},
        {6, 280, 270, -1, true, false},
        {6, 281, 270, -1, true, true},
        {6, 419, 270, -1, true, true},
        {6, 420, 270, +1, false, true},
        {6, 479, 319, +1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " at (" + std::to_string(c.x) + ", " +
                     std::to_string(c.y) + ")");
        Rig rig(c.layout);
        rig.touch(TouchPhase::Began, c.x, c.y);
        EXPECT_EQ(rig.steerInput, c.steer);
        if (c.layout == 1) {
            // The zones never change their look.
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), SteeringControls::kZoneAlpha);
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), SteeringControls::kZoneAlpha);
        } else {
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), c.leftPressed ? kPressed : kReleased);
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), c.rightPressed ? kPressed : kReleased);
        }
        // Lifting over a control straightens the car and releases every control under the
        // finger; lifting over nothing changes nothing.
        rig.touch(TouchPhase::Ended, c.x, c.y);
        const bool overAControl = !rig.stage.objectsAt(c.x, c.y).empty();
        EXPECT_EQ(rig.steerInput, overAControl ? 0 : c.steer);
        if (c.layout != 1 && overAControl) {
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kReleased);
            EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kReleased);
        }
    }
}

TEST(SteeringControls, SlidingOutOfTheSquareReleasesAndOnIntoTheOtherSteersBack) {
    Rig rig(2);
    rig.touch(TouchPhase::Began, 150, 270);
    ASSERT_EQ(rig.steerInput, -1);
    rig.touch(TouchPhase::Moved, 199, 270);  // still inside
    EXPECT_EQ(rig.steerInput, -1);
    rig.touch(TouchPhase::Moved, 203, 270);  // the band outside the square
    EXPECT_EQ(rig.steerInput, 0);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kReleased);
    rig.touch(TouchPhase::Moved, 240, 270);  // between the controls
    EXPECT_EQ(rig.steerInput, 0);
    rig.touch(TouchPhase::Moved, 281, 270);  // first move inside the right square
    EXPECT_EQ(rig.steerInput, +1);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kPressed);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kReleased);
    rig.touch(TouchPhase::Ended, 300, 300);
    EXPECT_EQ(rig.steerInput, 0);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kReleased);
}

TEST(SteeringControls, LeavingWithoutAnEventInTheBandKeepsSteeringUntilTheNextRelease) {
    Rig rig(2);
    rig.touch(TouchPhase::Began, 80, 270);
    rig.touch(TouchPhase::Moved, 240, 270);  // jumped past the band: no control saw it
    rig.touch(TouchPhase::Ended, 240, 100);
    EXPECT_EQ(rig.steerInput, -1);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kPressed);
    // A second finger lifted anywhere over a control ends it.
    rig.touch(TouchPhase::Began, 400, 147, 2);  // over the right image, outside its square
    EXPECT_EQ(rig.steerInput, -1);
    rig.touch(TouchPhase::Ended, 400, 147, 2);
    EXPECT_EQ(rig.steerInput, 0);
}

TEST(SteeringControls, TwoFingersTheLastTouchedDecidesAndEitherLiftStraightens) {
    for (int layout : {2, 3, 4}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Rig rig(layout);
        rig.touch(TouchPhase::Began, 80, 270, 1);
        rig.touch(TouchPhase::Began, 400, 270, 2);
        EXPECT_EQ(rig.steerInput, +1);
        EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kPressed);
        EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kPressed);
        rig.touch(TouchPhase::Moved, 85, 270, 1);
        EXPECT_EQ(rig.steerInput, -1);
        rig.touch(TouchPhase::Ended, 400, 270, 2);  // finger 1 still holds the left control
        EXPECT_EQ(rig.steerInput, 0);
        rig.touch(TouchPhase::Moved, 86, 270, 1);
        EXPECT_EQ(rig.steerInput, -1);
    }
}

TEST(SteeringControls, MovingOutsideTheSquareLeavesTheOtherSidesSteeringAlone) {
    Rig rig(5);
    rig.touch(TouchPhase::Began, 30, 270, 1);   // left only
    rig.touch(TouchPhase::Began, 250, 270, 2);  // right only
    ASSERT_EQ(rig.steerInput, +1);
    rig.touch(TouchPhase::Moved, -42, 270, 1);  // the left image's outer band
    EXPECT_EQ(rig.steerInput, +1);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Left), kPressed);  // no change at all, look included
}

TEST(SteeringControls, CancelledTouchChangesNothing) {
    Rig rig(2);
    rig.touch(TouchPhase::Began, 400, 270);
    rig.touch(TouchPhase::Cancelled, 400, 270);
    EXPECT_EQ(rig.steerInput, +1);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kPressed);
}

TEST(SteeringControls, DetachedControlsIgnoreTouchesAndTheHeldInputSurvivesThePause) {
    Rig rig(2);
    rig.touch(TouchPhase::Began, 80, 270);
    rig.controls.detach();
    EXPECT_FALSE(rig.controls.attached());
    rig.touch(TouchPhase::Ended, 80, 270);  // lifted while paused
    rig.touch(TouchPhase::Began, 400, 270, 2);
    EXPECT_EQ(rig.steerInput, -1);
    EXPECT_DOUBLE_EQ(rig.alpha(Side::Right), kReleased);

    rig.controls.attach();
    rig.controls.attach();          // twice is once: one handler per control
    EXPECT_EQ(rig.steerInput, -1);  // still steering after the resume
    rig.touch(TouchPhase::Moved, 400, 270, 2);
    EXPECT_EQ(rig.steerInput, +1);
    rig.touch(TouchPhase::Ended, 400, 270, 2);
    EXPECT_EQ(rig.steerInput, 0);
}

TEST(SteeringControls, LayoutOutsideOneToSixFallsBackToTwoWithAConsoleLine) {
    for (int butConfig : {0, 7, -3}) {
        engine::ConsoleCapture console;
        Rig rig(butConfig);
        EXPECT_TRUE(console.contains("ButConfig " + std::to_string(butConfig)));
        EXPECT_EQ(rig.controls.layout().number, 2);
        rig.touch(TouchPhase::Began, 400, 270);
        EXPECT_EQ(rig.steerInput, +1);
    }
}

}  // namespace
}  // namespace race
