// A vertical scroll view: a rectangle of the screen through which a taller content group is
// seen. A finger dragged on it scrolls the content, clamped to the scrollable height, and may
// leave it coasting (momentum) for a few frames.
//
// Touches: a transparent catcher lies over the content and takes every touch inside the view, so
// a drag scrolls wherever it starts, even on a row. The input layer's tap that follows a touch
// which never moved past the drag threshold is passed on to the content under the finger (to tap
// listeners, or as a began/ended pair to objects with touch listeners only). Rows therefore get
// their taps when the finger did not drag, never when it did, and never twice.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/owner.h"
#include "engine/display/display.h"

namespace engine {

class Stage;

class ScrollView {
  public:
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;
    ~ScrollView();

    // The view's group: its origin is the view's top-left corner and it clips to the view.
    Group& group() { return *view_; }
    // Where rows go, in content coordinates: (0, 0) is the top-left of the content.
    Group& contentGroup() { return *content_; }
    // Fills the view behind the content; transparent by default.
    Rect& background() { return *background_; }

    double width() const { return width_; }    // content points
    double height() const { return height_; }  // content points

    // How far the content is scrolled up, content points: 0 shows its top.
    double scrollY() const { return scrollY_; }
    // Scrolls to `y` (clamped to 0 .. maxScrollY()) and stops any coasting.
    void scrollTo(double y);

    // Height of the content that can be scrolled through, content points. 0 (the default) means
    // the bottom edge of the content group's children. Setting it re-clamps the scroll position.
    void setScrollHeight(double points);
    double scrollHeight() const;
    double maxScrollY() const;

    bool isDragging() const { return dragging_; }
    bool isCoasting() const { return coastPerFrame_ != 0; }

    bool momentum = true;                 // coast after a drag is released
    double momentumDecayPerFrame = 0.92;  // coasting speed kept from one frame to the next, 0..1
    double dragThresholdPoints = 6;       // finger movement before a touch becomes a drag

    OwnerId owner() const { return owner_; }
    bool removed() const { return removed_; }

  private:
    friend class NativeUi;
    ScrollView(Stage& stage, OwnerId owner, Group& parent, double x, double y, double width,
               double height);
    bool onTouch(const TouchEvent& event);
    void forwardTap(double x, double y);
    void step();  // once a frame
    void applyScroll(double y);
    void detach();

    Stage* stage_;
    OwnerId owner_;
    double width_, height_;
    double scrollHeight_ = 0;
    double scrollY_ = 0;
    bool removed_ = false;

    // The finger that is on the view, if any.
    bool touching_ = false;
    int finger_ = 0;
    bool dragging_ = false;
    bool tapPending_ = false;  // the last touch ended without a drag; its tap goes to the rows
    double touchStartY_ = 0;
    double scrollAtTouchStart_ = 0;
    double scrollAtLastFrame_ = 0;
    double dragPerFrame_ = 0;   // scroll change over the last frame of the drag
    double coastPerFrame_ = 0;  // scroll change per frame while coasting

    std::shared_ptr<Group> view_;
    std::shared_ptr<Rect> background_;
    std::shared_ptr<Group> content_;
    std::shared_ptr<Rect> catcher_;
};

}  // namespace engine
