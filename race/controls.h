// The two on-screen steering controls of a race: touches in, the car's steer input out.
//
// The player only steers; the car drives itself. "ButConfig" picks one of six layouts: layout 1
// is two invisible zones splitting the lower screen at x 240, layouts 2..6 are two button images.
// Each control reacts only inside its touch square (strictly inside, borders excluded), which is a
// little smaller than its drawn area for the images; the drawn area is what the engine hit-tests.
//
// Every touch event goes to each control under the finger, the right control first where both lie
// there (it is made second, so it is uppermost). No handler consumes the event or takes focus, so
// where the squares overlap (layouts 5 and 6) the right control writes first and the left one has
// the last word. There is no state per finger: one steer input is shared by every finger, so the
// control touched last decides, and lifting any finger over a control straightens the car.
//
// The controls are children of the scene group, above the camera group: zoom and shake never move
// them. Detaching (pause, race end) removes the handlers and leaves the steer input as it was.
#pragma once

#include <array>
#include <memory>

#include "engine/display/display.h"

namespace engine {
class Stage;
}

namespace race {

inline constexpr int kDefaultButConfig = 2;

struct ControlLayout {
    int number = kDefaultButConfig;  // "ButConfig" 1..6
    bool zones = false;              // layout 1: invisible zones instead of button images
    // Centres of the controls in screen points of the 480x320 content area.
    double leftX = 80, leftY = 270;
    double rightX = 400, rightY = 270;
    double areaSide = 250;       // side of the drawn square, points: 250 image, 400 zone
    double touchHalfSide = 120;  // half side of the touch square, points: 120 image, 200 zone
};

// The layout of "ButConfig" 1..6; any other number gives a console line and layout 2.
ControlLayout controlLayout(int butConfig);

// Whether (x, y) lies strictly inside the square of half side `halfSide` centred at (cx, cy).
constexpr bool insideTouchSquare(double x, double y, double cx, double cy, double halfSide) {
    double dx = x - cx, dy = y - cy;
    return dx < halfSide && -dx < halfSide && dy < halfSide && -dy < halfSide;
}

class SteeringControls {
  public:
    static constexpr double kReleasedAlpha = 0.7;  // image controls
    static constexpr double kPressedAlpha = 0.4;
    static constexpr double kZoneAlpha = 0.01;  // invisible, yet hit-tested like a visible object

    enum Side { Left = 0, Right = 1 };

    // Builds the left and then the right control of layout `butConfig` at the top of
    // `sceneGroup`. `steerInput` (-1 left, 0 none, +1 right) must outlive the controls. The
    // handlers are not attached yet.
    SteeringControls(engine::Stage& stage, engine::Group& sceneGroup, int butConfig,
                     int& steerInput);
    ~SteeringControls();
    SteeringControls(const SteeringControls&) = delete;
    SteeringControls& operator=(const SteeringControls&) = delete;

    // Registers each control's touch handler (end of the build, resume). Twice is once.
    void attach();
    // Removes both handlers (pause, race end); touches then change nothing.
    void detach();
    bool attached() const { return attached_; }

    const ControlLayout& layout() const { return layout_; }
    // The drawn control: an image (layouts 2..6) or a rectangle (layout 1).
    const engine::DisplayPtr& control(Side side) const { return controls_[side]; }

  private:
    void onTouch(Side side, const engine::TouchEvent& event);
    void showPressed(Side side, bool pressed);

    ControlLayout layout_;
    int& steerInput_;
    std::array<engine::DisplayPtr, 2> controls_;
    bool attached_ = false;
};

}  // namespace race
