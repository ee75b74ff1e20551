// The online screens against a loopback game server: the account screens, the hub, the race
// lists and the race download, tapped as a player would.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/display/letterbox.h"
#include "online/race_lists.h"
#include "online/register.h"
#include "startup/settings_table.h"
#include "tests/screens/screen_rig.h"
#include "tests/support/loopback_server.h"

namespace {

using namespace std::chrono_literals;

// The members default to a plain 200 with nothing in it. respond() falls back to a 404 for a page
// the test has set no answer for.
struct Reply {
    int status = 200;
    std::string body;
};

// The game server's pages, each answering what the test sets; every body it was sent is kept.
// A page can be told to hold its next request (or its next one whose body holds a given text,
// when two may arrive in either order) until release().
class FakeGameServer {
  public:
    // Pages are registered before start(), so a request can't reach the server ahead of its
    // handlers. The download is a GET, so its RaceID parameter is passed where the other pages
    // pass their body; holdNext(), bodies() and the answer functions then work alike for all five
    // pages.
    FakeGameServer() {
        // The handlers capture page by value, because they run long after the loop variable is
        // gone.
        for (std::string page : {"signup.php", "updatename.php", "getraces.php", "searchraces.php"})
            server_.postWholeBody(
                "/drovik/" + page,
                [this, page](const httplib::Request&, const std::string& body,
                             httplib::Response& res) { respond(page, body, res); });
        server_.http().Get("/drovik/download.php",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               respond("download.php", req.get_param_value("RaceID"), res);
                           });
        server_.start();
    }
    // The release comes first: a handler still waiting in respond() would otherwise sit out its 10
    // second limit while the server is being stopped.
    ~FakeGameServer() {
        release();
        server_.stop();
    }

