// Online play against the reference server, through the game's own screens: sign up, change the
// name (one taken, one accepted), list the races of a track and of a user page by page, download
// one and race it in `game2` to the finish against the drive replayed from its start side; and
// the same screens with the server gone, which show their alerts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/store/files.h"
#include "online/game_server.h"
#include "online/register.h"
#include "server/reference_server.h"
#include "tests/e2e/race_driver.h"
#include "tracks/paths.h"

namespace {

using engine::Value;

class Online : public ::testing::Test {
  protected:
    Online() {
        server::Options options;
        options.dbDir = data.path() / "server";
        server_ = std::make_unique<server::ReferenceServer>(options);
        EXPECT_TRUE(server_->start("127.0.0.1", 0));
        rig = std::make_unique<screens::test::ScreenRig>(
            std::vector<std::string>{},
            "[game_server]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) + "\n",
            [](startup::GameState& game) { online::registerOnlineScreens(game); });
        driver.watch(*rig);
        rig->scores().store("ShowAds", false);
        rig->scores().store("SoundOn", false);
        rig->scores().save();
        client = std::make_unique<online::GameServer>(rig->app().http(), rig->app().events(),
                                                      rig->app().settings(), rig->app().files());
    }
    ~Online() override {
        client.reset();
        rig.reset();
        if (server_) server_->stop();
    }

    void tapControl(const std::string& name) {
        const engine::DisplayPtr control = rig->find(name);
        ASSERT_TRUE(control) << "no control \"" << name << "\" on " << rig->current();
        const auto at = control->contentTransform().apply(0, 0);
        rig->tap(at[0], at[1]);
    }
    void type(const std::string& field, const std::string& text) {
        tapControl(field);
        engine::TextField* focus = rig->app().ui().keyboardFocus();
        ASSERT_NE(focus, nullptr) << field;
        focus->setText("");
        rig->app().ui().onTextInput(text);
    }
    std::string alertTitle() {
        auto* t = dynamic_cast<engine::Text*>(
            engine::findByName(rig->app().ui().overlay(), "alertTitle").get());
        return rig->app().ui().topAlert() != 0 && t ? t->text : "";
    }
    void closeAlert() { rig->app().ui().cancelAlert(rig->app().ui().topAlert()); }
    bool until(const std::string& scene) { return driver.until(*rig, scene, 30 * 60 * 4); }
    // Steps frames until `done`, for answers of the server thread.
    bool answered(const std::function<bool()>& done) { return rig->startup().runUntil(done); }

    // A rival with races of their own: `count` ten-lap racing lines of track 1 uploaded as
    // five-lap races from start side 1.
    std::string rivalWithRaces(int count) {
        std::optional<online::Account> account;
        client->signUp(rig->game().owner(), 0,
                       [&](std::optional<online::Account> a) { account = a; });
        EXPECT_TRUE(answered([&] { return account.has_value(); }));
        std::optional<online::NameChange> renamed;
        client->changeName(rig->game().owner(), account->userId, "Rival",
                           [&](online::NameChange n) { renamed = n; });
        EXPECT_TRUE(answered([&] { return renamed.has_value(); }));
        const tracks::PathsModule lines = tracks::loadPathsModule(
            std::filesystem::path(DROVIK_RESOURCE_DIR) / "tracks", 1, tracks::PathsKind::Paths);
        for (int k = 0; k < count; ++k) {
            std::ofstream(rig->startup().documents() / "data.txt")
                << lines.text(1 + k % 8, 1) << (lines.text(1 + k % 8, 1).ends_with("/") ? "" : "/");
            online::RaceUploadFields fields;
            fields.userId = account->userId;
            fields.track = 1;
            fields.laps = 5;
            fields.kart = 3 + k;
            fields.timerFrames = 2000 + 10 * k;
            fields.startSide = 1;
            std::optional<std::optional<std::string>> sent;
            client->uploadBinary(rig->game().owner(), "data.txt", online::kCreatePage, fields,
                                 [&](std::optional<std::string> answer) { sent = answer; });
            EXPECT_TRUE(answered([&] { return sent.has_value(); }));
            EXPECT_TRUE(sent && *sent) << "upload " << k;
        }
        return "Rival";
    }

