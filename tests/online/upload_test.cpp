// The upload flow against the reference server: a race within the limits is stored on the server
// and listed, its online time stored and the bonus paid before it is counted; a race over the
// limit, a missing account, a drive that was not recorded, a missing server and a server that
// answers 500 each take their own scene and pay nothing. The longest racing line of the track
// content, the largest body the game sends, reaches the server whole.
#include "online/upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/store/store.h"
#include "online/game_server.h"
#include "online/register.h"
#include "server/reference_server.h"
#include "startup/settings_table.h"
#include "tests/screens/screen_rig.h"
#include "tests/support/loopback_server.h"
#include "tracks/paths.h"

#ifndef DROVIK_HAVE_REFERENCE_SERVER
#error "the upload tests need the reference server library"
#endif

namespace {

constexpr int kNoTime = 10000000;

std::vector<std::string> standIns() {
    return {"signup", "multi", "raceover2", "selecttrack2"};
}

server::Options quietServer(const std::filesystem::path& dbDir) {
    server::Options options;
    options.dbDir = dbDir;
    options.log = [](std::string_view) {};
    return options;
}

class UploadFlow : public ::testing::Test {
  protected:
    UploadFlow() {
        server_ = std::make_unique<server::ReferenceServer>(quietServer(data.path() / "server"));
        EXPECT_TRUE(server_->start("127.0.0.1", 0));
        rig = makeRig(server_->port());
        client = std::make_unique<online::GameServer>(rig->app().http(), rig->app().events(),
                                                      rig->app().settings(), rig->app().files());
    }
    ~UploadFlow() override {
        client.reset();
        rig.reset();
        if (server_) server_->stop();
    }

    // Points the game at another server, as a player editing settings.ini would.
    void pointAt(int port) {
        const auto ini = rig->startup().documents() / startup::kSettingsFileName;
        std::ofstream(ini) << "[game_server]\nhost = 127.0.0.1\nport = " << port << "\n";
        rig->app().settings() = engine::Settings::load(ini, startup::settingsDefaults());
    }

    static std::unique_ptr<screens::test::ScreenRig> makeRig(int port) {
        auto made = std::make_unique<screens::test::ScreenRig>(
            standIns(),
            "[game_server]\nhost = 127.0.0.1\nport = " + std::to_string(port) +
                "\n[maker]\nweb_site = https://maker.example/\n",
            [](startup::GameState& game) { online::registerOnlineScreens(game); });
        made->scores().store("ShowAds", false);
        made->scores().store("SoundOn", false);
        made->scores().save();
        return made;
    }

    // An account on the reference server, stored as sign-up stores it.
    void signUp() {
        std::optional<online::Account> account;
        client->signUp(rig->game().owner(), 0,
                       [&](std::optional<online::Account> a) { account = a; });
        ASSERT_TRUE(rig->startup().runUntil([&] { return account.has_value(); }));
        rig->scores().store("UserID", static_cast<double>(account->userId));
        rig->scores().store("UserName", account->userName);
        rig->scores().save();
    }

    // What game2 leaves after a created race of `frames` on `track`, with "data.txt" holding
    // `drive` (none: no file).
    void finishRace(int frames, int laps, std::optional<std::string> drive, int track = 3) {
        rig->scores().store("CurrentTrack", track);
        rig->scores().store("NumLapsMulti", laps);
        rig->scores().store("MultiKart", 6);
        rig->scores().store("Session", 4);
        rig->scores().save();
        rig->globals().FinalTime = frames;
        rig->globals().FastestLap = 480;
        rig->globals().FastestLapText = "16.0 sec";
        rig->globals().WriteFile = true;
        const auto file = rig->startup().documents() / "data.txt";
        if (drive)
            std::ofstream(file, std::ios::binary) << *drive;
        else
            std::filesystem::remove(file);
    }