    int port() const { return server_.port(); }
    // Replaces whatever the page answered before. The fixed reply is wrapped in a function that
    // ignores the body, so respond() has one kind of answer to call.
    void answer(const std::string& page, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[page] = [reply](const std::string&) { return reply; };
    }
    // The answer depends on the request's body (a download: its race id).
    void answer(const std::string& page, std::function<Reply(const std::string&)> reply) {
        // The function is later run by respond() with mutex_ held, so it must not call back into
        // this object: the mutex is not recursive and the handler would lock itself out.
        std::lock_guard lock(mutex_);
        replies_[page] = std::move(reply);
    }
    // Call it before the request is sent. A page has one hold at a time, and a second call
    // replaces the text to look for. released_ is shared by the pages, so one release() lets go of
    // every held request.
    void holdNext(const std::string& page, const std::string& bodyHolding = "") {
        std::lock_guard lock(mutex_);
        held_[page] = bodyHolding;
        holding_[page] = true;
        released_ = false;
    }
    void release() {
        {
            // The flag changes under the lock so that a handler can't check it, find it false and
            // then miss the wake-up. The notify follows outside the block, so a woken handler need
            // not wait for this thread to unlock.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    // Returns a copy taken under the lock, since handlers append while the test reads. Bodies
    // stand in the order of their arrival.
    std::vector<std::string> bodies(const std::string& page) {
        std::lock_guard lock(mutex_);
        return bodies_[page];
    }
    std::string lastBody(const std::string& page) {
        // bodies() takes the lock itself; taking it here as well would deadlock.
        auto all = bodies(page);
        return all.empty() ? "" : all.back();
    }

  private:
    // Runs on a server thread. The order matters: record the body, wait if held, and look up the
    // answer last.
    void respond(const std::string& page, const std::string& body, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // Recorded before the hold, so a test can poll the number of bodies to learn that the held
        // request has arrived.
        bodies_[page].push_back(body);
        if (holding_[page] && body.find(held_[page]) != std::string::npos) {
            // Cleared before the wait, so just one request is held and the next to the same page
            // is answered at once. The wait gives up the mutex while it sleeps, which lets that
            // next request in.
            holding_[page] = false;
            // The limit keeps a test that fails before its release() from hanging; after 10
            // seconds the request is answered as usual.
            wake_.wait_for(lock, 10s, [this] { return released_; });
        }
        // Looked up after the wait, so a held request gets the answer that is set when it is let
        // go, not the one set when it arrived.
        Reply reply = replies_.count(page) ? replies_[page](body) : Reply{404, ""};
        res.status = reply.status;
        res.set_content(reply.body, "text/plain");
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = true;
    std::map<std::string, bool> holding_;
    std::map<std::string, std::string> held_;  // what the held request's body holds
    std::map<std::string, std::function<Reply(const std::string&)>> replies_;
    std::map<std::string, std::vector<std::string>> bodies_;
    // Declared last and so destroyed first: its handlers use the mutex and the maps above.
    drovik::test::LoopbackServer server_;
};

// A record of a race list: id, track, time, laps, kart, field 6, side, user, total.
std::string record(const std::string& id, int track, int frames, int laps, int kart, int side,
                   const std::string& user, int total) {
    // record("r1", 4, 2000, 5, 3, 2, "Ann", 13) gives "r1,4,2000,5,3,x,2,Ann,13". Tests join
    // several records with "/". The total counts the races of the whole list, not of the page, and
    // sets how many pages there are.
    return id + "," + std::to_string(track) + "," + std::to_string(frames) + "," +
           std::to_string(laps) + "," + std::to_string(kart) + ",x," + std::to_string(side) + "," +
           user + "," + std::to_string(total);
}

// Each test gets its own server and its own app, with the app's settings pointing at that server.
// Tests act through taps and keys, then check the view, the globals, the scores and the bodies the
// server received.
class OnlineScreens : public ::testing::Test {
  protected:
    OnlineScreens() : rig({"menu", "selectcar", "selecttrack2", "game2", "upload", "raceover2"}) {
        const auto ini = rig.startup().documents() / startup::kSettingsFileName;
        // The port is known once the server member has started, so the settings file is written
        // here and loaded in place of the rig's settings. The stream is a temporary: it closes at
        // the end of this statement, before load() reads the file.
        std::ofstream(ini) << "[game_server]\nhost = 127.0.0.1\nport = " << server.port() << "\n";
        rig.app().settings() = engine::Settings::load(ini, startup::settingsDefaults());
        online::registerOnlineScreens(rig.game());
        // A list without races, so a test that merely passes through the race list gets no error
        // alert. Tests that need rows set their own answer.
        server.answer("getraces.php", Reply{200, "NAN"});
    }

    engine::App& app() { return rig.app(); }
    engine::NativeUi& ui() { return app().ui(); }
    // Also false for an object that doesn't exist. Where a test must tell "not built" from
    // "hidden", it compares rig.find() with nullptr instead.
    bool shown(const std::string& name) {
        auto object = rig.find(name);
        return object && object->effectivelyVisible();
    }
    double alpha(const std::string& name) {
        auto object = rig.find(name);
        // A missing object gives -1, which matches neither the 0.5 nor the 1 that the tests expect
        // of a button.
        return object ? object->alpha : -1;
    }
    std::string text(const std::string& name) {
        auto object = std::dynamic_pointer_cast<engine::Text>(rig.find(name));
        return object ? object->text : "<none>";
    }
    // Taps the middle of the object's bounds without asking whether it is visible, so a test can
    // also tap where a hidden row lies. A failed ASSERT here leaves just this helper; the calling
    // test goes on.
    void tapOn(const engine::DisplayPtr& object) {
        ASSERT_NE(object, nullptr);
        engine::Bounds b = engine::contentBounds(*object);
        rig.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        rig.runFrames(1);
    }
    void tapOn(const std::string& name) { tapOn(rig.find(name)); }
    // Alerts live in the UI's overlay and not in the scene's view, so they are looked up there. An
    // empty result means that no such alert text is up.
    std::string alertText(const std::string& name) {
        auto object =
            std::dynamic_pointer_cast<engine::Text>(engine::findByName(ui().overlay(), name));
        return object ? object->text : "";
    }
    void tapAlertButton() {
        tapOn(engine::findByName(ui().overlay(), "alertButton1"));
        rig.runFrames(1);  // the answer goes through the event queue
    }
    // Steps frames until no request is out and the screen has handled its answer.
    void answered() {
        // Passes at once when nothing is out, so it may follow a tap that sends no request. Don't
        // call it while a request is held: that one counts as outstanding until release().
        ASSERT_TRUE(rig.startup().runUntil([&] { return app().http().outstanding() == 0; }));
        rig.runFrames(2);
    }
    // Puts `typed` into the name field as the player would type it.
    void type(const std::string& typed) {
        tapOn("nameField");
        // The focus comes from the tap above and is null without it, and the next line
        // dereferences it. setText() puts the given text in place of the whole field, it doesn't
        // append.
        ASSERT_NE(ui().keyboardFocus(), nullptr);
        ui().keyboardFocus()->setText(typed);
    }
    std::string fieldText() {
        // Reading needs the focus too, so this leaves the name field focused, as type() does.
        tapOn("nameField");
        return ui().keyboardFocus() ? ui().keyboardFocus()->text() : "<no field>";
    }
    // Reads the saved scores file, so it proves that a value was written out;
    // rig.scores().retrieve() shows just the store in memory. A missing key gives an empty Value.
    engine::Value onDisk(const std::string& key) {
        auto rows = rig.startup().scoresOnDisk();
        return rows.count(key) ? rows[key] : engine::Value{};
    }

    // Must stay above rig: the constructor needs the running server's port, and in the reverse
    // order of destruction the app goes away before the server it talks to.
    FakeGameServer server;
    screens::test::ScreenRig rig;
};

// Every online screen as it first shows: no two texts overlap, none leaves the screen (the rig
// checks each settled screen).
TEST_F(OnlineScreens, EveryScreenIsCleanAsItFirstShows) {
    server.answer("signup.php", Reply{200, "57,Bob"});
    for (const char* scene : {"signup", "update", "multi", "downloadrace", "searchrace",
                              "uploadcomplete", "uploaderror", "300rule", "downloadhd"}) {
        SCOPED_TRACE(scene);
        rig.open(scene);
        EXPECT_EQ(rig.current(), scene);
        // The answer is awaited before the screen settles, so the rig's check covers the texts
        // that appear with the answer too.
        answered();
        rig.settle();
    }
}

// --- Account ---

TEST_F(OnlineScreens, SignUpStoresTheAccountAndOffersItsName) {
    server.answer("signup.php", Reply{200, "57,Bob"});
    rig.open("signup");
    // Checked before the answer: until the account is known, the update button isn't shown and the
    // name field isn't even built.
    EXPECT_FALSE(shown("update"));
    EXPECT_EQ(rig.find("nameField"), nullptr);
    EXPECT_TRUE(ui().activityIndicatorShown());
    answered();

    // An id of 0 stands for a player without an account. The answer "57,Bob" is split at the comma
    // into the id and the name.
    EXPECT_EQ(server.lastBody("signup.php"), "userid=0&game=User");
    EXPECT_EQ(onDisk("UserID"), engine::Value(57));
    EXPECT_EQ(onDisk("UserName"), engine::Value("Bob"));
    EXPECT_TRUE(shown("update"));
    EXPECT_FALSE(ui().activityIndicatorShown());
    EXPECT_EQ(fieldText(), "Bob");
}

TEST_F(OnlineScreens, NameChangeOnSignUpStoresOnlyAnAcceptedName) {
    struct Case {
        const char* typed;
        Reply reply;
        const char* sentName;
        const char* storedName;
        const char* alertTitle;  // empty: none, `multi` opens
        const char* alertMessage;
    };
    // Quotes, commas and slashes are dropped from the typed name, so Al'i,c/e" becomes Alice.
    // Other signs are form-encoded for the request (& as %26, a space as +) but stored as typed.
    // An empty name is sent empty and stored as Player157 for account 57. In the last row the body
    // "0" would mean accepted, but status 500 decides first.
    const Case cases[] = {
        {"Al'i,c/e\"", {200, "0"}, "Alice", "Alice", "", ""},
        {"A&b=c+d %", {200, "0"}, "A%26b%3Dc%2Bd+%25", "A&b=c+d %", "", ""},
        {"", {200, "0"}, "", "Player157", "", ""},
        {"Ann",
         {200, "1"},
         "Ann",
         "Bob",
         "Username Taken",
         "The Username has already been used, please select a different Username."},
        {"Ann",
         {500, "0"},
         "Ann",
         "Bob",
         "Network Error",
         "Error trying to update username. Please check your connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The round before stored account 57; going back to 0 makes this one sign up afresh.
        rig.scores().store("UserID", 0);
        server.answer("signup.php", Reply{200, "57,Bob"});
        server.answer("updatename.php", c.reply);
        rig.open("signup");
        answered();
        type(c.typed);
        tapOn("update");
        answered();

        EXPECT_EQ(server.lastBody("updatename.php"),
                  std::string("userid=57&game=User&username=") + c.sentName);
        EXPECT_EQ(onDisk("UserName"), engine::Value(c.storedName));
        EXPECT_FALSE(ui().activityIndicatorShown());
        // An accepted name opens the hub without an alert. After a refusal OK leads to the menu,
        // whereas the update screen keeps the player where they are.
        if (std::string(c.alertTitle).empty()) {
            EXPECT_EQ(ui().alertCount(), 0);
            rig.settle();
            EXPECT_EQ(rig.current(), "multi");
        } else {
            EXPECT_EQ(alertText("alertTitle"), c.alertTitle);
            EXPECT_EQ(alertText("alertMessage"), c.alertMessage);
            tapAlertButton();
            rig.settle();
            EXPECT_EQ(rig.current(), "menu");
        }
        // The text field is a native control on top of the scene, so both its focus and its object
        // must be gone once the screen is left.
        EXPECT_EQ(ui().keyboardFocus(), nullptr);
        EXPECT_EQ(engine::findByName(*app().scenes().view(), "textField"), nullptr);
    }
}

TEST_F(OnlineScreens, FailedSignUpLeavesNoAccountAndOkLeadsToTheMenu) {
    // Status 200 is not enough: a body that isn't an id and a name counts as a failed connection
    // and gets the same alert.
    server.answer("signup.php", Reply{200, "not an account"});
    rig.open("signup");
    answered();
    EXPECT_EQ(alertText("alertTitle"), "Network Error");
    EXPECT_EQ(alertText("alertMessage"),
              "Error trying to connect. Please check your connection and try again.");
    EXPECT_EQ(rig.scores().retrieve("UserID"), engine::Value(0));
    EXPECT_EQ(rig.find("nameField"), nullptr);
    EXPECT_FALSE(ui().activityIndicatorShown());
    tapAlertButton();
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
}

TEST_F(OnlineScreens, ASignUpAnswerAfterLeavingIsStoredAndShowsNothing) {
    server.answer("signup.php", Reply{200, "57,Bob"});
    // Set before the screen opens, since opening it sends the request.
    server.holdNext("signup.php");
    rig.open("signup");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
    EXPECT_FALSE(ui().activityIndicatorShown());

    // The answer now arrives with the menu showing. The account is still stored, but no alert,
    // text field or change of scene may follow.
    server.release();
    answered();
    EXPECT_EQ(onDisk("UserID"), engine::Value(57));
    EXPECT_EQ(onDisk("UserName"), engine::Value("Bob"));
    EXPECT_EQ(ui().alertCount(), 0);
    EXPECT_EQ(engine::findByName(*app().scenes().view(), "textField"), nullptr);
    EXPECT_EQ(rig.current(), "menu");
}

// The activity indicator only says that the screen waits: its back button, name field and
// update button still take the player's taps and typing.
TEST_F(OnlineScreens, TheAccountScreensKeepTheirControlsWhileARequestIsOut) {
    server.answer("signup.php", Reply{200, "57,Bob"});
    server.holdNext("signup.php");
    rig.open("signup");
    // Waits until the server has the request, so the checks below surely run while it is held.
    ASSERT_TRUE(rig.startup().runUntil([&] { return server.bodies("signup.php").size() == 1; }));
    EXPECT_TRUE(ui().activityIndicatorShown());
    rig.tap(30, 70);  // the back button, before the answer
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
    server.release();
    answered();
    EXPECT_EQ(onDisk("UserID"), engine::Value(57));

    server.answer("updatename.php", Reply{200, "taken"});
    // Holds just the request with "Ann"; the one with "Eve" is answered straight away. It also
    // sets released_ back to false after the release() above.
    server.holdNext("updatename.php");
    rig.open("update");
    type("Ann");
    tapOn("update");
    ASSERT_TRUE(
        rig.startup().runUntil([&] { return server.bodies("updatename.php").size() == 1; }));
    EXPECT_TRUE(ui().activityIndicatorShown());
    type("Eve");
    tapOn("update");  // every tap sends another request
    ASSERT_TRUE(
        rig.startup().runUntil([&] { return server.bodies("updatename.php").size() == 2; }));
    // The order is certain, because "Eve" was sent after the server had recorded "Ann".
    EXPECT_NE(server.bodies("updatename.php")[0].find("Ann"), std::string::npos);
    EXPECT_NE(server.bodies("updatename.php")[1].find("Eve"), std::string::npos);
    server.release();
    answered();
}

TEST_F(OnlineScreens, UpdateKeepsThePlayerOnTheScreenAfterARefusal) {
    rig.scores().store("UserID", 57);
    rig.scores().store("UserName", "Bob");
    // Any refusal will do: "0" is the accepting answer, and "taken" leads to the same alert as the
    // "1" in the sign-up cases.
    server.answer("updatename.php", Reply{200, "taken"});
    rig.open("update");
    EXPECT_TRUE(shown("update"));
    EXPECT_EQ(fieldText(), "Bob");
    type("Ann");
    tapOn("update");
    answered();
    EXPECT_EQ(alertText("alertTitle"), "Username Taken");
    tapAlertButton();
    rig.settle();
    EXPECT_EQ(rig.current(), "update");
    // The refused name stays in the field to be edited, while the stored name is still the old
    // one.
    EXPECT_EQ(fieldText(), "Ann");
    EXPECT_EQ(rig.scores().retrieve("UserName"), engine::Value("Bob"));

    // A late "0" still names the account.
    server.answer("updatename.php", Reply{200, "0"});
    server.holdNext("updatename.php");
    // Sends the "Ann" still in the field. The player then leaves, so the accepting answer comes in
    // over the hub: it must store the name and leave the scene alone.
    tapOn("update");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "multi");
    server.release();
    answered();
    EXPECT_EQ(onDisk("UserName"), engine::Value("Ann"));
    EXPECT_EQ(rig.current(), "multi");
}

// --- Hub ---

TEST_F(OnlineScreens, HubButtonsStoreTheSessionAndOpenTheirScreens) {
    struct Case {
        const char* button;
        const char* scene;
        double session;  // 0: not stored
    };
    // Creating a race stores session 4, downloading and searching store 3, and the last two
    // buttons leave the session as it was.
    const Case cases[] = {
        {"create", "selecttrack2", 4}, {"download", "downloadrace", 3}, {"search", "searchrace", 3},
        {"car", "selectcar", 0},       {"username", "update", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Starts from 1, a value no button stores, and saves it, because onDisk() reads the file.
        // A button that stores nothing must leave this 1 there.
        rig.scores().store("Session", 1);
        rig.scores().save();
        // Both flags start opposite to what the car button has to set, so the check below can't
        // pass by chance.
        rig.globals().MultiMode = false;
        rig.globals().ChampMode = true;
        rig.open("multi");
        tapOn(c.button);
        // The race list asks for its races as it opens; for a screen that sends nothing this
        // passes at once.
        answered();
        rig.settle();
        EXPECT_EQ(rig.current(), c.scene);
        EXPECT_EQ(onDisk("Session"), engine::Value(c.session == 0 ? 1 : c.session));
        if (std::string(c.button) == "car") {
            EXPECT_TRUE(rig.globals().MultiMode);
            EXPECT_FALSE(rig.globals().ChampMode);
        }
    }
    rig.open("multi");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "menu");
}

TEST_F(OnlineScreens, HubShowsTheOnlineKartTheNameAndTheMusicSetting) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        // Silences what the first round started, so that quiet in the second round comes from the
        // setting.
        app().audio().stopAll();
        rig.scores().store("SoundOn", soundOn);
        rig.scores().store("MultiKart", 7);
        rig.scores().store("UserName", "Bob");
        rig.open("multi");
        auto kart = std::dynamic_pointer_cast<engine::Image>(rig.find("multiKart"));
        ASSERT_NE(kart, nullptr);
        EXPECT_EQ(kart->path, "images/car7.png");
        EXPECT_EQ(text("usernameText"), "Username: Bob");
        EXPECT_EQ(app().audio().isPlaying(3), soundOn);
    }
}

// --- Race lists ---

TEST(OnlineTimeText, MinutesAndRoundedDownSeconds) {
    // The game counts 30 frames to a second: 2000 frames are 66.66 seconds, so 1m 6.6s, where
    // rounding to the nearest tenth would give 6.7. A tenth of zero is left out, as in 1800
    // frames, 1m 0s.
    const std::pair<std::int64_t, const char*> cases[] = {
        {2000, "1m 6.6s"}, {2705, "1m 30.1s"}, {0, "0m 0s"},
        {1800, "1m 0s"},   {9000, "5m 0s"},    {20000, "11m 6.6s"},
    };
    for (const auto& [frames, expected] : cases)
        EXPECT_EQ(online::onlineTimeText(frames), expected);
}

TEST_F(OnlineScreens, ListByTrackFillsRowsAndPages) {
    rig.scores().store("CurrentTrack", 4);
    rig.scores().store("NumLapsMulti", 5);
    server.answer("getraces.php", [](const std::string& body) {
        // Pages 1 and 2 hold three records and end in "/", page 3 holds two and doesn't, so both
        // endings must be read. The total of 13 at five races a page makes three pages.
        const bool last = body.find("Page=3") != std::string::npos;
        std::string list = record("r1", 4, 2000, 5, 3, 2, "Ann", 13) + "/" +
                           record("r2", 4, 2100, 5, 4, 1, "Bob", 13);
        if (!last) list += "/" + record("r3", 4, 2200, 5, 5, 1, "Cid", 13) + "/";
        return Reply{200, list};
    });
    rig.open("downloadrace");
    // A loopback answer may already have been handled in the frame of the build.
    if (app().http().outstanding() > 0) {
        EXPECT_TRUE(ui().activityIndicatorShown());
    }
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=4&NumLaps=5&Page=1");
    EXPECT_TRUE(shown("title4"));
    EXPECT_FALSE(shown("title1"));
    EXPECT_EQ(text("row1Number"), "1");
    EXPECT_EQ(text("row1Name"), "Ann");
    EXPECT_EQ(text("row1Time"), "1m 6.6s");
    EXPECT_DOUBLE_EQ(alpha("row1NameBox"), 0.7);
    EXPECT_TRUE(shown("row3Time"));
    EXPECT_FALSE(shown("row4NameBox"));
    EXPECT_FALSE(shown("row4Name"));
    EXPECT_FALSE(ui().activityIndicatorShown());
    // An active button has alpha 1, an inactive one 0.5. The order is previous, first, next, last,
    // so page 1 of 3 reads 0.5, 0.5, 1, 1.
    auto paging = [&] {
        return std::vector<double>{alpha("previous"), alpha("first"), alpha("next"), alpha("last")};
    };
    EXPECT_EQ(paging(), (std::vector<double>{0.5, 0.5, 1, 1}));

    tapOn("next");
    EXPECT_EQ(paging(), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));  // until the answer
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=4&NumLaps=5&Page=2");
    // Numbers follow from the page and not from the records received: page 2 starts at 5 + 1 = 6
    // although page 1 had three rows, and row 2 of page 3 is 10 + 2 = 12.
    EXPECT_EQ(text("row1Number"), "6");
    EXPECT_EQ(text("row3Number"), "8");
    EXPECT_EQ(paging(), (std::vector<double>{1, 1, 1, 1}));

