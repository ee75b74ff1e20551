// Scripted fingers for the native UI's tests, delivered through the real input layer, so that
// focus, consumption and the taps it makes from touches are exactly what a player's click gets.
#pragma once

#include "engine/display/display.h"
#include "engine/loop/input.h"

namespace engine::testing {

class Finger {
  public:
    explicit Finger(Input& input, int id = 0) : input_(input), id_(id) {}
    void down(double x, double y) { input_.touch(TouchPhase::Began, id_, x, y); }
    void move(double x, double y) { input_.touch(TouchPhase::Moved, id_, x, y); }
    void up(double x, double y) { input_.touch(TouchPhase::Ended, id_, x, y); }

  private:
    Input& input_;
    int id_;
};

inline void tap(Input& input, double x, double y) {
    Finger finger(input);
    finger.down(x, y);
    finger.up(x, y);
}

// Where an object's anchor point lies in content coordinates (the centre, for rects).
inline std::array<double, 2> contentPosition(const DisplayObject& object) {
    return object.contentTransform().apply(0, 0);
}

}  // namespace engine::testing
