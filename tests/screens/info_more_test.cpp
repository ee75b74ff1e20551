// The info page's outside links and the more-games screen: the list reply and its records, the
// icon grid, the cache of icons in the temporary directory, failed and refused icons, the error
// message, and the close with the banner coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "screens/info.h"
#include "screens/menu.h"
#include "screens/more.h"
#include "screens/register.h"
#include "tests/startup/startup_rig.h"
#include "tests/support/loopback_server.h"

#ifndef DROVIK_RESOURCE_DIR
#error "screen tests need DROVIK_RESOURCE_DIR (the art made at build time)"
#endif

namespace screens {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string pngBytes() {
    return fileBytes(std::filesystem::path(DROVIK_RESOURCE_DIR) / "images/coin.png");
}

// A record of the list: icon address, a note, the Android id, the iOS id.
std::string record(const std::string& icon, const std::string& id,
                   const std::string& iosId = "123") {
    return icon + "<SPLIT>note<SPLIT>" + id + "<SPLIT>" + iosId + "<SPLAT>";
}

// --- The list and the grid ---

TEST(MoreGamesList, RecordsEndAtEverySeparatorAndBadIdsAreLeftOut) {
    struct Case {
        std::string reply;
        std::optional<std::vector<std::string>> ids;  // nothing: not a list
    };
    const std::vector<Case> cases = {
        {record("http://a/1.png", "one") + record("http://a/2.png", "two"),
         std::vector<std::string>{"one", "two"}},
        {record("http://a/1.png", "one") + "http://a/2.png<SPLIT>n<SPLIT>two",
         std::vector<std::string>{"one"}},  // the piece after the last separator is ignored
        {"http://a/1.png<SPLIT>n<SPLIT>one", std::nullopt},
        {"", std::nullopt},
        {"<SPLAT>", std::vector<std::string>{}},  // one empty record: no id
        {record(" http://a/1.png\r\n", " game.one_2\r\n"), std::vector<std::string>{"game.one_2"}},
        {record("http://a/1.png", "../../etc/x") + record("u", "a b") + record("u", "") +
             "u<SPLIT>n<SPLAT>" + record("u", "ok"),
         std::vector<std::string>{"ok"}},
        {record("http://a/1.png", "same") + record("http://a/2.png", "same"),
         std::vector<std::string>{"same"}},
    };
    for (const Case& c : cases) {
        engine::ConsoleCapture console;
        auto games = parseMoreGamesList(c.reply, true);
        ASSERT_EQ(games.has_value(), c.ids.has_value()) << c.reply;
        if (!games) continue;
        std::vector<std::string> ids;
        for (const MoreGame& game : *games) ids.push_back(game.id);
        EXPECT_EQ(ids, *c.ids) << c.reply;
    }
    auto first = parseMoreGamesList(record(" http://a/1.png\r\n", "one"), true);
    EXPECT_EQ(first->front().iconUrl, "http://a/1.png");
    // Elsewhere than Android the id is the fourth field, and the query says so.
    EXPECT_EQ(parseMoreGamesList(record("u", "one", "987"), false)->front().id, "987");
    EXPECT_EQ(moreGamesQuery(true), "SHOWTYPE=2");
    EXPECT_EQ(moreGamesQuery(false), "OS=IOS&SHOWTYPE=2");
}

TEST(MoreGamesList, KeepsAtMostTheCappedNumberOfGames) {
    std::string reply;
    for (std::size_t i = 0; i < More::kMaxGames + 5; ++i)
        reply += record("http://a/i.png", "g" + std::to_string(i));
    engine::ConsoleCapture console;
    EXPECT_EQ(parseMoreGamesList(reply, true)->size(), More::kMaxGames);
    EXPECT_TRUE(console.contains("left out"));
}

TEST(IconGrid, FourToARowAndTheScrollableHeightFollowsTheRows) {
    struct Place {
        double x, y, scrollHeight;
    };
    // The place of icons 1..9 and the scrollable height once each has taken its place.
    const std::vector<Place> places = {
        {90, 65, 300},   {190, 65, 300},  {290, 65, 300},  {390, 65, 300}, {90, 185, 300},
        {190, 185, 300}, {290, 185, 300}, {390, 185, 365}, {90, 305, 365},
    };
    IconGrid grid;
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(grid.x, places[i].x) << "icon " << i + 1;
        EXPECT_EQ(grid.y, places[i].y) << "icon " << i + 1;
        grid.advance();
        EXPECT_EQ(grid.scrollHeight, places[i].scrollHeight) << "after icon " << i + 1;
    }
}