    tapOn("last");
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=4&NumLaps=5&Page=3");
    EXPECT_EQ(text("row2Number"), "12");
    EXPECT_FALSE(shown("row3NameBox"));
    EXPECT_EQ(paging(), (std::vector<double>{1, 1, 0.5, 0.5}));
    // An inactive button still receives the tap, so the proof is that the server's count of
    // requests stays the same.
    const auto sent = server.bodies("getraces.php").size();
    tapOn("next");  // inactive
    rig.runFrames(5);
    EXPECT_EQ(server.bodies("getraces.php").size(), sent);

    tapOn("previous");
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=4&NumLaps=5&Page=2");

    // A new track or laps asks for page 1.
    tapOn("track7");
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=7&NumLaps=5&Page=1");
    EXPECT_TRUE(shown("title7"));
    EXPECT_FALSE(shown("title4"));
    // The button is named for the present choice: tapping it at 5 laps switches to 10, and the new
    // value is saved.
    tapOn("laps5");
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=7&NumLaps=10&Page=1");
    EXPECT_EQ(onDisk("NumLapsMulti"), engine::Value(10));
}

TEST_F(OnlineScreens, AFailedListGivesBackThePageAndItsButtons) {
    // One record a page, but a total of 20, which at five a page makes four pages to go through.
    const std::string page = record("a", 1, 2000, 10, 1, 1, "Ann", 20);
    server.answer("getraces.php", Reply{200, page});
    rig.open("downloadrace");
    answered();
    tapOn("next");
    answered();
    tapOn("next");
    answered();  // page 3 of 4
    // The body is a valid list, so this shows that the status alone makes the request fail.
    server.answer("getraces.php", Reply{503, page});
    tapOn("next");
    answered();
    EXPECT_EQ(alertText("alertTitle"), "Network Error");
    EXPECT_EQ(alertText("alertMessage"), "Error loading data, Please try again.");
    EXPECT_FALSE(shown("row1NameBox"));
    EXPECT_FALSE(ui().activityIndicatorShown());
    tapAlertButton();
    EXPECT_EQ(rig.current(), "downloadrace");
    // The failed page 4 is given back: the screen counts itself on page 3 again, where both
    // directions are open. The next tap must therefore ask for page 4 and not 5.
    EXPECT_DOUBLE_EQ(alpha("next"), 1);
    EXPECT_DOUBLE_EQ(alpha("previous"), 1);

    server.answer("getraces.php", Reply{200, page});
    tapOn("next");
    answered();
    EXPECT_EQ(server.lastBody("getraces.php"), "CurrentTrack=1&NumLaps=10&Page=4");

    // A list whose kart is no kart is no list: refused whole, nothing to tap.
    server.answer("getraces.php", Reply{200, record("b", 1, 2000, 10, 14, 1, "Bob", 1)});
    tapOn("track2");
    answered();
    EXPECT_EQ(ui().alertCount(), 1);
    EXPECT_FALSE(shown("row1NameBox"));
}

