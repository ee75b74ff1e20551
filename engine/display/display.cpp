/*
 * Implements a tree of drawable objects: transforms, tree edits, hit tests, listener calls, sprite
 * timing and cached text sizes. Geometry starts at localTransform(); contentTransform() chains it
 * up through parent_, and contentToLocal() inverts the result so that hit tests compare a point
 * with the untransformed shape. Group holds the owning pointers and sets the raw parent_ links in
 * insert() and remove(), so membership changes go through those two. Sprite keeps a clock that
 * advance() turns into frame changes, while Text measures only when its size is asked for.
 */
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"

namespace engine {

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

// Order matters: this map runs first, `o` second. A child at x = 10 in a group at x = 5 with
// xScale 2 gets e = 2 * 10 + 5 = 25.
Affine Affine::then(const Affine& o) const {
    return {o.a * a + o.c * b, o.b * a + o.d * b,       o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
}

std::array<double, 2> Affine::apply(double px, double py) const {
    return {a * px + c * py + e, b * px + d * py + f};
}

std::optional<Affine> Affine::inverse() const {
    double det = a * d - b * c;
    // The determinant is the product of the scales along the chain, so a uniform scale below about
    // one millionth is refused as well as exactly 0.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

DisplayObject::~DisplayObject() = default;

// The parent may hold the last reference, in which case this object is destroyed before the call
// returns. Keep a DisplayPtr to use it afterwards.
void DisplayObject::removeSelf() {
    if (parent_) parent_->remove(this);
}

void DisplayObject::toFront() {
    if (!parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(),
                           [&](const DisplayPtr& p) { return p.get() == this; });
    // Rotating moves one element and keeps the order of the rest: with B chosen, A B C becomes A C
    // B.
    if (it != kids.end()) std::rotate(it, it + 1, kids.end());
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(),
                           [&](const DisplayPtr& p) { return p.get() == this; });
    if (it != kids.end()) std::rotate(kids.begin(), it, it + 1);
}

Affine DisplayObject::localTransform() const {
    double r = rotation * kDegToRad;
    double cs = std::cos(r), sn = std::sin(r);
    // Scale, then rotate clockwise on screen (y points down), then translate.
    return {cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    for (const Group* p = parent_; p; p = p->parent_) m = m.then(p->localTransform());
    return m;
}

std::optional<std::array<double, 2>> DisplayObject::contentToLocal(double cx, double cy) const {
    auto inv = contentTransform().inverse();
    if (!inv) return std::nullopt;
    return inv->apply(cx, cy);
}

double DisplayObject::effectiveAlpha() const {
    double a = alpha;
    for (const Group* p = parent_; p; p = p->parent_) a *= p->alpha;
    return a;
}

bool DisplayObject::effectivelyVisible() const {
    if (!isVisible) return false;
    for (const Group* p = parent_; p; p = p->parent_)
        if (!p->isVisible) return false;
    return true;
}

// Tests the box in local space, so rotation and scale are accounted for, and the edges count as
// hits. Visibility and alpha are not looked at here; Group::hitTest() filters its children by
// them.
bool DisplayObject::hitTest(double cx, double cy) const {
    auto local = contentToLocal(cx, cy);
    return local && localBounds().contains((*local)[0], (*local)[1]);
}

Stage* DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->parent_) top = top->parent_;
    // The kind is checked first because only a Group has rootStage. A detached tree ends at a
    // group whose rootStage is still null, or at a plain object.
    return top->kind_ == Kind::Group ? static_cast<const Group*>(top)->rootStage : nullptr;
}

bool DisplayObject::dispatchTouch(const TouchEvent& event) {
    // Copy: a handler may add or clear listeners while it runs.
    auto handlers = touchHandlers_;
    // Running over the copy means that a handler added now first hears the next event, and one
    // cleared now is still offered this one.
    for (auto& h : handlers)
        if (h(event)) return true;
    return false;
}

bool DisplayObject::dispatchTap(const TapEvent& event) {
    auto handlers = tapHandlers_;
    for (auto& h : handlers)
        if (h(event)) return true;
    return false;
}

// The anchor becomes the local origin: 100 by 40 with anchors 0.5 gives (-50, -20) to (50, 20),
// and with anchors 0 gives (0, 0) to (100, 40).
Bounds DisplayObject::anchoredBounds(double w, double h) const {
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

void Group::insert(const DisplayPtr& child, int index) {
    if (!child || child.get() == this) return;
    // A group inserted into its own subtree would make a cycle that nothing could free.
    for (const Group* g = parent_; g; g = g->parent_) {
        if (g == child.get()) {
            console("display: a group cannot be inserted into its own subtree");
            return;
        }
    }
    DisplayPtr keep = child;  // the old parent may hold the last reference
    if (child->parent_) child->parent_->remove(child.get());
    child->parent_ = this;
    // The index counts positions after the child has left its old place. Moving A to index 2 in A
    // B C first leaves B C, so 2 is past the end and A is appended.
    if (index < 0 || index >= numChildren())
        children_.push_back(keep);
    else
        children_.insert(children_.begin() + index, keep);
}

void Group::remove(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const DisplayPtr& p) { return p.get() == child; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    // The parent link is cleared before this because erasing may destroy the child.
    children_.erase(it);
}

int Group::indexOf(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == child) return i;
    return -1;
}

// Children are searched from bottom to top, and a group's own name is compared before its
// contents, so the first match in that order wins when names repeat.
DisplayPtr Group::find(const std::string& wanted) const {
    for (const auto& c : children_) {
        if (c->name == wanted) return c;
        if (c->kind() == Kind::Group)
            if (auto hit = static_cast<const Group&>(*c).find(wanted)) return hit;
    }
    return nullptr;
}

Bounds Group::localBounds() const {
    bool any = false;
    Bounds out;
    for (const auto& c : children_) {
        if (!c->isVisible) continue;
        Bounds b = c->localBounds();
        Affine m = c->localTransform();
        // All four corners are needed because rotation can make any of them the extreme one: a 2
        // by 2 square centred on its anchor and turned 45 degrees reaches about 1.41 each way.
        for (auto [px, py] : {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin),
                              m.apply(b.xMin, b.yMax), m.apply(b.xMax, b.yMax)}) {
            // The first corner seeds the box; starting from the default zeros would always pull
            // the group's origin into the union.
            if (!any) {
                out = {px, py, px, py};
                any = true;
            }
            out.xMin = std::min(out.xMin, px);
            out.yMin = std::min(out.yMin, py);
            out.xMax = std::max(out.xMax, px);
            out.yMax = std::max(out.yMax, py);
        }
    }
    return out;
}

