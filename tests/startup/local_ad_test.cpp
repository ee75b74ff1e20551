/*
 * Checks the house advert strip from the list reply to the tap, against a real HTTP server on the
 * loopback address. HouseLaunch serves the consent answer, the list and the pictures, points the
 * game's settings at itself and launches; the tests then step frames until the image has loaded or
 * a console line tells how the set-up ended. Outcomes are read from the strip, the captured
 * console and the counters for menu taps, image requests and opener starts. The remaining tests
 * cover the two text checks, the strip's place and the stored ShowAds setting.
 */
#include "startup/local_ad.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "engine/core/console.h"
#include "engine/display/letterbox.h"
#include "tests/startup/startup_rig.h"
#include "tests/support/loopback_server.h"

namespace startup::test {
namespace {

using drovik::test::LoopbackServer;

// A small real PNG.
std::string pngBytes(const std::filesystem::path& scratch) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
    auto file = scratch / "made.png";
    EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The list server and the consent endpoint of a house-mode launch. `list` is the list reply;
// "@" in it stands for the server's own address.
class HouseLaunch {
  public:
    // The order matters. The handlers are registered before the server starts, the port can be
    // written to the settings only once the server runs, and both the settings and the picture
    // must be ready before launch() sets off the requests. The opener comes last because the App
    // it belongs to is made by launch().
    explicit HouseLaunch(const std::string& list) : listReply(list) {
        server.http().Get("/consent", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"is_request_in_eea_or_unknown": true})", "application/json");
        });
        server.http().Get(
            "/apps/localad.asp", [this](const httplib::Request&, httplib::Response& res) {
                // Works on a copy, so listReply keeps its "@" for another request. The loop
                // searches from the start after each replacement and therefore relies on the
                // server's address having no "@" in it.
                std::string reply = listReply;
                for (auto at = reply.find('@'); at != reply.npos; at = reply.find('@'))
                    reply.replace(at, 1, server.url());
                res.set_content(reply, "text/plain");
            });
        server.http().Get("/banner.png", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests;
            res.set_content(png, "image/png");
        });
        server.http().Get("/junk.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("this is not a picture", "image/png");
        });
        server.start();
        png = pngBytes(rig.temporaryParent());
        rig.writeSettings("[adverts]\nconsent_url = " + server.url("/consent") +
                          "\n[list_server]\nport = " + std::to_string(server.port()) + "\n");
        rig.launch();
        rig.app().device().setOpener([this](const std::vector<std::string>&) {
            ++openerStarts;
            return true;
        });
    }
    LocalAd& localAd() { return rig.game().adverts().localAd(); }
    // The middle of the strip in the default 960 by 640 window: it is 320 wide around x 240 and 40
    // high from y 4, so it covers x 80 to 400 and y 4 to 44.
    void tapStrip() { rig.tap(240, 24); }

    engine::ConsoleCapture console;
    LoopbackServer server;  // outlives the launch, which may still be talking to it
    StartupRig rig;
    std::string listReply;
    std::string png;
    // Atomic because httplib runs its handlers on its own threads while the test reads the count.
    std::atomic<int> imageRequests{0};
    int openerStarts = 0;
};

TEST(HouseAdvert, TapOpensTheStorePageOnlyOnceTheImageHasLoaded) {
    HouseLaunch house("@/banner.png<SPLIT>drovik_racing.2\r\n");
    auto& rig = house.rig;
    auto& console = house.console;
    const auto& strip = *house.localAd().strip();
    EXPECT_EQ(strip.alpha, 1);
    EXPECT_EQ(strip.strokeWidth, 0);

    house.tapStrip();
    EXPECT_FALSE(console.contains("market://"));
    EXPECT_EQ(rig.menuTaps, 1);  // the strip does not take the tap

    ASSERT_TRUE(rig.runUntil([&] { return house.localAd().imageLoaded(); }));
    EXPECT_TRUE(console.contains("Progress Phase: began"));
    EXPECT_EQ(house.imageRequests, 1);
    EXPECT_TRUE(console.contains("Progress Phase: ended"));
    EXPECT_EQ(strip.strokeWidth, 2);
    EXPECT_EQ(strip.stroke, (engine::Color{1, 1, 1, 1}));
    auto saved = rig.app().files().dir(engine::Dir::Temporary) / "banner.png";
    EXPECT_EQ(strip.fillImage, saved.string());
    EXPECT_TRUE(std::filesystem::exists(saved));

    house.tapStrip();
    // The list reply ended in a line break, which must not get the suffix refused or end up in
    // front of anything in the link.
    EXPECT_TRUE(console.contains("market://details?id=com.zunder.drovik_racing.2"));
    EXPECT_EQ(house.openerStarts, 0);  // a store link opens nothing on a desktop
    // A tap that opens the store page still goes on to the scene beneath, so the menu's count
    // rises with each of the three taps: 1, 2, 3.
    EXPECT_EQ(rig.menuTaps, 2);

    // Hidden, it takes no taps at all.
    rig.game().adverts().HideAds();
    // The capture still holds the link from the tap before, which would make the next check fail.
    console.clear();
    house.tapStrip();
    EXPECT_FALSE(console.contains("market://"));
    EXPECT_EQ(rig.menuTaps, 3);
}