TEST_F(OnlineScreens, AFailureOnEntryLeavesPagingInactiveOnPageOne) {
    server.answer("getraces.php", Reply{500, ""});
    rig.open("downloadrace");
    answered();
    tapAlertButton();
    // No list has arrived yet, so there is no total to page through and page 1 is all there is.
    for (const char* button : {"previous", "first", "next", "last"})
        EXPECT_DOUBLE_EQ(alpha(button), 0.5) << button;
    const auto sent = server.bodies("getraces.php").size();
    tapOn("next");
    rig.runFrames(5);
    EXPECT_EQ(server.bodies("getraces.php").size(), sent);
}

TEST_F(OnlineScreens, OnlyTheLatestOfTwoListRequestsIsShown) {
    server.answer("getraces.php", [](const std::string& body) {
        // The "&" belongs to the search text: without it, a two-digit track starting with 1 would
        // match as well.
        const bool first = body.find("CurrentTrack=1&") != std::string::npos;
        return Reply{200, record("x", 1, 2000, 10, 1, 1, first ? "Old" : "New", 1)};
    });
    // The first request is held, whichever of the two reaches the server first.
    server.holdNext("getraces.php", "CurrentTrack=1&");
    rig.open("downloadrace");
    ASSERT_TRUE(rig.startup().runUntil([&] { return server.bodies("getraces.php").size() == 1; }))
        << "the first request is held at the server";
    EXPECT_TRUE(ui().activityIndicatorShown());
    tapOn("track2");
    // answered() can't be used here, as the held request keeps the outstanding count above zero.
    // The row's text shows that the second answer is in.
    ASSERT_TRUE(rig.startup().runUntil([&] { return text("row1Name") == "New"; }));
    server.release();
    // Gives the old answer time to arrive and, if the screen wrongly took it, to put "Old" in the
    // row.
    rig.runMs(500);
    answered();
    EXPECT_EQ(text("row1Name"), "New");
    EXPECT_EQ(server.bodies("getraces.php").size(), 2u);
}