bool Group::hitTest(double cx, double cy) const {
    if (clip) {
        auto local = contentToLocal(cx, cy);
        if (!local || !clip->contains((*local)[0], (*local)[1])) return false;
    }
    // Children receive the content point unchanged, since each one inverts its whole ancestor
    // chain itself.
    for (const auto& c : children_)
        if (c->isVisible && c->alpha > 0 && c->hitTest(cx, cy)) return true;
    return false;
}

bool Circle::hitTest(double cx, double cy) const {
    auto local = contentToLocal(cx, cy);
    if (!local) return false;
    Bounds b = localBounds();
    // The centre comes from the bounds, so the anchor is respected: radius 10 with anchors 0 puts
    // it at (10, 10). Comparing in local space makes an unevenly scaled circle hit as an ellipse.
    double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
    double dx = (*local)[0] - mx, dy = (*local)[1] - my;
    return dx * dx + dy * dy <= radius * radius;
}

// Covers the points alone, without strokeWidth, so a horizontal line has bounds of zero height.
Bounds Line::localBounds() const {
    if (points.empty()) return {};
    Bounds b{points[0][0], points[0][1], points[0][0], points[0][1]};
    for (auto [px, py] : points) {
        b.xMin = std::min(b.xMin, px);
        b.yMin = std::min(b.yMin, py);
        b.xMax = std::max(b.xMax, px);
        b.yMax = std::max(b.yMax, py);
    }
    return b;
}