// --- The scenes ---

// A launch with the list server on a loopback port (unless a test gives other settings), the
// real menu screens, and a stand-in `menu` that counts its builds.
class MoreRig {
  public:
    explicit MoreRig(const std::string& settings) {
        for (const char* folder : {"images", "audio"}) {
            std::error_code ec;
            std::filesystem::create_directory_symlink(
                std::filesystem::path(DROVIK_RESOURCE_DIR) / folder, startup_.resources() / folder,
                ec);
        }
        startup_.registerMenu = false;
        startup_.writeSettings(settings);
        startup_.launch();
        registerMenuScreens(game());
        app().scenes().registerScene(kMenuScene, [this] {
            ++menuBuilds;
            return std::make_unique<startup::test::StandInScene>(nullptr);
        });
        app().scenes().registerScene(kMoreScene, [this] {
            auto scene = std::make_unique<More>(game());
            more = scene.get();
            return scene;
        });
        app().runFrames(2);  // the consent answer: the advert network is set up
    }

    engine::App& app() { return startup_.app(); }
    startup::GameState& game() { return startup_.game(); }
    startup::test::StartupRig& startup() { return startup_; }

    void open(const std::string& scene) {
        app().scenes().gotoScene(scene, {engine::SceneEffect::None, 0});
        app().runFrames(1);
    }
    engine::DisplayPtr find(const std::string& name) {
        return engine::findByName(*app().scenes().currentGroup(), name);
    }
    bool shown(const std::string& name) {
        auto object = find(name);
        return object && object->effectivelyVisible();
    }
    std::filesystem::path iconFile(const std::string& id) {
        return app().files().path(id + ".png", engine::Dir::Temporary);
    }
    // Frames until the scene has no request left (the list and every icon handled).
    bool settleRequests() {
        bool done = startup_.runUntil([&] { return app().http().outstanding() == 0; });
        app().runFrames(20);  // the pop-up of the last icon
        return done;
    }
    int banners() {
        const auto& calls = startup_.network().calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), "showBanner"));
    }
    void backKey() {
        app().input().key("back", engine::KeyPhase::Down);
        app().input().key("back", engine::KeyPhase::Up);
    }

    More* more = nullptr;
    int menuBuilds = 0;

  private:
    startup::test::StartupRig startup_;
};

std::string listServerSettings(int port) {
    return "[list_server]\nport = " + std::to_string(port) + "\n";
}

// A list server for the scene tests; counts what it was asked for.
struct ListServer {
    drovik::test::LoopbackServer server;
    std::string reply;
    int status = 200;
    std::atomic<int> listRequests{0}, iconRequests{0};
    std::string query;

    ListServer() {
        server.http().Get("/apps/android.asp", [this](const auto& req, auto& res) {
            ++listRequests;
            query =
                req.params.count("SHOWTYPE") ? "SHOWTYPE=" + req.get_param_value("SHOWTYPE") : "";
            res.status = status;
            res.set_content(reply, "text/html");
        });
        server.http().Get("/good.png", [this](const auto&, auto& res) {
            ++iconRequests;
            res.set_content(pngBytes(), "image/png");
        });
        server.http().Get("/missing.png", [this](const auto&, auto& res) {
            ++iconRequests;
            res.status = 404;
        });
        server.http().Get("/notpng.png", [this](const auto&, auto& res) {
            ++iconRequests;
            res.set_content("<html>not an image</html>", "image/png");
        });
        server.http().Get("/huge.png", [this](const auto&, auto& res) {
            ++iconRequests;
            res.set_content(std::string(More::kMaxIconBytes + 4096, 'x'), "image/png");
        });
        server.start();
    }
    std::string icon(const std::string& path) { return server.url(path); }
};

