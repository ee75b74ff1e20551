/*
 * Scrolls a tall group of rows behind a clipped window and turns finger movement into a drag, a
 * coast or a tap for the rows. A transparent catcher above the content takes the touches;
 * onTouch() records the drag and on release leaves either a coasting speed or a pending tap.
 * step() must run once a frame, because it measures the drag speed and moves the coast. Scroll
 * positions go through applyScroll(), which keeps them in range and shifts the content group.
 * After detach() the touch and step paths do nothing.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/display/stage.h"

namespace engine {

namespace {
constexpr double kMaxCoastPerFrame = 60;  // content points; a flick never throws further
// With the default decay of 0.92, a flick at the full 60 points a frame drops below this after 77
// frames.
constexpr double kCoastStopPerFrame = 0.1;

// The walk starts at the parent, so the group does not count as inside itself.
bool isInside(const DisplayObject* object, const Group* group) {
    for (const Group* p = object->parent(); p; p = p->parent())
        if (p == group) return true;
    return false;
}
}  // namespace

ScrollView::ScrollView(Stage& stage, OwnerId owner, Group& parent, double x, double y, double width,
                       double height)
    : stage_(&stage), owner_(owner), width_(std::max(0.0, width)), height_(std::max(0.0, height)) {
    // (x, y) is the centre but the group's origin is its top-left corner: x = 160 with width 300
    // puts the group at 10.
    view_ = stage.newGroup(parent);
    view_->name = "scrollView";
    view_->x = x - width_ / 2;
    view_->y = y - height_ / 2;
    view_->clip = Bounds{0, 0, width_, height_};

    background_ = stage.newRect(*view_, width_ / 2, height_ / 2, width_, height_);
    background_->name = "scrollViewBackground";
    background_->fill = Color{0, 0, 0, 0};

    content_ = stage.newGroup(*view_);
    content_->name = "scrollViewContent";

    // Created after the content so that it lies above the rows; step() restores that order.
    catcher_ = stage.newRect(*view_, width_ / 2, height_ / 2, width_, height_);
    catcher_->name = "scrollViewCatcher";
    catcher_->fill = Color{0, 0, 0, 0};
    catcher_->addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
    // The input layer's tap for a touch on the view: it reaches the rows only when the finger
    // did not drag, and stops here either way.
    catcher_->addTapListener([this](const TapEvent& tap) {
        if (removed_ || !tapPending_) return true;
        // Cleared first, so one touch is forwarded at most once even if a handler leads back here.
        tapPending_ = false;
        forwardTap(tap.x, tap.y);  // may remove this view: nothing may follow it
        return true;
    });
}

ScrollView::~ScrollView() {
    detach();
}

void ScrollView::scrollTo(double y) {
    coastPerFrame_ = 0;
    applyScroll(y);
    // Keeps this jump from being measured as finger speed on a release before the next step().
    scrollAtLastFrame_ = scrollY_;
}

void ScrollView::setScrollHeight(double points) {
    scrollHeight_ = std::max(0.0, points);
    applyScroll(scrollY_);
}

// An explicit height wins over the measured one. With rows ending at 900 in a view 400 high,
// maxScrollY() gives 500.
double ScrollView::scrollHeight() const {
    if (scrollHeight_ > 0) return scrollHeight_;
    if (content_->numChildren() == 0) return 0;
    return std::max(0.0, content_->localBounds().yMax);
}

double ScrollView::maxScrollY() const {
    return std::max(0.0, scrollHeight() - height_);
}

void ScrollView::applyScroll(double y) {
    scrollY_ = std::clamp(y, 0.0, maxScrollY());
    content_->y = -scrollY_;
}

bool ScrollView::onTouch(const TouchEvent& event) {
    if (removed_) return true;
    switch (event.phase) {
        case TouchPhase::Began:
            touching_ = true;
            tapPending_ = false;
            finger_ = event.finger;
            dragging_ = false;
            touchStartY_ = event.y;
            scrollAtTouchStart_ = scrollY_;
            scrollAtLastFrame_ = scrollY_;
            dragPerFrame_ = 0;
            coastPerFrame_ = 0;
            stage_->setFocus(event.finger, catcher_.get());
            return true;
        case TouchPhase::Moved:
        case TouchPhase::Ended: {
            if (!touching_ || event.finger != finger_) return true;
            // Sideways movement counts towards the threshold, so it also cancels the tap, but only
            // dy scrolls.
            const double dx = event.x - event.xStart, dy = event.y - touchStartY_;
            if (!dragging_ &&
                (std::fabs(dx) >= dragThresholdPoints || std::fabs(dy) >= dragThresholdPoints))
                dragging_ = true;
            // Measured from the touch's start, not added up per event: from scroll 100, a finger
            // moving from y 300 to 260 gives 140.
            if (dragging_) applyScroll(scrollAtTouchStart_ - dy);
            if (event.phase == TouchPhase::Moved) return true;

            touching_ = false;
            if (stage_->focus(finger_) == catcher_.get()) stage_->setFocus(finger_, nullptr);
            if (dragging_) {
                dragging_ = false;
                // Movement since the last step() sets the speed; if there was none, the last full
                // frame's movement does. A finger held still for a whole frame has zeroed both, so
                // nothing coasts.
                const double sinceLastFrame = scrollY_ - scrollAtLastFrame_;
                const double speed = sinceLastFrame != 0 ? sinceLastFrame : dragPerFrame_;
                coastPerFrame_ =
                    momentum ? std::clamp(speed, -kMaxCoastPerFrame, kMaxCoastPerFrame) : 0;
                return true;
            }
            tapPending_ = true;  // the tap that follows goes through to the rows
            return true;
        }
        case TouchPhase::Cancelled:
            if (touching_ && stage_->focus(finger_) == catcher_.get())
                stage_->setFocus(finger_, nullptr);
            touching_ = false;
            dragging_ = false;
            tapPending_ = false;
            return true;
    }
    return true;
}

void ScrollView::forwardTap(double x, double y) {
    // A tap handler may leave the scene and so remove this view and the rows: keep what is
    // needed in locals and hold the rows weakly.
    std::shared_ptr<Group> content = content_;
    const int finger = finger_;
    std::vector<std::weak_ptr<DisplayObject>> hits;
    // The catcher is not inside the content group, so it is filtered out here and the tap cannot
    // come back to it.
    for (DisplayObject* object : stage_->objectsAt(x, y))
        if (isInside(object, content.get())) hits.push_back(object->weak_from_this());
    for (const auto& weak : hits) {
        auto object = weak.lock();
        // An earlier handler may have destroyed this row or moved it out of the content.
        if (!object || !isInside(object.get(), content.get())) continue;
        if (object->hasTapListeners()) {
            if (object->dispatchTap(TapEvent{x, y, 1, object.get()})) return;
        } else if (object->hasTouchListeners()) {
            // Both events carry the same point, and the end is sent even when the beginning was
            // not used, so the row sees a complete touch.
            TouchEvent touch{TouchPhase::Began, finger, x, y, x, y, object.get()};
            bool used = object->dispatchTouch(touch);
            touch.phase = TouchPhase::Ended;
            used = object->dispatchTouch(touch) || used;
            if (used) return;
        }
    }
}

void ScrollView::step() {
    if (removed_) return;
    // Rows must stay under the catcher, whatever was inserted into the view since.
    if (view_->children().back() != catcher_) catcher_->toFront();
    if (touching_) {
        if (dragging_) dragPerFrame_ = scrollY_ - scrollAtLastFrame_;
    } else if (coastPerFrame_ != 0) {
        const double before = scrollY_;
        applyScroll(scrollY_ + coastPerFrame_);
        // Decay follows the move, so a speed of 10 moves the content 10, then 9.2, then about 8.5
        // points.
        coastPerFrame_ *= momentumDecayPerFrame;
        // Stop at either end, and once the glide is too slow to see.
        if (scrollY_ == before || std::fabs(coastPerFrame_) < kCoastStopPerFrame)
            coastPerFrame_ = 0;
    } else {
        // Content may have grown or shrunk since the last frame.
        applyScroll(scrollY_);
    }
    // Must come last: the drag speed above is the difference from the previous frame's value.
    scrollAtLastFrame_ = scrollY_;
}

void ScrollView::detach() {
    if (removed_) return;
    removed_ = true;
    // Focus is released only if the catcher still holds it, so another object's focus is left
    // alone.
    if (touching_ && stage_->focus(finger_) == catcher_.get()) stage_->setFocus(finger_, nullptr);
    touching_ = false;
    dragging_ = false;
    coastPerFrame_ = 0;
    catcher_->clearListeners();
    view_->removeSelf();
}

}  // namespace engine
