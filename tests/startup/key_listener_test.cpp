/*
 * Sends keys through the input of a launched, headless game and checks whether each press was
 * consumed and whether globals.backFunc ran. The first test walks a table of keys on a single
 * launch, setting or clearing backFunc before each row. The second lets backFunc open a scene that
 * replaces it, then presses back again there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "startup/ad.h"
#include "tests/startup/startup_rig.h"

namespace startup::test {
namespace {

struct KeyCase {
    const char* key;
    engine::KeyPhase phase;
    bool backFuncSet;
    bool consumed;
    int backCalls;
};

TEST(KeyListener, TableOfKeys) {
    using engine::KeyPhase;
    const KeyCase cases[] = {
        {"back", KeyPhase::Down, true, true, 1},
        {"back", KeyPhase::Down, false, true, 0},  // consumed: the app does not close
        {"back", KeyPhase::Up, true, true, 0},
        {"menu", KeyPhase::Down, true, true, 0},
        {"menu", KeyPhase::Up, true, true, 0},
        {"volumeUp", KeyPhase::Down, true, false, 0},  // the volume keys keep working
        {"volumeDown", KeyPhase::Up, true, false, 0},
        {"search", KeyPhase::Down, true, false, 0},
    };
    StartupRig rig;
    rig.launch();
    auto& globals = rig.game().globals;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + engine::keyPhaseName(c.phase) +
                     (c.backFuncSet ? " with backFunc" : " without backFunc"));
        int calls = 0;
        // The rows share one launch, so the callback of the row before must go first: the counter
        // it captured by reference no longer exists.
        globals.backFunc = nullptr;
        if (c.backFuncSet) globals.backFunc = [&calls] { ++calls; };
        EXPECT_EQ(rig.app().input().key(c.key, c.phase), c.consumed);
        EXPECT_EQ(calls, c.backCalls);
    }
}

TEST(KeyListener, BackActionMayOpenASceneThatReplacesIt) {
    StartupRig rig;
    rig.launch();
    auto& globals = rig.game().globals;
    auto presses = std::make_shared<int>(0);
    // The pointer to the count is captured by value, so it lives inside this callable. Run in
    // place, the callable would be destroyed by the new assignment before it reached the
    // increment.
    globals.backFunc = [presses, &rig] {
        rig.app().scenes().gotoScene(kAdScene);  // its build sets a new backFunc
        ++*presses;                              // this action must still be alive here
    };
    EXPECT_TRUE(rig.app().input().key("back", engine::KeyPhase::Down));
    EXPECT_EQ(*presses, 1);
    EXPECT_EQ(rig.app().scenes().currentName(), kAdScene);

    // The back key does nothing in the ad break.
    EXPECT_TRUE(rig.app().input().key("back", engine::KeyPhase::Down));
    EXPECT_EQ(*presses, 1);
    EXPECT_EQ(rig.app().scenes().currentName(), kAdScene);
}

}  // namespace
}  // namespace startup::test