TEST(HouseAdvert, BadListRepliesNeverReachAStoreLinkOrTheDisk) {
    struct Case {
        const char* reply;
        bool imageLoads;
        const char* lastLine;  // the console line that ends the advert's set-up
        const char* whyLine;   // a line saying what was refused, when something was
    };
    const char* ended = "Progress Phase: ended";
    const char* notWeb = "only http and https addresses";
    // The address and the store id are judged apart: a refused id still leaves a picture on the
    // strip, while a refused address or a failed download leaves it bare. In both cases a tap must
    // log no store link.
    const Case cases[] = {
        {"@/banner.png<SPLIT>../../etc", true, ended, "refusing the store id"},
        {"@/banner.png<SPLIT>x;rm -rf ~", true, ended, "refusing the store id"},
        {"@/banner.png<SPLIT>id%2Fother", true, ended, "refusing the store id"},
        {"@/banner.png", true, ended, ""},  // no suffix: its taps do nothing
        {"file:///etc/passwd<SPLIT>drovik", false, notWeb, notWeb},
        {"ftp://127.0.0.1/banner.png<SPLIT>drovik", false, notWeb, notWeb},
        {"javascript:alert(1)<SPLIT>drovik", false, notWeb, notWeb},
        {"@/junk.png<SPLIT>drovik", false, "is not an image", ""},
        {"@/missing.png<SPLIT>drovik", false, "Network error - download failed: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each row gets its own server, launch and console, so a line logged for one reply cannot
        // satisfy the wait of the next.
        HouseLaunch house(c.reply);
        auto& rig = house.rig;
        auto& console = house.console;
        ASSERT_TRUE(rig.runUntil([&] { return console.contains(c.lastLine); }));
        EXPECT_TRUE(console.contains(c.whyLine));
        EXPECT_EQ(house.localAd().imageLoaded(), c.imageLoads);
        if (!c.imageLoads) {
            EXPECT_TRUE(house.localAd().strip()->fillImage.empty());
            EXPECT_EQ(house.localAd().strip()->strokeWidth, 0);
        }
        house.tapStrip();
        EXPECT_FALSE(console.contains("market://"));
        EXPECT_EQ(house.openerStarts, 0);
    }
}

TEST(LocalAdChecks, StoreSuffixAndImageAddress) {
    for (const char* good : {"vavidorizere", "drovik.racing_2", "A1"})
        EXPECT_TRUE(isSafeStoreSuffix(good)) << good;
    for (const char* bad :
         {"", "a b", "a/b", "..%2F", "a&b=c", "a\nb", "é", "a-b", "x;rm", "a?x=1"})
        EXPECT_FALSE(isSafeStoreSuffix(bad)) << bad;
    // Every character here is an allowed one, so only the length can be the reason for the
    // refusal.
    EXPECT_FALSE(isSafeStoreSuffix(std::string(101, 'a')));

    for (const char* good :
         {"http://127.0.0.1:8080/banner.png", "https://cdn.example/b.png", "HTTP://x/b.png"})
        EXPECT_TRUE(isWebAddress(good)) << good;
    for (const char* bad :
         {"", "file:///etc/passwd", "ftp://x/b.png", "market://details?id=x", "http://",
          "http:///etc/passwd", "http://x/a b.png", "http://x/\r\nb", "//x/b.png", "banner.png"})
        EXPECT_FALSE(isWebAddress(bad)) << bad;
}

TEST(LocalAdPlace, PinnedFourPointsBelowTheTopOfTheScreen) {
    for (int height : {640, 800}) {
        SCOPED_TRACE(height);
        StartupRig rig;
        rig.windowHeight = height;
        rig.launch();
        const auto& strip = *rig.game().adverts().localAd().strip();
        // At two pixels to a content unit, a 640 pixel window is exactly the 320 units of the
        // content, while 800 pixels make 400 units, 80 more. The top of the screen then need not
        // be content y 0, so the expected place is counted from screenOriginY().
        auto screen = engine::Letterbox::fit(960, height);
        auto bounds = engine::contentBounds(strip);
        EXPECT_DOUBLE_EQ(bounds.yMin, screen.screenOriginY() + 4);
        EXPECT_DOUBLE_EQ(bounds.width(), 320);
        EXPECT_DOUBLE_EQ(bounds.height(), 40);
        EXPECT_DOUBLE_EQ((bounds.xMin + bounds.xMax) / 2, 240);
        // Above the scenes: later in the root than the scene manager's view.
        auto& root = rig.app().stage().root();
        EXPECT_GT(root.indexOf(&strip), root.indexOf(rig.app().scenes().view().get()));
    }
}

TEST(LocalAdPlace, StartsHiddenWhenShowAdsIsOff) {
    StartupRig rig;
    {
        // The inner block closes this store before launch() opens the same file, so start-up finds
        // the setting already saved.
        engine::Store store(rig.documents());
        store.box("scores").store("ShowAds", false);
        ASSERT_TRUE(store.box("scores").save());
    }
    rig.launch();
    EXPECT_EQ(rig.game().adverts().localAd().strip()->alpha, 0);
    // The network still starts and loads; a loaded banner is not shown.
    rig.app().runFrames(1);
    // fire() does nothing until init has handed over a listener, hence the frame before it. The
    // recorded load at the end shows that start-up did ask for a banner, so the missing showBanner
    // is not just a network that never ran.
    rig.network().fire({AdEvent::Phase::init});
    rig.network().fire({AdEvent::Phase::loaded, AdKind::banner});
    EXPECT_FALSE(rig.network().called("showBanner"));
    EXPECT_TRUE(rig.network().called("load banner drovik-banner-0001 consent"));
}

}  // namespace
}  // namespace startup::test
