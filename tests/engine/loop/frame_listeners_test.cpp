/*
 * Checks that the set of frame listeners may change while a frame is being dispatched. Listeners
 * add and remove others, or themselves, from inside their own calls and note each run. Two
 * dispatches then show which changes count at once and which from the next frame.
 */
#include "engine/loop/frame_listeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(FrameListeners, AddingAndRemovingDuringDispatchIsSafe) {
    FrameListeners listeners;
    std::vector<std::string> ran;
    FrameListenerId b = 0, c = 0, self = 0;
    listeners.add(kAppOwner, [&](FrameNumber f) {
        ran.push_back("a" + std::to_string(f));
        if (f == 1) {
            listeners.remove(c);  // later in this same dispatch: must not run
            listeners.add(kAppOwner,
                          [&](FrameNumber g) { ran.push_back("new" + std::to_string(g)); });
        }
    });
    b = listeners.add(kAppOwner, [&](FrameNumber f) { ran.push_back("b" + std::to_string(f)); });
    c = listeners.add(kAppOwner, [&](FrameNumber f) { ran.push_back("c" + std::to_string(f)); });
    self = listeners.add(kAppOwner, [&](FrameNumber f) {
        ran.push_back("s" + std::to_string(f));
        listeners.remove(self);
    });
    listeners.dispatch(1);
    listeners.dispatch(2);
    // `c` is removed before its turn and never runs, `new` joins in frame 1 but first runs in
    // frame 2, and `s` runs once.
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1", "s1", "a2", "b2", "new2"}));
    EXPECT_TRUE(listeners.remove(b));
    EXPECT_FALSE(listeners.remove(b));
    // Five were added; `c`, `self` and `b` are gone.
    EXPECT_EQ(listeners.count(), 2);
}

TEST(FrameListeners, RemoveOwnerTakesOnlyThatOwnersListeners) {
    FrameListeners listeners;
    int scene = 0, app = 0;
    listeners.add(4, [&](FrameNumber) { ++scene; });
    listeners.add(4, [&](FrameNumber) {
        ++scene;
        listeners.removeOwner(4);  // a scene leaving from inside its own listener
    });
    listeners.add(kAppOwner, [&](FrameNumber) { ++app; });
    listeners.dispatch(1);
    listeners.dispatch(2);
    // Both ran in frame 1, none in frame 2.
    EXPECT_EQ(scene, 2);
    EXPECT_EQ(app, 2);
    EXPECT_EQ(listeners.count(4), 0);
}

}  // namespace
}  // namespace engine