    std::optional<online::RaceList> listed(int track, int laps) {
        std::optional<std::optional<online::RaceList>> list;
        client->racesByTrack(rig->game().owner(), track, laps, 1,
                             [&](std::optional<online::RaceList> l) { list = std::move(l); });
        EXPECT_TRUE(rig->startup().runUntil([&] { return list.has_value(); }));
        return list ? *list : std::nullopt;
    }

    bool reaches(const std::string& scene) {
        return rig->startup().runUntil([&] { return rig->current() == scene; });
    }
    double stored(const std::string& key) { return rig->scores().retrieve(key).numberOr(-1); }
    // What the box holds on disk, read as the next launch would read it.
    double onDisk(const std::string& key) {
        engine::Store store(rig->startup().documents());
        return store.box("scores").retrieve(key).numberOr(-1);
    }
    std::string text(const std::string& name) {
        auto found = std::dynamic_pointer_cast<engine::Text>(rig->find(name));
        return found ? found->text : "";
    }
    void tapControl(const std::string& name) {
        const engine::DisplayPtr control = rig->find(name);
        ASSERT_TRUE(control) << "no control \"" << name << "\" on " << rig->current();
        const auto at = control->contentTransform().apply(0, 0);
        rig->tap(at[0], at[1]);
    }

    static constexpr const char* kDrive = "-0.21,0,270,0,-0.4,0,270,1,/";

