#include "startup/local_ad_network.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/letterbox.h"
#include "tests/startup/startup_rig.h"

namespace startup::test {
namespace {

// The local services on a headless App; the stand-in `menu` lies under their drawings.
class LocalAdNetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.launch();  // scripted services for start-up; the local ones are made here
        owner = rig.app().owners().create();
    }
    LocalAdHost host() {
        return {rig.app().stage(), rig.app().timers(), rig.app().events(), owner,
                engine::Letterbox::fit(960, 640)};
    }
    std::vector<std::string> seen;
    AdListener recorder() {
        return [this](const AdEvent& e) {
            seen.push_back(
                std::string(adPhaseName(e.phase)) +
                (e.phase == AdEvent::Phase::init ? "" : std::string(" ") + adKindName(e.type)));
        };
    }

    StartupRig rig;
    engine::OwnerId owner = 0;
};

TEST_F(LocalAdNetworkTest, AnswersComeLaterThroughTheQueueWithTheConfiguredFill) {
    LocalAdNetwork network(host(), {.fillPercent = 50, .loadDelayMs = 1000});
    network.load(AdKind::banner, "unit", true);  // before init: ignored
    network.init("app", false, recorder());
    EXPECT_TRUE(seen.empty());  // never inside the call
    rig.app().runFrames(1);
    EXPECT_EQ(seen, std::vector<std::string>{"init"});

    network.load(AdKind::banner, "unit", true);
    network.load(AdKind::interstitial, "unit", true);
    network.showBanner();  // nothing loaded yet
    EXPECT_FALSE(network.isBannerShowing());
    rig.app().runFrames(1);  // the first banner load is answered at once, the rest after 1000 ms
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "failed banner"}));
    rig.app().runFrames(28);
    EXPECT_EQ(seen.size(), 2u);
    rig.app().runFrames(2);
    // 50 %: every second load is filled.
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "failed banner", "loaded interstitial"}));
    EXPECT_TRUE(network.isInterstitialLoaded());

    network.showBanner();  // the banner failed: nothing to show
    EXPECT_FALSE(network.isBannerShowing());
    network.load(AdKind::banner, "unit", true);  // a later banner load waits like the others
    rig.app().runFrames(29);
    EXPECT_EQ(seen.size(), 3u);
    rig.app().runFrames(2);
    EXPECT_EQ(seen.back(), "failed banner");
}

// Start-up's own banner is up within the first frames, so a scene that hides adverts when it is
// built keeps them hidden, even with the default 500 ms load delay.
TEST(LocalAdverts, ASceneThatHidesAdvertsOnItsBuildShowsNoBannerAfterwards) {
    struct Hider : engine::Scene {
        explicit Hider(StartupRig& rig) : rig(rig) {}
        std::shared_ptr<engine::Group> create(engine::SceneContext&) override {
            rig.game().adverts().HideAds();
            return std::make_shared<engine::Group>();
        }
        StartupRig& rig;
    };
    StartupRig rig;
    rig.scriptedAds = false;  // the stand-ins of this build
    rig.launch();
    rig.app().scenes().registerScene("hider", [&rig] { return std::make_unique<Hider>(rig); });
    auto& network = static_cast<LocalAdNetwork&>(rig.game().adverts().network());
    rig.app().runFrames(3);  // the consent answer, "init", the first banner: 100 ms
    ASSERT_TRUE(network.isBannerShowing());

    rig.app().scenes().gotoScene("hider");
    rig.app().runFrames(60);
    EXPECT_FALSE(network.isBannerShowing());
}

TEST_F(LocalAdNetworkTest, BannerAlongTheTopAndAnInterstitialThatClosesOnATap) {
    LocalAdNetwork network(host(), {.fillPercent = 100, .loadDelayMs = 0});
    network.init("app", false, recorder());
    rig.app().runFrames(1);
    network.load(AdKind::banner, "unit", true);
    network.load(AdKind::interstitial, "unit", true);
    rig.app().runFrames(2);
    ASSERT_EQ(seen, (std::vector<std::string>{"init", "loaded banner", "loaded interstitial"}));

    network.showBanner();
    ASSERT_TRUE(network.isBannerShowing());
    auto bounds = engine::contentBounds(*network.bannerStrip());
    EXPECT_DOUBLE_EQ(bounds.yMin, 0);
    EXPECT_DOUBLE_EQ((bounds.xMin + bounds.xMax) / 2, 240);
    network.hideBanner();
    EXPECT_FALSE(network.isBannerShowing());

    network.showInterstitial();
    EXPECT_TRUE(network.isInterstitialShowing());
    EXPECT_FALSE(network.isInterstitialLoaded());  // used up
    rig.tap(100, 300);
    EXPECT_FALSE(network.isInterstitialShowing());
    EXPECT_EQ(rig.menuTaps, 0);  // the advert took the tap
    EXPECT_EQ(seen.size(), 3u);  // "closed" comes later
    rig.app().runFrames(1);
    EXPECT_EQ(seen.back(), "closed interstitial");
    rig.tap(100, 300);
    EXPECT_EQ(rig.menuTaps, 1);
}

TEST_F(LocalAdNetworkTest, VideoServiceLoadsItsPlacementAndReloadsAfterAShow) {
    LocalVideoAds video(host(), {.fillPercent = 100, .loadDelayMs = 100});
    std::vector<std::string> events;
    video.init("game", [&](const VideoEvent& e) {
        events.push_back(e.phase == VideoEvent::Phase::init     ? "init"
                         : e.phase == VideoEvent::Phase::loaded ? "loaded " + e.placement
                         : e.phase == VideoEvent::Phase::closed ? "closed " + e.placement
                                                                : "failed " + e.placement);
    });
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(video.isLoaded("video"));
    rig.app().runFrames(5);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "loaded video"}));
    EXPECT_FALSE(video.isLoaded("other"));

    video.show("video");
    EXPECT_TRUE(video.isShowing());
    EXPECT_FALSE(video.isLoaded("video"));
    rig.tap(240, 160);
    EXPECT_FALSE(video.isShowing());
    rig.app().runFrames(5);
    EXPECT_EQ(events,
              (std::vector<std::string>{"init", "loaded video", "closed video", "loaded video"}));
    EXPECT_TRUE(video.isLoaded("video"));
}

TEST(FillPattern, SpreadsSuccessesEvenly) {
    auto run = [](int percent) {
        FillPattern fill(percent);
        std::string out;
        for (int i = 0; i < 8; ++i) out += fill.next() ? 'x' : '.';
        return out;
    };
    EXPECT_EQ(run(100), "xxxxxxxx");
    EXPECT_EQ(run(0), "........");
    EXPECT_EQ(run(50), ".x.x.x.x");
    EXPECT_EQ(run(25), "...x...x");
    EXPECT_EQ(run(150), "xxxxxxxx");  // clamped
}

}  // namespace
}  // namespace startup::test
