/*
 * Places the two steering controls of a chosen layout and turns touches on them into one steer
 * value of -1, 0 or +1. controlLayout() supplies the geometry, the constructor builds the display
 * objects from it, and attach() registers handlers that lead to onTouch(). That method tests the
 * finger against the control's touch square, writes the caller's steer variable through a
 * reference and has showPressed() update the look.
 */
#include "race/controls.h"

#include <string>

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "startup/assets.h"

namespace race {

namespace {

constexpr double kImageSide = 250;
// Half the drawn side is 125, so a rim of 5 points around an image receives touches without
// steering. For zones the half side is exactly half the drawn side.
constexpr double kImageHalfSide = 120;
constexpr double kZoneSide = 400;
constexpr double kZoneHalfSide = 200;

ControlLayout imageLayout(int number, double leftX, double rightX) {
    ControlLayout layout;
    layout.number = number;
    layout.leftX = leftX;
    layout.rightX = rightX;
    layout.leftY = layout.rightY = 270;
    layout.areaSide = kImageSide;
    layout.touchHalfSide = kImageHalfSide;
    return layout;
}

}  // namespace

ControlLayout controlLayout(int butConfig) {
    switch (butConfig) {
        case 1: {
            ControlLayout layout;
            layout.number = 1;
            layout.zones = true;
            // The squares reach from -160 to 240 and from 240 to 640. As the test is strict, a
            // touch at exactly x 240 steers neither way.
            layout.leftX = 40;
            layout.rightX = 440;
            layout.leftY = layout.rightY = 350;
            layout.areaSide = kZoneSide;
            layout.touchHalfSide = kZoneHalfSide;
            return layout;
        }
        case 2:
        case 3:
        case 4:
            return imageLayout(butConfig, 80, 400);
        case 5:
            // With a half side of 120 the squares span x -40 to 200 and 60 to 300, so they overlap
            // between 60 and 200.
            return imageLayout(5, 80, 180);
        case 6:
            return imageLayout(6, 300, 400);
        default:
            engine::console("race: ButConfig " + std::to_string(butConfig) +
                            " is no control layout (1..6); using layout " +
                            std::to_string(kDefaultButConfig));
            // The recursion ends after one step because the default number has a case of its own;
            // kDefaultButConfig must stay one of the handled values.
            return controlLayout(kDefaultButConfig);
    }
}

SteeringControls::SteeringControls(engine::Stage& stage, engine::Group& sceneGroup, int butConfig,
                                   int& steerInput)
    : layout_(controlLayout(butConfig)), steerInput_(steerInput) {
    const double xs[2] = {layout_.leftX, layout_.rightX};
    const double ys[2] = {layout_.leftY, layout_.rightY};
    const std::string images[2] = {std::string(assets::race::kLeftButton),
                                   std::string(assets::race::kRightButton)};
    // Left first, so the right control lies above it where the two overlap.
    for (int side : {Left, Right}) {
        if (layout_.zones) {
            auto zone =
                stage.newRect(sceneGroup, xs[side], ys[side], layout_.areaSide, layout_.areaSide);
            zone->alpha = kZoneAlpha;
            controls_[side] = zone;
        } else {
            auto image = stage.newImage(sceneGroup, images[side], xs[side], ys[side],
                                        layout_.areaSide, layout_.areaSide);
            image->alpha = kReleasedAlpha;
            controls_[side] = image;
        }
        controls_[side]->name = side == Left ? "leftControl" : "rightControl";
    }
}

SteeringControls::~SteeringControls() {
    // The display objects may outlive this object (a scene fading out); their handlers must not.
    detach();
}

void SteeringControls::attach() {
    // Without this guard a second call would register each handler twice.
    if (attached_) return;
    attached_ = true;
    // Each handler keeps a copy of its side and a pointer to this object, so it must be removed
    // before the object is destroyed.
    for (Side side : {Left, Right})
        controls_[side]->addTouchListener([this, side](const engine::TouchEvent& event) {
            onTouch(side, event);
            return false;  // every control under the finger sees every event
        });
}

void SteeringControls::detach() {
    if (!attached_) return;
    attached_ = false;
    // The controls carry no other listeners.
    for (auto& control : controls_) control->clearListeners();
}

void SteeringControls::onTouch(Side side, const engine::TouchEvent& event) {
    const int value = side == Left ? -1 : +1;
    const double cx = side == Left ? layout_.leftX : layout_.rightX;
    const double cy = side == Left ? layout_.leftY : layout_.rightY;
    // The engine reports touches anywhere on the drawn area, so the smaller touch square has to be
    // tested here.
    const bool inside = insideTouchSquare(event.x, event.y, cx, cy, layout_.touchHalfSide);
    switch (event.phase) {
        case engine::TouchPhase::Began:
            if (inside) {
                steerInput_ = value;
                showPressed(side, true);
            }
            break;
        case engine::TouchPhase::Moved:
            // A finger that slides into the square steers as if it had been pressed there.
            if (inside) {
                steerInput_ = value;
                showPressed(side, true);
            } else if (steerInput_ == value) {
                steerInput_ = 0;
                showPressed(side, false);
            }
            break;
        case engine::TouchPhase::Ended:
            // Wherever over the control the finger lifts, and whatever the input held.
            steerInput_ = 0;
            showPressed(side, false);
            break;
        case engine::TouchPhase::Cancelled:
            break;
    }
}

void SteeringControls::showPressed(Side side, bool pressed) {
    if (layout_.zones) return;  // a zone's look never changes
    controls_[side]->alpha = pressed ? kPressedAlpha : kReleasedAlpha;
}

}  // namespace race