const SheetSequence* Sprite::current() const {
    for (const auto& s : sequences)
        if (s.name == sequence_) return &s;
    return nullptr;
}

void Sprite::setSequence(const std::string& sequenceName) {
    for (const auto& s : sequences) {
        if (s.name != sequenceName) continue;
        sequence_ = sequenceName;
        frameInSequence_ = 1;
        // The inner max keeps the upper limit at 1 or more, as std::clamp requires, even when
        // numFrames is 0. playing_ is left as it was, so a sprite that was playing continues with
        // the new sequence.
        sheetFrame_ = std::clamp(s.start, 1, std::max(1, numFrames));
        elapsedMs_ = 0;
        loopsDone_ = 0;
        return;
    }
    console("sprite " + path + ": no sequence named \"" + sequenceName + "\"");
}

// With no sequence selected the whole sheet acts as one. For start 5 and count 4, frame 3 shows
// sheet frame 7, and frame 9 is clamped to 4, which shows 8. The clock is not touched, because
// advance() steps frames through here.
void Sprite::setFrame(int frameInSequence) {
    const SheetSequence* s = current();
    int start = s ? s->start : 1;
    int count = s ? s->count : numFrames;
    frameInSequence_ = std::clamp(frameInSequence, 1, std::max(1, count));
    sheetFrame_ = std::clamp(start + frameInSequence_ - 1, 1, std::max(1, numFrames));
}

// After a finite sequence has run out, setSequence() is needed before this to replay it, as that
// is what resets the clock and the loop count.
void Sprite::play() {
    playing_ = true;
}

void Sprite::pause() {
    playing_ = false;
}

void Sprite::advance(int ms) {
    const SheetSequence* s = current();
    // A timeMs of 0 must not reach the loop below: every frame would be due at once and an endless
    // sequence would never leave it.
    if (!playing_ || !s || s->timeMs <= 0 || s->count <= 1 || ms <= 0) return;
    // Time runs from the start of the current loop; frame k (1-based) begins at
    // timeMs * (k - 1) / count, so a loop takes exactly timeMs however it divides.
    elapsedMs_ += ms;
    while (playing_) {
        // For timeMs 100 and count 3 the limits are 33, 66 and 100, so a first step of 70 ms
        // passes two of them and lands on frame 3. The product is widened because it could
        // overflow an int.
        long long nextFrameAt = static_cast<long long>(s->timeMs) * frameInSequence_ / s->count;
        if (elapsedMs_ < nextFrameAt) break;
        if (frameInSequence_ < s->count) {
            setFrame(frameInSequence_ + 1);
        } else if (s->loopCount == 0 || ++loopsDone_ < s->loopCount) {
            // Subtracting rather than zeroing carries the surplus into the next loop. With
            // loopCount 2 the first pass raises loopsDone_ to 1 and restarts; the second raises it
            // to 2 and stops.
            elapsedMs_ -= s->timeMs;
            setFrame(1);
        } else {
            playing_ = false;  // stays on the last frame
        }
    }
}

double Text::width() const {
    remeasure();
    return width_;
}

double Text::height() const {
    remeasure();
    return height_;
}

void Text::remeasure() const {
    // The measurer is not part of this key, so it has to be set before a size is first asked for.
    // The initial size of -1 forces the first measurement.
    if (measuredText_ == text && measuredFont_ == font && measuredSize_ == fontSize &&
        measuredWrap_ == wrapWidth)
        return;
    measuredText_ = text;
    measuredFont_ = font;
    measuredSize_ = fontSize;
    measuredWrap_ = wrapWidth;
    if (measurer) {
        auto [w, h] = measurer->measure(*this);
        width_ = w;
        height_ = h;
    } else {
        // Without a font: a rough estimate so layout code still has a size.
        width_ = 0.6 * fontSize * static_cast<double>(text.size());
        // Five bytes at size 14 give 42 by 16.8. Bytes are counted, so a multi-byte UTF-8
        // character widens the estimate more than once.
        height_ = 1.2 * fontSize;
    }
}

DisplayPtr findByName(const Group& root, const std::string& wanted) {
    return root.find(wanted);
}

}  // namespace engine
