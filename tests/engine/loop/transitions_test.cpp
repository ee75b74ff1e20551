/*
 * Checks easing curves as plain functions, then tweens on real display objects stepped frame by
 * frame. A frame is a thirtieth of a second, so a 300 ms tween covers nine. The tests read
 * properties straight from the objects between steps and compare them with values worked out from
 * the elapsed frames. They also settle when start values are taken, when completion is reported,
 * and how long a tween keeps its target alive.
 */
#include "engine/loop/transitions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/console.h"
#include "engine/display/display.h"
#include "engine/loop/easing.h"
#include "engine/loop/frame_clock.h"

namespace engine {
namespace {

struct TweenRig {
    FrameClock clock;
    Transitions tweens{clock};
    // Advancing before stepping makes the first step show one frame of progress instead of the
    // start value.
    void frame() {
        clock.advance();
        tweens.step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    const auto& table = easingTable();
    EXPECT_EQ(table.size(), 31u);
    for (const auto& [name, fn] : table) {
        EXPECT_NEAR(fn(0), 0, 1e-12) << name;
        EXPECT_NEAR(fn(1), 1, 1e-12) << name;
        // The lookup has to return the very function stored in the table, not merely one that
        // gives equal results.
        EXPECT_EQ(easingByName(name), fn) << name;
    }
}

TEST(Easing, CurvesHaveTheirKnownShape) {
    struct Case {
        const char* name;
        // The values follow from the formulas: inQuad gives 0.5 * 0.5 = 0.25, outExpo 1 - 2^-5,
        // and inOutQuint 16 * 0.25^5 = 16/1024. For outBounce, t = 1/2.75 is where the first arc
        // touches 1.
        double t, value;
    } cases[] = {{"linear", 0.25, 0.25},           {"inQuad", 0.5, 0.25},
                 {"outQuad", 0.5, 0.75},           {"inOutQuad", 0.5, 0.5},
                 {"inCubic", 0.5, 0.125},          {"outCubic", 0.5, 0.875},
                 {"inOutExpo", 0.5, 0.5},          {"outExpo", 0.5, 1 - 1.0 / 32},
                 {"inExpo", 0.5, 1.0 / 32},        {"inOutSine", 0.5, 0.5},
                 {"outSine", 0.5, std::sqrt(0.5)}, {"outBounce", 1 / 2.75, 1},
                 {"inOutQuint", 0.25, 16.0 / 1024}};
    for (const auto& c : cases) EXPECT_NEAR(easingByName(c.name)(c.t), c.value, 1e-9) << c.name;
    // Back overshoots past its ends; elastic swings beyond them.
    EXPECT_LT(easing::inBack(0.2), 0);
    EXPECT_GT(easing::outBack(0.8), 1);
    EXPECT_GT(easing::outElastic(0.1), 1);

    ConsoleCapture capture;
    // An unknown name falls back to linear and leaves a console line, so a misspelled easing still
    // gives a usable tween.
    EXPECT_EQ(easingByName("wobble"), easingByName("linear"));
    EXPECT_TRUE(capture.contains("wobble"));
}

TEST(Transitions, ToReachesItsTargetOnTheFrameOfItsTimeAndCompletesOnce) {
    TweenRig rig;
    auto rect = std::make_shared<Rect>(10, 10);
    rect->alpha = 0;
    int completed = 0;
    FrameNumber completedAt = 0;
    TweenParams p;
    p.alpha = 1;
    p.x = 90;
    p.timeMs = 300;  // 9 frames
    p.onComplete = [&] {
        ++completed;
        completedAt = rig.clock.frame();
    };
    rig.tweens.to(kAppOwner, rect, p);
    for (int f = 1; f <= 8; ++f) {
        rig.frame();
        // After f of 9 frames the share done is f/9, which gives x = 90 * f/9 = 10f.
        EXPECT_NEAR(rect->alpha, f / 9.0, 1e-12) << f;
        EXPECT_NEAR(rect->x, 10.0 * f, 1e-9) << f;
    }
    rig.frame();
    // Compared exactly, unlike the steps before: the last frame must land on the target itself,
    // with no rounding remainder.
    EXPECT_EQ(rect->alpha, 1);
    EXPECT_EQ(rect->x, 90);
    // More frames after the end would reveal a second completion or a tween that was never
    // removed.
    rig.frames(20);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedAt, 9);
    EXPECT_EQ(rig.tweens.count(), 0);
}

TEST(Transitions, ADelayedToStartsFromTheValueItFindsWhenItBegins) {
    TweenRig rig;
    auto lamp = std::make_shared<Rect>(15, 15);
    TweenParams dim;
    dim.alpha = 0.6;
    dim.timeMs = 200;
    TweenParams out;
    out.alpha = 0;
    out.timeMs = 500;
    out.delayMs = 500;
    rig.tweens.to(kAppOwner, lamp, dim);
    rig.tweens.to(kAppOwner, lamp, out);
    rig.frames(15);  // 500 ms: the second one begins
    // The first tween ends at frame 6 with 0.6, and the second begins at frame 15. Had it read its
    // start value when it was created, the lamp would jump away from 0.6 here.
    EXPECT_DOUBLE_EQ(lamp->alpha, 0.6);
    rig.frames(15);
    EXPECT_EQ(lamp->alpha, 0);
}

TEST(Transitions, FromJumpsAtOnceAndTweensBackAndSizesChange) {
    TweenRig rig;
    auto image = std::make_shared<Image>("images/x.png", 100, 50);
    image->xScale = 1;
    TweenParams p;
    p.xScale = 3;
    p.width = 200;
    p.timeMs = 100;
    p.delayMs = 1000;
    // The values in the parameters are where the tween starts; it ends at what the object had when
    // called, here xScale 1 and width 100.
    rig.tweens.from(kAppOwner, image, p);
    EXPECT_EQ(image->xScale, 3);  // shown at the start values during the delay
    EXPECT_EQ(image->width, 200);
    // 30 frames use up the 1000 ms delay exactly, and the 3 after them are the 100 ms of the tween
    // itself.
    rig.frames(30);
    EXPECT_EQ(image->xScale, 3);
    rig.frames(3);
    EXPECT_EQ(image->xScale, 1);
    EXPECT_EQ(image->width, 100);

    auto rect = std::make_shared<Rect>(10, 20);
    TweenParams grow;
    grow.height = 40;
    grow.rotation = 90;
    grow.timeMs = 100;
    grow.easing = easing::outQuad;
    rig.tweens.to(kAppOwner, rect, grow);
    rig.frames(3);
    EXPECT_EQ(rect->height, 40);
    EXPECT_EQ(rect->rotation, 90);
}

TEST(Transitions, CancelLeavesTheObjectWhereItIsWithoutCompleting) {
    TweenRig rig;
    auto a = std::make_shared<Rect>(1, 1);
    auto b = std::make_shared<Rect>(1, 1);
    bool completed = false;
    TweenParams p;
    p.x = 300;
    p.timeMs = 1000;
    p.onComplete = [&] { completed = true; };
    TweenId first = rig.tweens.to(kAppOwner, a, p);
    // Only y is set, so this tween leaves x alone. That lets y run on after the x tween of the
    // same object is cancelled.
    TweenParams py;
    py.y = 300;
    py.timeMs = 1000;
    rig.tweens.to(kAppOwner, a, py);  // a second tween on the same object
    rig.tweens.to(5, b, p);
    rig.frames(15);
    EXPECT_EQ(rig.tweens.countTarget(a.get()), 2);
    EXPECT_TRUE(rig.tweens.cancel(first));
    EXPECT_FALSE(rig.tweens.cancel(first));
    rig.tweens.cancelOwner(5);
    rig.frames(15);
    // 15 of 30 frames bring x to 300 * 15/30 = 150, where cancelling freezes it, while y completes
    // its way to 300.
    EXPECT_DOUBLE_EQ(a->x, 150);
    EXPECT_DOUBLE_EQ(a->y, 300);
    EXPECT_DOUBLE_EQ(b->x, 150);
    // The x tween is cancelled and the y tween ended at frame 30, so this call meets a target with
    // no tweens left.
    rig.tweens.cancelTarget(a.get());
    // Both tweens that carry this callback were cancelled, one by id and one by owner, and neither
    // way may report completion.
    EXPECT_FALSE(completed);
    EXPECT_EQ(rig.tweens.count(), 0);
}

TEST(Transitions, ACycleRestartedFromOnCompleteRunsUntilItsOwnerIsCancelled) {
    TweenRig rig;
    // A weak pointer lets the test see whether the drop is alive without keeping it alive.
    std::weak_ptr<DisplayObject> watch;
    int cycles = 0;
    std::function<void()> cycle;
    {
        auto drop = std::make_shared<Circle>(2);
        watch = drop;
        cycle = [&] {
            // This works from onComplete only because the finished tween still holds its target
            // while the callback runs; otherwise the lock would yield null.
            auto target = watch.lock();
            ++cycles;
            target->alpha = 0.7;
            TweenParams p;
            p.alpha = 0.1;
            p.timeMs = 500;
            p.onComplete = cycle;
            rig.tweens.to(3, target, p);
        };
        cycle();
    }  // the scene let go of the drop; its tween holds it
    rig.frames(45);
    // 500 ms are 15 frames. Each restart counts from the frame that completed the last cycle, so
    // no frame is lost between them.
    EXPECT_EQ(cycles, 4);  // started, then after frames 15, 30 and 45
    EXPECT_FALSE(watch.expired());
    rig.tweens.cancelOwner(3);
    // One more step runs before the check, so a cancelled tween may hold its target until then.
    rig.frame();
    EXPECT_TRUE(watch.expired());  // nothing keeps it once its owner's tweens are gone
}

}  // namespace
}  // namespace engine