TEST(More, ShowsCachedIconsFirstThenDownloadedOnesAndFailedOnesLeaveNoHole) {
    ListServer list;
    MoreRig rig(listServerSettings(list.server.port()));
    // "cached" is in the temporary directory already; the list names a dead address for it.
    { std::ofstream(rig.iconFile("cached"), std::ios::binary) << pngBytes(); }
    list.reply =
        record(list.icon("/good.png"), "fresh") + record(list.icon("/missing.png"), "gone") +
        record(list.icon("/missing.png"), "cached") + record("file:///etc/passwd", "local") +
        record(list.icon("/notpng.png"), "junk") + record(list.icon("/huge.png"), "huge");
    engine::ConsoleCapture console;
    rig.open(kMoreScene);
    // A loopback answer may already have been handled in the frame of the build.
    if (rig.app().http().outstanding() > 0) {
        EXPECT_TRUE(rig.shown("loading"));
    }
    ASSERT_TRUE(rig.settleRequests());
    EXPECT_EQ(list.query, "SHOWTYPE=2");
    EXPECT_EQ(list.iconRequests.load(), 4) << "no download for the cached icon or a file: address";

    auto cached = rig.find("cached"), fresh = rig.find("fresh");
    ASSERT_TRUE(cached && fresh);
    EXPECT_EQ(std::pair(cached->x, cached->y), std::pair(90.0, 65.0));
    EXPECT_EQ(std::pair(fresh->x, fresh->y), std::pair(190.0, 65.0));
    EXPECT_DOUBLE_EQ(fresh->alpha, 1);
    EXPECT_DOUBLE_EQ(fresh->xScale, 0.5);
    for (const char* id : {"gone", "local", "junk", "huge"}) {
        EXPECT_FALSE(rig.find(id)) << id;
        EXPECT_FALSE(std::filesystem::exists(rig.iconFile(id))) << id << " is never cached";
    }
    EXPECT_TRUE(std::filesystem::exists(rig.iconFile("fresh")));
    EXPECT_FALSE(rig.shown("loading"));
    EXPECT_FALSE(rig.shown("error"));
    EXPECT_TRUE(console.contains("larger than"));

    // A tap on an icon opens the game's store page (a console line on a desktop).
    engine::Bounds b = engine::contentBounds(*fresh);
    rig.startup().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_TRUE(console.contains("market://details?id=com.zunder.fresh"));

    // The next visit finds both icons in the cache and downloads nothing for them.
    rig.open(kMenuScene);
    rig.open(kMoreScene);
    ASSERT_TRUE(rig.settleRequests());
    EXPECT_EQ(list.iconRequests.load(), 4 + 3);
    EXPECT_TRUE(rig.find("fresh") && rig.find("cached"));
}

TEST(More, WhenEveryIconFailsTheLoadingPictureStays) {
    ListServer list;
    MoreRig rig(listServerSettings(list.server.port()));
    list.reply = record(list.icon("/missing.png"), "a") + record(list.icon("/missing.png"), "b");
    rig.open(kMoreScene);
    ASSERT_TRUE(rig.settleRequests());
    EXPECT_TRUE(rig.shown("loading"));
    EXPECT_FALSE(rig.shown("error"));
}

