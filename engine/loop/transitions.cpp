/*
 * Turns the requested end or start values into channels, each a property with a start and an end,
 * and writes the value between them to the target once a frame. A tween made by to() gets its
 * channels in begin(), on the first step() that reaches its delay; one made by from() gets them in
 * add(). Plain properties go through a member pointer, while width and height go through the
 * display functions, which know which kinds of object have a size. Cancelling only marks a tween
 * dead, and step() erases the dead ones after its loop.
 */
#include "engine/loop/transitions.h"

#include <algorithm>

namespace engine {

std::optional<double> displayWidth(const DisplayObject& o) {
    switch (o.kind()) {
        case DisplayObject::Kind::Rect:
            return static_cast<const Rect&>(o).width;
        case DisplayObject::Kind::Image:
            return static_cast<const Image&>(o).width;
        case DisplayObject::Kind::Sprite: {
            auto& s = static_cast<const Sprite&>(o);
            // A sprite without a positive width of its own counts as wide as its frame, so a width
            // tween on it starts from the frame width rather than from 0.
            return s.width > 0 ? s.width : s.frameWidth;
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> displayHeight(const DisplayObject& o) {
    switch (o.kind()) {
        case DisplayObject::Kind::Rect:
            return static_cast<const Rect&>(o).height;
        case DisplayObject::Kind::Image:
            return static_cast<const Image&>(o).height;
        case DisplayObject::Kind::Sprite: {
            auto& s = static_cast<const Sprite&>(o);
            return s.height > 0 ? s.height : s.frameHeight;
        }
        default:
            return std::nullopt;
    }
}

// Kinds without a width are left untouched, matching the nullopt that displayWidth() gives for
// them.
void setDisplayWidth(DisplayObject& o, double w) {
    switch (o.kind()) {
        case DisplayObject::Kind::Rect:
            static_cast<Rect&>(o).width = w;
            break;
        case DisplayObject::Kind::Image:
            static_cast<Image&>(o).width = w;
            break;
        case DisplayObject::Kind::Sprite:
            static_cast<Sprite&>(o).width = w;
            break;
        default:
            break;
    }
}

void setDisplayHeight(DisplayObject& o, double h) {
    switch (o.kind()) {
        case DisplayObject::Kind::Rect:
            static_cast<Rect&>(o).height = h;
            break;
        case DisplayObject::Kind::Image:
            static_cast<Image&>(o).height = h;
            break;
        case DisplayObject::Kind::Sprite:
            static_cast<Sprite&>(o).height = h;
            break;
        default:
            break;
    }
}

namespace {

using Field = double DisplayObject::*;

// One property and its requested value. A null field means a size, and then sizeIndex picks width
// (0) or height (1).
struct NamedValue {
    Field field;
    int sizeIndex;
    std::optional<double> value;
};

std::vector<NamedValue> valuesOf(const TweenParams& p) {
    return {{&DisplayObject::x, -1, p.x},
            {&DisplayObject::y, -1, p.y},
            {&DisplayObject::alpha, -1, p.alpha},
            {&DisplayObject::xScale, -1, p.xScale},
            {&DisplayObject::yScale, -1, p.yScale},
            {&DisplayObject::rotation, -1, p.rotation},
            {nullptr, 0, p.width},
            {nullptr, 1, p.height}};
}

std::optional<double> read(const DisplayObject& o, Field field, int sizeIndex) {
    if (field) return o.*field;
    return sizeIndex == 0 ? displayWidth(o) : displayHeight(o);
}

void write(DisplayObject& o, Field field, int sizeIndex, double v) {
    if (field)
        o.*field = v;
    else if (sizeIndex == 0)
        setDisplayWidth(o, v);
    else
        setDisplayHeight(o, v);
}

}  // namespace

TweenId Transitions::to(OwnerId owner, DisplayPtr target, TweenParams params) {
    return add(owner, std::move(target), std::move(params), false);
}

TweenId Transitions::from(OwnerId owner, DisplayPtr target, TweenParams params) {
    return add(owner, std::move(target), std::move(params), true);
}

TweenId Transitions::add(OwnerId owner, DisplayPtr target, TweenParams params, bool isFrom) {
    // Ids start at 1, so 0 can stand for "no tween was made".
    if (!target) return 0;
    Tween t;
    t.id = nextId_++;
    t.owner = owner;
    t.target = std::move(target);
    t.madeFrame = clock_.frame();
    t.delayMs = std::max(0.0, params.delayMs);
    t.timeMs = std::max(0.0, params.timeMs);
    t.easing = params.easing ? params.easing : easing::linear;
    t.onComplete = std::move(params.onComplete);
    if (isFrom) {
        // Jump to the given values now, so the object does not show its end state during the
        // delay, and tween back to where it was.
        for (const auto& nv : valuesOf(params)) {
            if (!nv.value) continue;
            auto current = read(*t.target, nv.field, nv.sizeIndex);
            // A size asked of an object that has none gets no channel. The tween still runs its
            // time and completes, even with no channels at all.
            if (!current) continue;
            // The given value is the start and the present one the end: with alpha at 1, a `from`
            // alpha of 0 stores 0 to 1 and shows the object at 0 at once.
            t.channels.push_back({nv.field, nv.sizeIndex, *nv.value, *current});
            write(*t.target, nv.field, nv.sizeIndex, *nv.value);
        }
        t.begun = true;
    } else {
        t.values = std::move(params);
        // A moved-from std::function is left in an unspecified state, so it is cleared here; the
        // callback to run is the one in t.onComplete.
        t.values.onComplete = nullptr;
    }
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

// Tweens are stepped in the order they were made, which lets a queued one pick up the final value
// of the one before it. If x runs from 0 to 100 in 500 ms and a second tween made after it in the
// same frame waits 500 ms, both reach tick 15000 in one step: the first writes 100, then the
// second reads 100 as its start.
void Transitions::begin(Tween& t) {
    for (const auto& nv : valuesOf(t.values)) {
        if (!nv.value) continue;
        auto current = read(*t.target, nv.field, nv.sizeIndex);
        if (current) t.channels.push_back({nv.field, nv.sizeIndex, *current, *nv.value});
    }
    t.begun = true;
}

bool Transitions::cancel(TweenId id) {
    for (auto& t : tweens_)
        if (t.id == id && !t.dead) {
            t.dead = true;
            return true;
        }
    return false;
}

void Transitions::cancelTarget(const DisplayObject* target) {
    for (auto& t : tweens_)
        if (t.target.get() == target) t.dead = true;
}

void Transitions::cancelOwner(OwnerId owner) {
    for (auto& t : tweens_)
        if (t.owner == owner) t.dead = true;
}

void Transitions::step() {
    const FrameNumber frame = clock_.frame();
    // Tweens made by an onComplete below start counting from this frame and are first applied in
    // the next one.
    const std::size_t n = tweens_.size();
    // Goes by index because an onComplete may add a tween and reallocate the vector. Nothing is
    // erased inside the loop, so the first n places keep their tweens.
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = tweens_[i];
        // Also skips a tween that an earlier onComplete cancelled during this same pass.
        if (t.dead) continue;
        const double elapsedTicks = frameTick(frame - t.madeFrame);
        const double delay = delayTicks(t.delayMs);
        if (elapsedTicks < delay) continue;
        if (!t.begun) begin(t);
        // With a delay of 100 ms and a time of 400 ms (3000 and 12000 ticks), nine frames after
        // creation give (9000 - 3000) / 12000 = 0.5, and the tween is done at frame 15. A time of
        // 0 is done as soon as the delay is over, so the division below never has a zero divisor.
        const bool done = elapsedTicks >= delay + delayTicks(t.timeMs);
        const double eased = done ? 1 : t.easing((elapsedTicks - delay) / delayTicks(t.timeMs));
        for (const auto& c : t.channels) {
            // The last step writes the end value itself, so neither the easing nor rounding can
            // leave the property slightly off.
            double v = done ? c.end : c.start + (c.end - c.start) * eased;
            write(*t.target, c.field, c.sizeIndex, v);
        }
        if (done) {
            // Marked before the callback runs, so a count() made from onComplete no longer
            // includes this tween.
            t.dead = true;
            // Moved to a local so that the running callback does not live in a vector element that
            // may be relocated.
            auto onComplete = std::move(t.onComplete);
            // `t` may move if onComplete makes a tween; it is not touched again.
            if (onComplete) onComplete();
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

// Dead tweens can stay in the vector until the end of a step(), so the counts have to filter them
// out.
int Transitions::count(OwnerId owner) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
        return !t.dead && t.owner == owner;
    }));
}

int Transitions::countTarget(const DisplayObject* target) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
        return !t.dead && t.target.get() == target;
    }));
}

int Transitions::count() const {
    return static_cast<int>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
}

}  // namespace engine
