/*
 * Drives scene changes through a fully wired frame loop and checks what is shown, which owner is
 * alive and what remains of a scene once it is left. Probe scenes are registered by name with a
 * build function from the test; gotoScene builds them, and their owner ids and unload counts land
 * in maps of the fixture. Frames advance only when a test runs them, so expectations sit at exact
 * frame numbers. The last test runs a single frame without any scene and compares the order of its
 * steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "loop_rig.h"

namespace engine {
namespace {

// A scene whose build is given by the test; counts its unloadMe calls.
struct ProbeScene : Scene {
    std::function<void(ProbeScene&, SceneContext&, Group&)> build;
    int* unloads = nullptr;
    OwnerId owner = 0;
    int afterLeaving = 0;  // written by callbacks after they left the scene

    // Stores the owner id before the test's function runs, then lets that function fill a fresh
    // group. With no function given, the scene is an empty group, which is enough for tests that
    // only count children or names.
    std::shared_ptr<Group> create(SceneContext& context) override {
        owner = context.owner;
        auto group = std::make_shared<Group>();
        if (build) build(*this, context, *group);
        return group;
    }
    void unloadMe() override {
        if (unloads) ++*unloads;
    }
};

struct Scenes : ::testing::Test {
    // Declared before the rig: its destructor leaves the last scene, which still counts.
    std::map<std::string, int> unloads;
    // Holds the owner id of the latest build under each name. Building a scene again overwrites
    // its entry, so a test copies the id it wants to compare later.
    std::map<std::string, OwnerId> owners;
    std::vector<OwnerId> released;
    LoopRig rig;

    void add(const std::string& name,
             std::function<void(ProbeScene&, SceneContext&, Group&)> build = {}) {
        // The factory runs later, inside gotoScene, when the parameters of add are gone; name and
        // build are therefore captured by value.
        rig.scenes.registerScene(name, [this, name, build] {
            auto scene = std::make_unique<ProbeScene>();
            // Elements of a std::map stay in place when others are inserted, so this pointer
            // remains valid as more names are added. Scenes built under the same name share one
            // counter.
            scene->unloads = &unloads[name];
            scene->build = [this, name, build](ProbeScene& s, SceneContext& c, Group& g) {
                owners[name] = c.owner;
                if (build) build(s, c, g);
            };
            return scene;
        });
    }
    Group& view() { return *rig.scenes.view(); }
};

// Follows the view's children through a fade: one child at rest, two while fading, one again when
// it ends. The first scene has nothing to fade from, so it appears at full alpha without a change
// in progress.
TEST_F(Scenes, TheFirstChangeShowsAtOnceAndLaterOnesCrossFade) {
    add("a");
    add("b");
    rig.scenes.gotoScene("a");
    ASSERT_EQ(view().numChildren(), 1);
    EXPECT_EQ(view().children()[0]->alpha, 1);
    EXPECT_FALSE(rig.scenes.isChanging());
    EXPECT_EQ(rig.scenes.currentName(), "a");

    rig.scenes.gotoScene("b");  // 400 ms: 12 frames
    ASSERT_EQ(view().numChildren(), 2);
    EXPECT_EQ(view().children()[1], rig.scenes.currentGroup());  // fades in above the old one
    EXPECT_EQ(rig.scenes.currentGroup()->alpha, 0);
    // Six of the fade's twelve frames are half its time, so alpha must read exactly 0.5 here and 1
    // after the other six.
    rig.loop.runFrames(6);
    EXPECT_DOUBLE_EQ(rig.scenes.currentGroup()->alpha, 0.5);
    rig.loop.runFrames(6);
    EXPECT_EQ(rig.scenes.currentGroup()->alpha, 1);
    EXPECT_EQ(view().numChildren(), 1);
    EXPECT_FALSE(rig.scenes.isChanging());

    rig.scenes.gotoScene("a", {SceneEffect::None});
    EXPECT_EQ(view().numChildren(), 1);
    EXPECT_EQ(rig.scenes.currentGroup()->alpha, 1);

    // A cross-fade asked for during a fade is refused (a double tap opens one scene); a change
    // without effect finishes that fade at once.
    rig.scenes.gotoScene("b", {SceneEffect::CrossFade, 1000});
    // 1000 ms are 30 frames, so after 3 the fade is still running when the next two requests
    // arrive.
    rig.loop.runFrames(3);
    rig.scenes.gotoScene("a");
    EXPECT_EQ(rig.scenes.currentName(), "b");
    EXPECT_TRUE(rig.scenes.isChanging());
    rig.scenes.gotoScene("a", {SceneEffect::None});
    EXPECT_EQ(view().numChildren(), 1);
    EXPECT_EQ(rig.scenes.currentName(), "a");
    EXPECT_FALSE(rig.scenes.isChanging());
}

// The scene registers one of each kind of callback, all adding to the same counter, so a single
// number shows whether anything survives the change.
TEST_F(Scenes, LeavingASceneReleasesEverythingItMade) {
    rig.scenes.onRelease([&](OwnerId owner) { released.push_back(owner); });
    int fired = 0;
    std::shared_ptr<Rect> button;
    add("a", [&](ProbeScene&, SceneContext& c, Group& g) {
        // Zero iterations make the timer repeat without end, so it is certain to be registered
        // still when the scene is left.
        c.timers.performWithDelay(
            c.owner, 100, [&](const TimerEvent&) { ++fired; }, 0);
        TweenParams p;
        p.x = 100;
        // 10000 ms are 300 frames, far more than the 63 run here. The tween is thus unfinished at
        // the change and has to be cancelled, not merely completed.
        p.timeMs = 10000;
        p.onComplete = [&] { ++fired; };
        // The test keeps its own pointer to the button, so its listeners can be checked after the
        // scene has let go of it.
        button = c.stage.newRect(g, 240, 160, 100, 100);
        c.transitions.to(c.owner, button, p);
        c.frameListeners.add(c.owner, [&](FrameNumber) { ++fired; });
        // The expression counts the call and returns true in one go, marking the event as handled.
        c.input.addKeyListener(c.owner, [&](const KeyEvent&) { return ++fired > 0; });
        button->addTouchListener([&](const TouchEvent&) { return ++fired > 0; });
        button->addTapListener([&](const TapEvent&) { return ++fired > 0; });
    });
    add("b");
    rig.scenes.gotoScene("a");
    rig.loop.runFrames(3);
    EXPECT_GT(fired, 0);
    // Copied now, while the scene is current, because the checks below need the id after its owner
    // has ended.
    OwnerId a = owners["a"];
    EXPECT_EQ(rig.scenes.currentOwner(), a);
    rig.events.post(a, [&] { ++fired; });  // an answer that arrives after the scene is left

    rig.scenes.gotoScene("b");
    // Reset after the change, so calls made while the scene was alive do not matter and any later
    // count comes from something left behind.
    fired = 0;
    EXPECT_EQ(released, std::vector<OwnerId>{a});
    EXPECT_EQ(unloads["a"], 1);
    EXPECT_EQ(rig.timers.count(a), 0);
    EXPECT_EQ(rig.transitions.count(a), 0);
    EXPECT_EQ(rig.frameListeners.count(a), 0);
    EXPECT_EQ(rig.input.listenerCount(a), 0);
    EXPECT_FALSE(button->hasTouchListeners() || button->hasTapListeners());
    EXPECT_FALSE(rig.owners.alive(a));
    EXPECT_NE(rig.scenes.currentOwner(), a);

    rig.input.touch(TouchPhase::Began, 0, 240, 160);  // still seen, fading out
    rig.input.touch(TouchPhase::Ended, 0, 240, 160);
    rig.input.key("back", KeyPhase::Down);
    // 60 frames are 2 s: well past the 400 ms fade and long enough for twenty periods of the 100
    // ms timer. The posted answer also leaves the queue in this time without being called.
    rig.loop.runFrames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(rig.events.pending(), 0u);

    rig.scenes.gotoScene("a");
    // Building the scene anew does not touch its count; only leaving does, which is why b goes to
    // 1 and a stays there.
    EXPECT_EQ(unloads["a"], 1);
    EXPECT_EQ(unloads["b"], 1);
}

TEST_F(Scenes, AnUnknownNameGivesAConsoleLineAndNoChange) {
    add("a");
    rig.scenes.gotoScene("a");
    OwnerId a = rig.scenes.currentOwner();
    // The capture has to exist before the call, or the console line would be missed.
    ConsoleCapture capture;
    rig.scenes.gotoScene("nowhere");
    EXPECT_TRUE(capture.contains("nowhere"));
    EXPECT_EQ(rig.scenes.currentName(), "a");
    // The same owner id and an unload count of zero show that the current scene was neither left
    // nor rebuilt under the same name.
    EXPECT_EQ(rig.scenes.currentOwner(), a);
    EXPECT_EQ(unloads["a"], 0);
}

// The loader asks for the menu in the middle of its own build. The request has to wait until
// create returns, so "loader built" is noted first although gotoScene was called before it.
TEST_F(Scenes, AChangeAskedWhileBuildingIsAppliedAfterTheBuild) {
    std::vector<std::string> order;
    add("loader", [&](ProbeScene&, SceneContext& c, Group&) {
        c.scenes.gotoScene("menu");
        order.push_back("loader built");
        c.timers.performWithDelay(c.owner, 100,
                                  [&](const TimerEvent&) { order.push_back("timer"); });
    });
    add("menu", [&](ProbeScene&, SceneContext&, Group&) { order.push_back("menu built"); });
    rig.scenes.gotoScene("loader");
    EXPECT_EQ(order, (std::vector<std::string>{"loader built", "menu built"}));
    EXPECT_EQ(rig.scenes.currentName(), "menu");
    EXPECT_EQ(unloads["loader"], 1);
    // The loader's timer would be due at frame 3. Ten frames pass without a third entry, because
    // leaving the loader cancelled it.
    rig.loop.runFrames(10);
    EXPECT_EQ(order.size(), 2u);
}

// Leaves a scene from a timer, from a frame listener and from a tap, while the loop is still
// inside the callback. The scene object must outlast the call to gotoScene, since code after it
// still writes to the scene.
TEST_F(Scenes, ASceneMayLeaveFromInsideItsOwnCallbacks) {
    add("race", [&](ProbeScene& self, SceneContext& c, Group& g) {
        c.timers.performWithDelay(c.owner, 100, [&self, &c](const TimerEvent&) {
            c.scenes.gotoScene("result");
            ++self.afterLeaving;  // the scene object must still be alive here
        });
        auto pause = c.stage.newRect(g, 20, 20, 30, 30);
        pause->addTapListener([&self, &c](const TapEvent&) {
            c.scenes.gotoScene("result");
            ++self.afterLeaving;
            return true;
        });
    });
    add("result", [&](ProbeScene&, SceneContext& c, Group&) {
        c.frameListeners.add(c.owner, [&c](FrameNumber f) {
            if (f == 20) c.scenes.gotoScene("race");  // once the fade into it has ended
        });
    });
    rig.scenes.gotoScene("race");
    rig.loop.runFrames(3);  // the race's timer leaves it
    EXPECT_EQ(rig.scenes.currentName(), "result");
    // The change at frame 3 starts a 12 frame fade that ends at frame 15, so the request at frame
    // 20 is no longer refused.
    rig.loop.runFrames(17);  // the result's frame listener goes back
    EXPECT_EQ(rig.scenes.currentName(), "race");
    // The rebuilt race sets its timer again, due at frame 23. That falls inside the fade from
    // frame 20 to 32, so its request is refused and the tap at frame 35 is what leaves the scene.
    rig.loop.runFrames(15);  // the fade has ended: a scene change is taken again
    rig.input.touch(TouchPhase::Began, 0, 20, 20);
    rig.input.touch(TouchPhase::Ended, 0, 20, 20);
    EXPECT_EQ(rig.scenes.currentName(), "result");
    // The race was left by its timer and later by the tap; the result was left once, by its frame
    // listener.
    EXPECT_EQ(unloads["race"], 2);
    EXPECT_EQ(unloads["result"], 1);
}

TEST(FrameLoop, OneFrameRunsItsStepsInTheFixedOrder) {
    LoopRig rig;
    std::vector<std::string> order;
    auto target = rig.stage.newRect(rig.stage.root(), 10, 10, 10, 10);
    target->addTouchListener([&](const TouchEvent& e) {
        // Both touches hit the same target and are told apart by finger: the queued one uses
        // finger 0, the scripted one finger 1.
        order.push_back(e.finger == 0 ? "window input" : "scripted input");
        return true;
    });
    rig.input.queueTouch(TouchPhase::Began, 0, 10, 10);
    rig.input.setScript(parseInputScript("1 touch began 10 10 1\n", "script"));
    rig.events.post(kAppOwner, [&] { order.push_back("queued answer"); });
    // 1 ms is already past when the first frame begins its timers, so this fires within the single
    // frame of the test.
    rig.timers.performWithDelay(kAppOwner, 1, [&](const TimerEvent&) { order.push_back("timer"); });
    rig.frameListeners.add(kAppOwner, [&](FrameNumber f) {
        if (f == 1) order.push_back("frame listener");
    });
    TweenParams p;
    p.alpha = 0.5;
    // A tween of zero length completes at its first step, which puts its onComplete into this same
    // frame.
    p.timeMs = 0;
    p.onComplete = [&] { order.push_back("tween"); };
    rig.transitions.to(kAppOwner, target, p);
    // Set after the tween was started, yet expected to run before it: the order comes from the
    // loop and not from the order of registration.
    rig.loop.hooks.physicsStep = [&] { order.push_back("physics"); };
    rig.loop.hooks.audioUpdate = [&] { order.push_back("audio"); };
    rig.loop.hooks.upkeep = [&] { order.push_back("upkeep"); };
    rig.loop.hooks.render = [&] { order.push_back("render"); };
    rig.loop.runFrame();
    EXPECT_EQ(rig.clock.frame(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"window input", "scripted input", "queued answer",
                                               "timer", "frame listener", "physics", "tween",
                                               "audio", "upkeep", "render"}));
}

}  // namespace
}  // namespace engine