TEST(More, AFailedListShowsTheErrorAndClosingStillLeadsToTheMenu) {
    struct Case {
        const char* what;
        std::string reply;  // empty: the server answers 500
        bool noListServer = false;
    };
    for (const Case& c : std::vector<Case>{{"no separator", "only one record"},
                                           {"server error", ""},
                                           {"no list server", "", true}}) {
        ListServer list;
        list.reply = c.reply;
        if (c.reply.empty()) list.status = 500;
        MoreRig rig(c.noListServer ? "[list_server]\nhost =\n"
                                   : listServerSettings(list.server.port()));
        rig.open(kMoreScene);
        ASSERT_TRUE(rig.settleRequests()) << c.what;
        EXPECT_TRUE(rig.shown("error")) << c.what;
        EXPECT_FALSE(rig.shown("grid")) << c.what;
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("error")).text, More::kErrorText);
        rig.startup().tap(450, 25);  // the close button, armed by now
        rig.app().runFrames(4);
        EXPECT_EQ(rig.menuBuilds, 1) << c.what;
    }
}

TEST(More, BackKeyClosesAtOnceAndTheBannerReturnsOnlyWithAdsOn) {
    for (bool showAds : {true, false}) {
        drovik::test::LoopbackServer slow;
        slow.http().Get("/apps/android.asp", [&slow](const auto&, auto& res) {
            slow.hold(std::chrono::seconds(5));
            res.set_content("", "text/html");
        });
        slow.start();
        MoreRig rig(listServerSettings(slow.port()));
        rig.game().scores().store("ShowAds", showAds);
        const int banners = rig.banners();
        rig.open(kMoreScene);
        rig.startup().tap(450, 25);  // before 500 ms: not armed yet
        rig.app().runFrames(5);
        EXPECT_FALSE(rig.more->closing());
        rig.backKey();  // the back key works from the start
        EXPECT_TRUE(rig.more->closing());
        EXPECT_FALSE(rig.shown("close"));
        EXPECT_TRUE(rig.shown("loading"));
        EXPECT_EQ(rig.app().http().outstanding(), 0u) << "the list request is cancelled";
        rig.app().runFrames(2);
        EXPECT_EQ(rig.menuBuilds, 0) << "100 ms later";
        rig.app().runFrames(2);
        EXPECT_EQ(rig.menuBuilds, 1);
        EXPECT_EQ(rig.banners() - banners, showAds ? 1 : 0) << showAds;
    }
}

TEST(Info, LinksComeFromTheSettingsAndBackLeadsToTheMenu) {
    MoreRig rig("[maker]\nweb_site = https://maker.example/\nsocial_page = javascript:alert(1)\n");
    std::vector<std::string> opened;
    rig.app().device().setOpener([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    rig.open(kInfoScene);
    engine::ConsoleCapture console;
    rig.startup().tap(380, 250);  // privacy
    rig.startup().tap(380, 130);  // social: refused
    EXPECT_EQ(opened, std::vector<std::string>{"https://maker.example/privacy/"});
    EXPECT_TRUE(console.contains("social_page is not an http or https address"));
    rig.backKey();
    rig.app().runFrames(1);
    EXPECT_EQ(rig.menuBuilds, 1);

    rig.open(kInfoScene);
    rig.startup().tap(440, 130);  // more games
    rig.app().runFrames(1);
    EXPECT_EQ(rig.app().scenes().currentName(), kMoreScene);
    rig.backKey();  // at once: during the cross-fade that brings `more` in
    rig.app().runFrames(4);
    EXPECT_EQ(rig.menuBuilds, 1) << "the close waits for the fade";
    rig.app().runFrames(12);
    EXPECT_EQ(rig.menuBuilds, 2) << "more closes to the menu, not back to info";
}

TEST(Info, UnsetPagesOpenNothing) {
    MoreRig rig("");
    engine::ConsoleCapture console;
    EXPECT_EQ(privacyPageUrl(rig.app().settings()), "");
    EXPECT_EQ(socialPageUrl(rig.app().settings()), "");
    EXPECT_TRUE(console.contains("[maker] web_site is not set"));
}

}  // namespace
}  // namespace screens