TEST_F(OnlineScreens, RowTapsChooseTheRaceForTheDownload) {
    rig.scores().store("CurrentTrack", 3);
    // The ids hold a space and an "&" to show that they reach DownloadRace unchanged. Encoding is
    // left to the download request.
    server.answer("getraces.php", Reply{200, record("race 9", 3, 2000, 10, 1, 1, "Ann", 2) + "/" +
                                                 record("r&10", 3, 2000, 10, 13, 2, "Bob", 2)});
    rig.open("downloadrace");
    answered();
    // The records say track 3 but the list is now for track 6. The 6 found on disk below shows
    // that a tap here keeps the screen's track; the search screen takes the record's instead.
    tapOn("track6");
    answered();
    tapOn("row3NameBox");  // hidden: nothing
    EXPECT_EQ(rig.current(), "downloadrace");
    // A row can be tapped on more than its name: this is the time box, and the search test uses
    // the number box.
    tapOn("row2TimeBox");
    EXPECT_EQ(rig.globals().DownloadRace, "r&10");
    EXPECT_EQ(rig.globals().OtherCar, 13);
    EXPECT_EQ(rig.globals().SideID, 2);
    EXPECT_EQ(onDisk("CurrentTrack"), engine::Value(6));
    EXPECT_EQ(rig.current(), "download");
}