    startup::test::TempDir data;
    std::unique_ptr<server::ReferenceServer> server_;
    std::unique_ptr<screens::test::ScreenRig> rig;
    std::unique_ptr<online::GameServer> client;
};

TEST_F(UploadFlow, ARaceAtTheLimitIsListedItsTimeStoredAndTheBonusPaidBeforeItCounts) {
    signUp();
    finishRace(9000, 10, kDrive);
    rig->scores().store("OnlineTimesB3", 100);  // a faster time is still replaced
    rig->scores().store("Coins", 1000);
    rig->scores().save();

    rig->open("upload");
    // A loopback answer may already have been handled in the frame of the build.
    if (rig->app().http().outstanding() > 0) {
        EXPECT_TRUE(rig->find("uploading"));
    }
    rig->backKey();  // does nothing while the upload runs
    ASSERT_TRUE(reaches("uploadcomplete"));
    EXPECT_EQ(rig->builds("signup"), 0);

    // The online time and the lap record were saved with the upload.
    EXPECT_EQ(stored("OnlineTimesB3"), 9000);
    EXPECT_EQ(stored("FastestLap3"), 480);
    // The bonus is stored and saved at once; the balance still shows the old amount.
    EXPECT_EQ(stored("Coins"), 1500);
    EXPECT_EQ(rig->scores().unsavedCount(), 0u);
    EXPECT_EQ(text("bonus"), "Upload Coin Bonus: 500");
    EXPECT_EQ(rig->find("bonus")->alpha, 0);
    EXPECT_GT(rig->find("sms")->y, 320 + 1000);  // out of view: no SMS

    rig->runMs(online::UploadComplete::kBonusDelayMs + online::UploadComplete::kBonusFadeMs +
               1000);  // fade in, then 20 frames of 25 coins
    EXPECT_EQ(rig->find("bonus")->alpha, 1);
    EXPECT_EQ(text("bonus"), "Upload Coin Bonus: 500");
    EXPECT_EQ(stored("Coins"), 1500);  // counted on screen, not paid twice

    auto races = listed(3, 10);
    ASSERT_TRUE(races);
    ASSERT_EQ(races->records.size(), 1u);
    EXPECT_EQ(races->records[0].timeFrames, 9000);
    EXPECT_EQ(races->records[0].kart, 6);
    EXPECT_EQ(races->records[0].side, 1);
    EXPECT_EQ(races->records[0].userName, rig->scores().retrieve("UserName").textOr("?"));

    // The challenge e-mail, as often as the player likes; then the back key leaves for multi.
    std::vector<std::string> opened;
    rig->app().device().setOpener([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    tapControl("email");
    tapControl("email");
    ASSERT_EQ(opened.size(), 2u);
    const std::string& mail = opened[0];
    EXPECT_EQ(
        mail.rfind("mailto:?subject=Hey%2C%20I%20Challenge%20you%20on%20Drovik%20Racing%21", 0), 0u)
        << mail;
    const std::string name = rig->scores().retrieve("UserName").textOr("");
    EXPECT_NE(mail.find("Username%20%28" + name + "%29%20when"), std::string::npos) << mail;
    EXPECT_NE(mail.find("online%20mode.%20%0D%0ADon%27t"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Android%20https%3A%2F%2Fmaker.example%2Fvavidorizere%2F"),
              std::string::npos)
        << mail;

    rig->settle();
    rig->backKey();
    ASSERT_TRUE(reaches("multi"));

    // Every completed upload pays again.
    rig->open("upload");
    ASSERT_TRUE(reaches("uploadcomplete"));
    EXPECT_EQ(stored("Coins"), 2000);
    EXPECT_EQ(listed(3, 10)->records.size(), 2u);
}

TEST_F(UploadFlow, EachRaceThatCannotGoTakesItsOwnSceneAfterHalfASecondAndPaysNothing) {
    struct Case {
        const char* name;
        int frames;
        bool account, recorded, fileThere, serverUp;
        const char* scene;
    };
    const Case cases[] = {
        {"over the limit", 9001, true, true, true, true, "300rule"},
        {"over the limit without account", 9001, false, true, true, true, "300rule"},
        {"no account", 5000, false, true, true, true, "signup"},
        {"drive not recorded whole", 5000, true, false, true, true, "uploaderror"},
        {"data.txt unreadable", 5000, true, true, false, true, "uploaderror"},
        {"server not reachable", 5000, true, true, true, false, "uploaderror"},
    };
    signUp();
    const engine::Value userId = rig->scores().retrieve("UserID");
    const int port = server_->port();
    int track = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++track;  // a track of its own, so that its list shows only what this case sent
        rig->scores().store("UserID", c.account ? userId : engine::Value(0));
        finishRace(c.frames, 5, c.fileThere ? std::optional<std::string>(kDrive) : std::nullopt,
                   track);
        rig->globals().WriteFile = c.recorded;
        rig->scores().store("Coins", 1000);
        rig->scores().save();
        if (!c.serverUp) server_->stop();

        engine::ConsoleCapture console;
        rig->open("upload");
        EXPECT_EQ(rig->find("uploading") != nullptr, c.frames <= online::kMaxUploadFrames);
        rig->backKey();
        rig->runMs(400);
        EXPECT_EQ(rig->current(), "upload") << "not before 500 ms";
        ASSERT_TRUE(reaches(c.scene));
        if (!c.serverUp) {
            EXPECT_TRUE(console.contains("Connection False"));
        }

        EXPECT_EQ(stored("OnlineTimesA" + std::to_string(track)), kNoTime);
        EXPECT_EQ(stored("Coins"), 1000);
        // The lap record is kept, and saved, in every case.
        EXPECT_EQ(onDisk("FastestLap" + std::to_string(track)), 480);
        if (!c.serverUp) {
            server_ =
                std::make_unique<server::ReferenceServer>(quietServer(data.path() / "server"));
            ASSERT_TRUE(server_->start("127.0.0.1", port));
        }
        auto races = listed(track, 5);
        ASSERT_TRUE(races);
        EXPECT_TRUE(races->records.empty()) << "nothing reached the server";

        if (std::string(c.scene) != "signup") {
            rig->settle();
            rig->backKey();
            EXPECT_TRUE(reaches("multi"));
        }
    }
}

TEST_F(UploadFlow, AHostThatDropsTheConnectionTestKeepsFramesComingUntilTheErrorScene) {
    signUp();
    finishRace(4000, 5, kDrive);
    drovik::test::DroppingLoopbackPort dropping;
    pointAt(dropping.port());

    engine::ConsoleCapture console;
    rig->open("upload");
    EXPECT_TRUE(console.contains("Test Connection"));
    // The test waits off the frame loop: frames are drawn, the back key is taken (and does
    // nothing here), the indicator turns.
    const engine::FrameNumber built = rig->app().clock().frame();
    rig->runFrames(10);
    rig->backKey();
    rig->runFrames(10);
    EXPECT_FALSE(console.contains("Connection False")) << "the attempt is still held";
    EXPECT_EQ(rig->app().clock().frame(), built + 20);
    EXPECT_EQ(rig->current(), "upload");
    EXPECT_TRUE(rig->app().ui().activityIndicatorShown());

    ASSERT_TRUE(rig->startup().runUntil([&] { return rig->current() == "uploaderror"; },
                                        std::chrono::seconds(30)));
    EXPECT_TRUE(console.contains("Connection False"));
    EXPECT_FALSE(rig->app().ui().activityIndicatorShown());
    EXPECT_EQ(stored("OnlineTimesA3"), kNoTime);
    EXPECT_EQ(onDisk("FastestLap3"), 480);
}

TEST_F(UploadFlow, AServerAnswering500TakesTheErrorSceneAndTryAgainSendsTheSameRace) {
    drovik::test::LoopbackServer failing;
    std::vector<std::string> bodies;
    std::mutex mutex;
    failing.postWholeBody(
        "/drovik/create.php",
        [&](const httplib::Request&, const std::string& body, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(body);
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
        });
    failing.start();
    pointAt(failing.port());
    rig->scores().store("UserID", 77);
    rig->scores().store("Coins", 1000);
    finishRace(4000, 10, kDrive);
    // After a race against a downloaded drive that started on side 1.
    rig->scores().store("Session", 3);
    rig->globals().SideID = 1;

    rig->open("upload");
    ASSERT_TRUE(reaches("uploaderror"));
    EXPECT_EQ(stored("Coins"), 1000);
    EXPECT_EQ(stored("OnlineTimesB3"), kNoTime);
    EXPECT_EQ(onDisk("FastestLap3"), 480);
    EXPECT_FALSE(rig->app().device().activityIndicator());
    EXPECT_TRUE(rig->app().device().idleTimer());

    rig->settle();
    tapControl("try");
    ASSERT_TRUE(reaches("upload"));
    ASSERT_TRUE(reaches("uploaderror"));
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], bodies[1]);
    EXPECT_NE(
        bodies[0].find("&game=Race&userid=77&track=3&numlaps=10&kart=6&timer=4000&startside=2"),
        std::string::npos)
        << bodies[0].substr(bodies[0].size() - 80);
    EXPECT_EQ(stored("Coins"), 1000);
}

TEST_F(UploadFlow, TheLongestRacingLineOfTheTrackContentReachesTheServerWhole) {
    const auto dir = std::filesystem::path(DROVIK_RESOURCE_DIR) / "tracks";
    std::string longest;
    for (int track = 1; track <= 10; ++track)
        for (auto kind : {tracks::PathsKind::Paths, tracks::PathsKind::PathsX}) {
            const tracks::PathsModule module = tracks::loadPathsModule(dir, track, kind);
            ASSERT_TRUE(module.valid()) << module.fault;
            for (const std::string& line : module.texts)
                if (line.size() > longest.size()) longest = line;
        }
    if (!longest.ends_with("/")) longest += "/";  // closed as game2 closes a drive
    ASSERT_GT(longest.size(), 40000u);

    signUp();
    finishRace(8000, 10, longest);
    rig->open("upload");
    ASSERT_TRUE(reaches("uploadcomplete"));

    auto races = listed(3, 10);
    ASSERT_TRUE(races);
    ASSERT_EQ(races->records.size(), 1u);
    httplib::Client http("127.0.0.1", server_->port());
    auto got = http.Get("/drovik/download.php?RaceID=" + races->records[0].raceId);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body.size(), longest.size());
    EXPECT_TRUE(got->body == longest);
}

}  // namespace