    startup::test::TempDir data;
    std::unique_ptr<server::ReferenceServer> server_;
    std::unique_ptr<screens::test::ScreenRig> rig;
    e2e::Driver driver;
    std::unique_ptr<online::GameServer> client;
};

TEST_F(Online, SignUpRenameListDownloadAndRaceADownloadedDrive) {
    rivalWithRaces(6);

    // Sign up from the menu's Online button; the name change refuses a taken name.
    rig->open("menu");
    rig->settle();
    rig->settle();
    tapControl("online");
    ASSERT_TRUE(until("signup"));
    ASSERT_TRUE(answered([&] { return rig->find("nameField") != nullptr; }));
    EXPECT_GT(rig->scores().retrieve("UserID").number().value_or(0), 0);
    type("nameField", "Rival");
    tapControl("update");
    ASSERT_TRUE(answered([&] { return !alertTitle().empty(); }));
    EXPECT_EQ(alertTitle(), "Username Taken");
    closeAlert();
    type("nameField", "Racer");
    tapControl("update");
    ASSERT_TRUE(answered([&] { return rig->scores().retrieve("UserName") == Value("Racer"); }));
    ASSERT_TRUE(answered([&] { return rig->current() == "multi" || !alertTitle().empty(); }));
    if (!alertTitle().empty()) closeAlert();
    ASSERT_TRUE(until("multi"));

    // The races of track 1 by five laps, page by page.
    rig->scores().store("CurrentTrack", 1);
    rig->scores().store("NumLapsMulti", 5);
    tapControl("download");
    ASSERT_TRUE(until("downloadrace"));
    ASSERT_TRUE(
        answered([&] { return rig->find("row5Name") && rig->find("row5Name")->isVisible; }));
    tapControl("next");
    ASSERT_TRUE(answered([&] {
        auto row2 = rig->find("row2Name");
        return row2 && !row2->isVisible;
    })) << "page 2 holds one race";
    tapControl("first");
    ASSERT_TRUE(answered([&] { return rig->find("row5Name")->isVisible; }));

    // A row: the download, then the race against that drive from its start side.
    tapControl("row1NameBox");
    EXPECT_EQ(rig->globals().SideID, 1);
    EXPECT_FALSE(rig->globals().DownloadRace.empty());
    ASSERT_TRUE(until("download"));
    // The download is an answer of the server thread: wait for it in time, not in frames.
    ASSERT_TRUE(answered([&] { return rig->current() == "game2"; }));
    EXPECT_GT(rig->globals().OpGame.size(), 4000u);
    ASSERT_TRUE(until("raceover2")) << "the result scene is asked for after the finish";
    EXPECT_TRUE(rig->globals().FinalPosition == 1 || rig->globals().FinalPosition == 2);
}

TEST_F(Online, ACreatedRaceIsUploadedPaysItsBonusAndIsListed) {
    std::optional<online::Account> account;
    client->signUp(rig->game().owner(), 0, [&](std::optional<online::Account> a) { account = a; });
    ASSERT_TRUE(answered([&] { return account.has_value(); }));
    ASSERT_TRUE(account);
    rig->scores().store("UserID", static_cast<double>(account->userId));
    rig->scores().store("UserName", account->userName);
    rig->scores().store("Coins", 1000);
    rig->scores().store("CurrentTrack", 1);
    rig->scores().store("NumLapsMulti", 5);
    rig->scores().store("MultiKart", 4);
    rig->scores().save();

    // The hub's create row, the online track choice, the loader, the race alone.
    rig->open("multi");
    rig->settle();
    tapControl("create");
    ASSERT_TRUE(until("selecttrack2"));
    EXPECT_EQ(rig->scores().retrieve("Session"), Value(4));
    tapControl("start");
    ASSERT_TRUE(until("loadrace2"));
    EXPECT_TRUE(rig->globals().WriteFile);
    ASSERT_TRUE(until("game2"));
    // The finish leads straight to the upload, which pays its bonus and stores the online time.
    ASSERT_TRUE(until("upload"));
    ASSERT_TRUE(answered([&] { return rig->current() == "uploadcomplete"; }));
    EXPECT_TRUE(rig->globals().WriteFile);
    const int raceTime = rig->globals().FinalTime;
    EXPECT_LE(raceTime, 9000);
    EXPECT_EQ(rig->startup().scoresOnDisk()["Coins"], Value(1500)) << "stored before the count";
    EXPECT_EQ(rig->scores().retrieve("OnlineTimesA1"), Value(raceTime));

    // The server lists it under track 1, five laps, with the player's kart and name.
    std::optional<std::optional<online::RaceList>> list;
    client->racesByTrack(rig->game().owner(), 1, 5, 1,
                         [&](std::optional<online::RaceList> l) { list = l; });
    ASSERT_TRUE(answered([&] { return list.has_value(); }));
    ASSERT_TRUE(*list);
    ASSERT_EQ((*list)->records.size(), 1u);
    EXPECT_EQ((*list)->records[0].kart, 4);
    EXPECT_EQ((*list)->records[0].userName, account->userName);
}

TEST_F(Online, TheListOfAUserPagesByFive) {
    rivalWithRaces(6);
    rig->scores().store("UserID", 5);
    rig->scores().store("UserName", "Me");
    rig->open("multi");
    rig->settle();
    tapControl("search");
    ASSERT_TRUE(until("searchrace"));
    type("nameField", "Rival");
    tapControl("search");
    ASSERT_TRUE(
        answered([&] { return rig->find("row5Name") && rig->find("row5Name")->isVisible; }));
    tapControl("next");
    ASSERT_TRUE(answered([&] {
        auto row2 = rig->find("row2Name");
        return row2 && !row2->isVisible;
    }));
}

TEST_F(Online, WithTheServerGoneTheScreensShowTheirAlerts) {
    server_->stop();
    server_.reset();
    rig->open("signup");
    ASSERT_TRUE(answered([&] { return !alertTitle().empty(); }));
    EXPECT_EQ(alertTitle(), "Network Error");
    closeAlert();

    rig->scores().store("UserID", 5);
    rig->open("downloadrace");
    ASSERT_TRUE(answered([&] { return !alertTitle().empty(); }));
    EXPECT_EQ(alertTitle(), "Network Error");
    closeAlert();

    rig->globals().DownloadRace = "1";
    rig->open("download");
    ASSERT_TRUE(answered([&] { return !alertTitle().empty(); }));
    EXPECT_EQ(alertTitle(), "Network Error");
    ASSERT_TRUE(until("multi"));
}

}  // namespace