TEST_F(OnlineScreens, SearchListsByNameAndATapTakesTheRacesTrackAndLaps) {
    // Track 1 and 10 laps differ from the first record's 3 and 5, so the values checked at the end
    // must come from the tapped race.
    rig.scores().store("CurrentTrack", 1);
    rig.scores().store("NumLapsMulti", 10);
    server.answer("searchraces.php", Reply{200, record("s1", 3, 2000, 5, 6, 1, "Bob", 7) + "/" +
                                                    record("s2", 8, 2000, 10, 2, 2, "Bob", 7)});
    rig.open("searchrace");
    // Unlike the list by track, this screen sends nothing until a name is searched.
    EXPECT_TRUE(server.bodies("searchraces.php").empty());
    EXPECT_FALSE(shown("row1NameBox"));
    EXPECT_FALSE(ui().activityIndicatorShown());

    type("Bo'b");
    tapOn("search");
    answered();
    EXPECT_EQ(server.lastBody("searchraces.php"), "UserName=Bob&Page=1");
    // The apostrophe is gone from the field too, not just from the request.
    EXPECT_EQ(fieldText(), "Bob");
    auto flag = std::dynamic_pointer_cast<engine::Image>(rig.find("row2Flag"));
    ASSERT_NE(flag, nullptr);
    // Search results may mix tracks, so each row shows the flag and laps of its own record; the
    // second record is on track 8.
    EXPECT_EQ(flag->path, "images/flag8.png");
    EXPECT_EQ(text("row1Laps"), "(5L)");
    EXPECT_EQ(rig.find("row1Number"), nullptr);
    EXPECT_FALSE(shown("row3Flag"));

    // A new search starts again at page 1.
    tapOn("next");
    answered();
    EXPECT_EQ(server.lastBody("searchraces.php"), "UserName=Bob&Page=2");
    tapOn("search");
    answered();
    EXPECT_EQ(server.lastBody("searchraces.php"), "UserName=Bob&Page=1");

    tapOn("row1NumberBox");
    EXPECT_EQ(rig.globals().DownloadRace, "s1");
    EXPECT_EQ(rig.globals().OtherCar, 6);
    EXPECT_EQ(rig.globals().SideID, 1);
    EXPECT_EQ(onDisk("CurrentTrack"), engine::Value(3));
    EXPECT_EQ(onDisk("NumLapsMulti"), engine::Value(5));
    EXPECT_EQ(rig.current(), "download");
    EXPECT_EQ(engine::findByName(*app().scenes().view(), "textField"), nullptr);
}

