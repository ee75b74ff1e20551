/*
 * Checks the pause for an advert between two scenes and the handling of events from the advert
 * network, with fakes for the network, the video adverts and the random draws. AdBreak is given a
 * target scene, shows the advert scene for 3000 ms and then opens the target, or goes there at
 * once when adverts are off. Events fired on the fake network drive the advert code, and the calls
 * it makes in return are recorded and compared. Each test therefore clears that record before the
 * step it wants to look at.
 */
#include <gtest/gtest.h>

#include "startup/ad.h"
#include "tests/startup/startup_rig.h"

namespace startup::test {
namespace {

using Calls = std::vector<std::string>;

// A launch in network mode (no consent address is set) with the network initialised.
class AdBreakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.launch();
        // This frame has to run before an event is fired, because the network is not yet
        // initialised inside start-up.
        rig.app().runFrames(1);  // the consent look-up fails at once: network mode
        ASSERT_TRUE(rig.network().initialised());
        rig.network().fire({AdEvent::Phase::init});
        // The init event has already caused requests for adverts, so they are cleared and each
        // test sees just its own calls.
        rig.network().calls.clear();
    }
    // Both halves are needed: the flag makes the fake network have an interstitial to show, and
    // the event tells the game, which then sets ShowInter.
    void interstitialLoaded() {
        rig.network().interstitialLoaded = true;
        rig.network().fire({AdEvent::Phase::loaded, AdKind::interstitial});
    }
    std::string scene() { return rig.app().scenes().currentName(); }

    StartupRig rig;
};

TEST_F(AdBreakTest, OpensTheTargetAfter3000Ms) {
    AdBreak(rig.game(), "target");
    EXPECT_EQ(scene(), kAdScene);
    EXPECT_EQ(rig.game().globals.SceneToGo, "target");
    EXPECT_EQ(rig.network().calls, Calls{"showBanner"});

    // At 30 frames a second, 3000 ms are 90 frames. After 89 frames about 2967 ms have passed, so
    // the advert scene must still be there.
    rig.app().runFrames(89);
    EXPECT_EQ(scene(), kAdScene);
    rig.app().runFrames(1);  // frame 90: 3000 ms
    EXPECT_EQ(scene(), "target");
}

TEST_F(AdBreakTest, DrawsOneInThreeOnlyOnceAnInterstitialHasLoaded) {
    struct Case {
        bool loaded;
        std::vector<int> draws;  // scripted answers of the generator
        bool shown;
    };
    // The row without an interstitial has to come first, because ShowInter stays true once an
    // interstitial has loaded. A draw of 1 shows the advert, while 2 and 3 do not.
    const Case cases[] = {
        {false, {}, false},
        {true, {1}, true},
        {true, {2}, false},
        {true, {3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "loaded " << c.loaded << " draw " << (c.draws.empty() ? 0 : c.draws[0]));
        if (c.loaded) interstitialLoaded();
        EXPECT_EQ(rig.game().globals.ShowInter, c.loaded);
        auto& random = rig.app().random();
        // Scripts the answer and clears old requests before recording starts, so the list holds
        // just the draws made by the break itself.
        random.scriptDraws(c.draws);
        random.clearRequests();
        random.recordRequests();
        rig.network().calls.clear();

        AdBreak(rig.game(), "target");
        random.recordRequests(false);
        using Request = std::pair<int, int>;
        // A draw from 1 to 3 is expected once an interstitial has loaded. Before that the
        // generator must not be asked at all.
        std::vector<Request> expected;
        if (c.loaded) expected.emplace_back(1, 3);
        EXPECT_EQ(random.requests(), expected);
        EXPECT_EQ(rig.network().called("showInterstitial"), c.shown);
        // The target has to be fully open before the next row starts another break in the same
        // game.
        rig.app().runFrames(90 + 15);  // the ad's 3 s and the cross-fade to the target
        EXPECT_EQ(scene(), "target");
    }
}

// An interstitial is ready, yet with ShowAds off there must be no advert scene, no banner, no
// network call and no random draw. SceneToGo is set all the same.
TEST_F(AdBreakTest, ShowAdsOffGoesStraightToTheTarget) {
    rig.game().scores().store("ShowAds", false);
    interstitialLoaded();
    rig.app().random().recordRequests();
    AdBreak(rig.game(), "target");
    EXPECT_EQ(scene(), "target");
    EXPECT_EQ(rig.game().globals.SceneToGo, "target");
    EXPECT_TRUE(rig.network().calls.empty());
    EXPECT_TRUE(rig.app().random().requests().empty());
}

TEST_F(AdBreakTest, AdvertListener) {
    auto& network = rig.network();
    auto& globals = rig.game().globals;
    auto& device = rig.app().device();

    network.fire({AdEvent::Phase::init});
    // The extra brackets keep the macro from taking the comma between the two strings as the end
    // of its argument.
    EXPECT_EQ(network.calls, (Calls{"load banner drovik-banner-0001 consent",
                                    "load interstitial drovik-interstitial-0001 consent"}));

    network.calls.clear();
    network.fire({AdEvent::Phase::loaded, AdKind::banner});
    EXPECT_EQ(network.calls, Calls{"showBanner"});
    rig.game().scores().store("ShowAds", false);
    network.calls.clear();
    network.fire({AdEvent::Phase::loaded, AdKind::banner});
    EXPECT_TRUE(network.calls.empty());  // loaded, but not shown

    // A failed load is not requested again at once and leaves ShowInter as it was.
    network.fire({AdEvent::Phase::failed, AdKind::interstitial});
    EXPECT_TRUE(network.calls.empty());
    EXPECT_FALSE(globals.ShowInter);
    network.fire({AdEvent::Phase::loaded, AdKind::interstitial});
    EXPECT_TRUE(globals.ShowInter);

    // Immersive mode is switched off by hand before each closed event, so the check proves that
    // the event switches it back on. A closed banner does nothing more, while a closed
    // interstitial also requests the next one.
    device.setImmersive(false);
    network.fire({AdEvent::Phase::closed, AdKind::banner});
    EXPECT_TRUE(network.calls.empty());
    EXPECT_TRUE(device.immersive());
    device.setImmersive(false);
    network.fire({AdEvent::Phase::closed, AdKind::interstitial});
    EXPECT_EQ(network.calls, Calls{"load interstitial drovik-interstitial-0001 consent"});
    EXPECT_TRUE(device.immersive());
    EXPECT_TRUE(globals.ShowInter);  // never false again
}

TEST_F(AdBreakTest, InterstitialRequestFallsBackToAVideo) {
    auto& adverts = rig.game().adverts();
    rig.video().loaded = true;
    rig.network().interstitialLoaded = true;
    adverts.showAd("interstitial");
    EXPECT_TRUE(rig.network().called("showInterstitial"));
    // The video network is initialised but not asked to show anything, as the interstitial takes
    // precedence when both are loaded.
    EXPECT_EQ(rig.video().calls, Calls{"init drovik-video-app-0001"});

    adverts.showAd("interstitial");  // the interstitial is used up: the video instead
    EXPECT_TRUE(rig.video().called("show video"));

    rig.network().calls.clear();
    adverts.showAd("interstitial");  // neither is loaded: nothing
    adverts.HideAds();
    // The record was cleared before the third request, so hideBanner standing alone also shows
    // that this request made no network call.
    EXPECT_EQ(rig.network().calls, Calls{"hideBanner"});
}

}  // namespace
}  // namespace startup::test