TEST_F(OnlineScreens, ASearchMaySendAnotherWhileOneIsOut) {
    server.answer("searchraces.php", [](const std::string& body) {
        return Reply{200, record("s1", 3, 2000, 5, 6, 1,
                                 body.find("Ann") != std::string::npos ? "Ann" : "Bob", 1)};
    });
    // Holds the search for Bob by its text, so the later one for Ann overtakes it.
    server.holdNext("searchraces.php", "Bob");
    rig.open("searchrace");
    type("Bob");
    tapOn("search");
    ASSERT_TRUE(
        rig.startup().runUntil([&] { return server.bodies("searchraces.php").size() == 1; }));
    EXPECT_TRUE(ui().activityIndicatorShown());
    type("Ann");
    tapOn("search");
    // Ann's row appears while Bob's request is still out: a waiting search doesn't block the next.
    ASSERT_TRUE(rig.startup().runUntil([&] { return text("row1Name") == "Ann"; }));
    server.release();
    EXPECT_EQ(server.lastBody("searchraces.php"), "UserName=Ann&Page=1");
}

TEST_F(OnlineScreens, ALongUploaderNameIsShortenedToItsBox) {
    const std::string longName = "Abcdefghijklmnopqrstuvwxyz0123456789";  // 36 characters
    const std::string records = record("r1", 2, 2000, 10, 3, 1, longName, 2) + "/" +
                                record("r2", 2, 2500, 10, 4, 2, "Ann", 2);
    server.answer("getraces.php", Reply{200, records});
    server.answer("searchraces.php", Reply{200, records});
    for (const char* scene : {"downloadrace", "searchrace"}) {
        SCOPED_TRACE(scene);
        rig.open(scene);
        // The list by track loads on opening, but the search needs a name first.
        if (std::string(scene) == "searchrace") {
            type(longName);
            tapOn("search");
        }
        answered();
        const std::string shortened = text("row1Name");
        EXPECT_LT(shortened.size(), longName.size());
        EXPECT_EQ(shortened.substr(0, 10), longName.substr(0, 10));
        // The ellipsis takes three bytes in UTF-8, hence the last three of the string. The name is
        // cut at its end: the first ten characters above must survive.
        EXPECT_EQ(shortened.substr(shortened.size() - 3), "\u2026");
        EXPECT_LE(engine::contentBounds(*rig.find("row1Name")).xMax,
                  engine::contentBounds(*rig.find("row1NameBox")).xMax);
        EXPECT_EQ(text("row2Name"), "Ann");
        rig.settle();
        rig.shoot(scene);
    }
}

TEST_F(OnlineScreens, SearchWithoutRacesSaysSo) {
    // Both answers mean that nothing was found, which gets its own alert and not the one for a
    // network error.
    for (const char* answer : {"NAN", ""}) {
        SCOPED_TRACE(answer);
        server.answer("searchraces.php", Reply{200, answer});
        rig.open("searchrace");
        type("Nobody");
        tapOn("search");
        answered();
        EXPECT_EQ(alertText("alertTitle"), "No Races Found");
        EXPECT_EQ(alertText("alertMessage"),
                  "No races found with that UserName, Please try again.");
        tapAlertButton();
        EXPECT_EQ(rig.current(), "searchrace");
        EXPECT_FALSE(shown("row1NameBox"));
    }
}

TEST_F(OnlineScreens, LeavingAListWithARequestOutChangesNothingLater) {
    // This failure would raise an alert if the list were still open. It is held until the player
    // is back at the hub, where it must pass unnoticed.
    server.answer("getraces.php", Reply{500, ""});
    server.holdNext("getraces.php");
    rig.open("downloadrace");
    rig.backKey();
    rig.settle();
    EXPECT_EQ(rig.current(), "multi");
    EXPECT_FALSE(ui().activityIndicatorShown());
    server.release();
    rig.runMs(500);
    answered();
    EXPECT_EQ(ui().alertCount(), 0);
    EXPECT_EQ(rig.current(), "multi");
}

// --- Download ---

TEST_F(OnlineScreens, DownloadReplacesOpGameAndOpensTheRace) {
    rig.globals().DownloadRace = "a b&c";
    server.answer("download.php", [](const std::string& raceId) {
        // The id comes back whole only if the app encoded the space and the "&" in the address;
        // otherwise the page answers 404 and the race doesn't open.
        return raceId == "a b&c" ? Reply{200, "1.5,-2,270,10,/"} : Reply{404, ""};
    });
    rig.open("download");
    EXPECT_FALSE(app().device().idleTimer());
    EXPECT_TRUE(ui().activityIndicatorShown());
    EXPECT_TRUE(shown("downloading"));
    rig.backKey();  // does nothing here
    // The request goes out about a second after the screen opens: none has been sent at 900 ms,
    // and by 1100 ms it is on its way. Calling answered() any earlier would pass with nothing
    // sent.
    rig.runMs(900);
    EXPECT_EQ(rig.current(), "download");
    EXPECT_TRUE(server.bodies("download.php").empty());
    rig.runMs(200);
    answered();
    // The text is split at the commas and kept as strings, with the closing "/" as the last entry.
    EXPECT_EQ(rig.globals().OpGame, (std::vector<std::string>{"1.5", "-2", "270", "10", "/"}));
    EXPECT_FALSE(ui().activityIndicatorShown());
    rig.settle();
    EXPECT_EQ(rig.current(), "game2");
}

TEST_F(OnlineScreens, AFailedDownloadKeepsOpGameAndAlertsOverTheHub) {
    // The first reply fails by its status, the second by its content: "nan" is not accepted as a
    // number even with status 200.
    for (Reply reply : {Reply{500, "1,2,3,4,"}, Reply{200, "1,nan,3,4,/"}}) {
        SCOPED_TRACE(reply.body);
        // Known contents that must come through unchanged, so a failed download can't leave half a
        // race behind.
        rig.globals().OpGame = {"7", "8"};
        rig.globals().DownloadRace = "r1";
        server.answer("download.php", reply);
        rig.open("download");
        // Gets past the second of waiting before the request is sent.
        rig.runMs(1100);
        answered();
        rig.settle();
        // The hub is already open beneath the alert, so OK just closes the alert and changes no
        // scene.
        EXPECT_EQ(rig.current(), "multi");
        EXPECT_EQ(alertText("alertTitle"), "Network Error");
        EXPECT_EQ(alertText("alertMessage"),
                  "Error trying to download the race. Ensure you have a active data connection "
                  "and try again.");
        EXPECT_EQ(rig.globals().OpGame, (std::vector<std::string>{"7", "8"}));
        tapAlertButton();
        EXPECT_EQ(ui().alertCount(), 0);
        EXPECT_EQ(rig.current(), "multi");
    }
}

}  // namespace
