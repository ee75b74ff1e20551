// The game-server requests against a loopback server: what goes over the wire, and that every
// kind of failure (no server, time-out, a status of 400 or more, an answer of the wrong form)
// reaches the handler as a failure.
#include "online/game_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "engine/core/console.h"
#include "engine/net/base64.h"
#include "startup/settings_table.h"
#include "tests/support/drain_until.h"
#include "tests/support/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using drovik::test::drainUntil;
using drovik::test::LoopbackServer;
using online::GameServer;

// What the server saw of the last request.
struct Seen {
    // The value of the RaceID query parameter after the server has decoded it, or an empty string
    // when the request carried none.
    std::string method, path, body, raceId;
    // Counts requests over the whole test and is never reset, so 0 at the end proves that nothing
    // was sent.
    int count = 0;
};

// SetUp starts the server and its pages but no client: a test calls makeClient itself, because
// port, host and time limit differ from case to case. Requests then go from the client to a page's
// handler, which records them and sends the prepared answer; the client's own handler runs when
// the test drains `queue`.
class GameServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        // Process number and counter together give each test its own directory, also when several
        // test processes run at once.
        dir = fs::temp_directory_path() /
              ("online-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(dir / "documents");
        fs::create_directories(dir / "resources");

        auto record = [this](const httplib::Request& req, const std::string& body) {
            // The handlers run on the server's threads while the test thread reads `seen`, so the
            // fields change together under the lock.
            std::lock_guard lock(mutex);
            seen.method = req.method;
            seen.path = req.path;
            seen.body = body;
            seen.raceId = req.has_param("RaceID") ? req.get_param_value("RaceID") : "";
            ++seen.count;
        };
        // Each page answers what the test put in `answers` for it.
        for (std::string page : {"signup.php", "updatename.php", "getraces.php", "searchraces.php",
                                 "create.php", "blah.php"}) {
            // `page` and `record` are captured by value: both are locals of SetUp and are gone by
            // the time a request arrives.
            server.postWholeBody(
                "/drovik/" + page,
                [this, record, page](const httplib::Request& req, const std::string& body,
                                     httplib::Response& res) {
                    record(req, body);
                    answer(page, res);
                });
        }
        server.http().Get("/drovik/download.php",
                          [this, record](const httplib::Request& req, httplib::Response& res) {
                              record(req, "");
                              answer("download.php", res);
                          });
        server.start();
    }

    void TearDown() override {
        // The client was built on `*http`, so it goes first. The server stops before the directory
        // is removed and before the members its handlers use are destroyed.
        client.reset();
        http.reset();
        server.stop();
        fs::remove_all(dir);
    }

    void answer(const std::string& page, httplib::Response& res) {
        std::string text;
        int status = 200;
        bool stall = false;
        {
            // The shared fields are copied and the lock is released before any stall; holding it
            // for ten seconds would block the other handlers and lastSeen(). A page without a
            // prepared answer gets an empty body.
            std::lock_guard lock(mutex);
            text = answers[page];
            status = statusCode;
            stall = stallAnswers;
        }
        // Far longer than the 300 ms transfer limit of the time-out case, so the client gives up
        // first.
        if (stall) server.hold(10s);
        res.status = status;
        res.set_content(text, "text/html");
    }

    // The client, pointed at `port` (the loopback server's by default).
    GameServer& makeClient(std::optional<int> port = std::nullopt, std::string host = "127.0.0.1",
                           long transferTimeoutMs = 5000) {
        fs::path ini = dir / "settings.ini";
        // The temporary stream closes at the end of this statement, so the file is complete when
        // Settings::load reads it.
        std::ofstream(ini) << "[game_server]\nhost = " << host
                           << "\nport = " << port.value_or(server.port()) << "\npath = /drovik/\n";
        settings = engine::Settings::load(ini, startup::settingsDefaults());
        files = std::make_unique<engine::Files>(dir / "documents", dir / "resources", dir);
        engine::HttpConfig config;
        config.connectTimeoutMs = 2000;
        config.transferTimeoutMs = transferTimeoutMs;
        http = std::make_unique<engine::Http>(queue, config);
        client = std::make_unique<GameServer>(*http, queue, settings, *files);
        return *client;
    }

    // Drains the queue until the handler has filled `outcome`. If it never does, the expectation
    // fails the test and a default T comes back, so the caller doesn't read an empty optional.
    template <typename T>
    T wait(std::optional<T>& outcome) {
        EXPECT_TRUE(drainUntil(queue, [&] { return outcome.has_value(); }));
        return outcome.value_or(T{});
    }

    // Returns a copy made under the lock. Only the latest request is kept, so a test checks it
    // after each wait, before sending the next.
    Seen lastSeen() {
        std::lock_guard lock(mutex);
        return seen;
    }

    // Binary mode keeps the bytes as given; an existing file of that name is replaced.
    void writeDocument(const std::string& name, const std::string& content) {
        std::ofstream(dir / "documents" / name, std::ios::binary) << content;
    }

    LoopbackServer server;
    engine::Owners owners;
    engine::EventQueue queue{owners};
    engine::OwnerId scene = owners.create();
    engine::Settings settings;
    std::unique_ptr<engine::Files> files;
    std::unique_ptr<engine::Http> http;
    std::unique_ptr<GameServer> client;
    fs::path dir;

    // Taken by the server's handlers and by lastSeen(). Tests set the answers before they send the
    // request that reads them.
    std::mutex mutex;
    Seen seen;
    std::map<std::string, std::string> answers;
    int statusCode = 200;
    bool stallAnswers = false;
};

using ListOutcome = std::optional<online::RaceList>;

TEST_F(GameServerTest, RequestsSendTheirFieldsInOrder) {
    GameServer& server = makeClient();
    answers["signup.php"] = "321,Driver";
    answers["updatename.php"] = "0";
    answers["getraces.php"] = "NAN";
    answers["searchraces.php"] = "";

    // Two layers: the outer optional is filled once the handler has run, the inner one holds a
    // value only if the request succeeded.
    std::optional<std::optional<online::Account>> account;
    server.signUp(scene, 0, [&](std::optional<online::Account> a) { account = a; });
    auto signedUp = wait(account);
    ASSERT_TRUE(signedUp);
    EXPECT_EQ(signedUp->userId, 321);
    EXPECT_EQ(signedUp->userName, "Driver");
    EXPECT_EQ(lastSeen().method, "POST");
    EXPECT_EQ(lastSeen().path, "/drovik/signup.php");
    EXPECT_EQ(lastSeen().body, "userid=0&game=User");

    std::optional<online::NameChange> change;
    // The name holds the characters that have a meaning in a form body: "&", "=", "+" and "%" must
    // arrive as %26, %3D, %2B and %25, and the blank as "+". Left as they are, they would split or
    // change the field.
    server.changeName(scene, 321, "A&b=c+d% e", [&](online::NameChange c) { change = c; });
    EXPECT_EQ(wait(change), online::NameChange::Accepted);
    EXPECT_EQ(lastSeen().path, "/drovik/updatename.php");
    EXPECT_EQ(lastSeen().body, "userid=321&game=User&username=A%26b%3Dc%2Bd%25+e");

    // "NAN" is a successful answer with no races, not a failure: the list is present and its
    // records are empty.
    std::optional<ListOutcome> byTrack;
    server.racesByTrack(scene, 7, 10, 2, [&](ListOutcome l) { byTrack = l; });
    auto none = wait(byTrack);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->records.empty());
    EXPECT_EQ(lastSeen().path, "/drovik/getraces.php");
    EXPECT_EQ(lastSeen().body, "CurrentTrack=7&NumLaps=10&Page=2");

    // For this page an empty body is a successful empty list as well.
    std::optional<ListOutcome> byUser;
    server.racesByUser(scene, "Max Power", 1, [&](ListOutcome l) { byUser = l; });
    auto noneByName = wait(byUser);
    ASSERT_TRUE(noneByName);
    EXPECT_TRUE(noneByName->records.empty());
    EXPECT_EQ(lastSeen().path, "/drovik/searchraces.php");
    EXPECT_EQ(lastSeen().body, "UserName=Max+Power&Page=1");
}

TEST_F(GameServerTest, DownloadSendsTheRaceIdAsOneQueryValue) {
    GameServer& server = makeClient();
    answers["download.php"] = "1.5,-2,270,3,/";
    std::optional<std::optional<std::vector<std::string>>> record;
    // Unescaped, this id would end at "&" and the server would read just "17"; the "#" would cut
    // off the rest as a fragment.
    server.download(scene, "17&RaceID=9 /#x", [&](auto pieces) { record = pieces; });
    auto pieces = wait(record);
    ASSERT_TRUE(pieces);
    // The answer is split at its commas, and the closing "/" stays as the last piece.
    EXPECT_EQ(*pieces, (std::vector<std::string>{"1.5", "-2", "270", "3", "/"}));
    EXPECT_EQ(lastSeen().method, "GET");
    EXPECT_EQ(lastSeen().raceId, "17&RaceID=9 /#x");
}

TEST_F(GameServerTest, UploadSendsTheFileAsBase64Unescaped) {
    GameServer& server = makeClient();
    // Bytes whose Base64 text holds "+", "/" and "=".
    const std::string content = std::string("\xfb\xff\xbf", 3) + "1.5,2,270,3,/";
    writeDocument("data.txt", content);
    const std::string base64 = engine::base64Encode(content);
    // These check the test's own data: without "+" and "/" in the text, the comparison below
    // couldn't tell an escaped body from an unescaped one.
    ASSERT_NE(base64.find('+'), std::string::npos);
    ASSERT_NE(base64.find('/'), std::string::npos);
    answers["create.php"] = "whatever";

    std::optional<std::optional<std::string>> outcome;
    // The fields reach the form in this order, from userid=321 to timer=4567; the start side
    // computed from 3 and 1 is sent as 2.
    online::RaceUploadFields race{321, 4, 5, 9, 4567, online::uploadStartSide(3, 1)};
    server.uploadBinary(scene, online::kRaceFileName, online::kCreatePage, race,
                        [&](std::optional<std::string> a) { outcome = a; });
    EXPECT_EQ(wait(outcome), std::optional<std::string>("whatever"));
    EXPECT_EQ(lastSeen().path, "/drovik/create.php");
    EXPECT_EQ(lastSeen().body, "image_file=" + base64 +
                                   "&image_filename=data.txt&game=Race&userid=321&track=4"
                                   "&numlaps=5&kart=9&timer=4567&startside=2");

    // An empty file: an empty value. The recorder's form has the first two fields only.
    writeDocument("data.txt", "");
    // Otherwise the first upload's answer would satisfy the next wait at once.
    outcome.reset();
    server.uploadBinary(scene, online::kRaceFileName, online::kRecorderPage, std::nullopt,
                        [&](std::optional<std::string> a) { outcome = a; });
    // No answer was prepared for this page, so the body is empty, and that still counts as
    // success.
    EXPECT_TRUE(wait(outcome));
    EXPECT_EQ(lastSeen().path, "/drovik/blah.php");
    EXPECT_EQ(lastSeen().body, "image_file=&image_filename=data.txt");
}

TEST_F(GameServerTest, UploadOfAMissingFileSendsNothingAndFails) {
    GameServer& server = makeClient();
    bool called = false;
    // Starts with a value, so that an empty `outcome` can only come from the handler; `called`
    // tells separately that it ran.
    std::optional<std::string> outcome = "unset";
    EXPECT_EQ(server.uploadBinary(scene, "data.txt", online::kCreatePage, std::nullopt,
                                  [&](std::optional<std::string> a) {
                                      called = true;
                                      outcome = a;
                                  }),
              engine::kNoRequest);
    EXPECT_FALSE(called);  // never inside the sending call
    ASSERT_TRUE(drainUntil(queue, [&] { return called; }));
    EXPECT_FALSE(outcome);
    EXPECT_EQ(lastSeen().count, 0);
}

// Every way a request can fail ends in the handler's failure, for every kind of request.
TEST_F(GameServerTest, FailurePath) {
    enum class Fault { Refused, TimedOut, Status500, WrongForm };
    // The time-out last: its stalled handlers hold server threads until the server stops.
    for (Fault fault : {Fault::Refused, Fault::Status500, Fault::WrongForm, Fault::TimedOut}) {
        SCOPED_TRACE(static_cast<int>(fault));
        stallAnswers = fault == Fault::TimedOut;
        statusCode = fault == Fault::Status500 ? 500 : 200;
        // Answers that would be good with a status of 200, and bad ones for the wrong form.
        bool good = fault != Fault::WrongForm;
        answers["signup.php"] = good ? "5,Name" : "five,Name";
        answers["updatename.php"] = "0";
        answers["getraces.php"] = good ? "NAN" : "a,1,2,5,7,x,2,N";
        answers["searchraces.php"] = good ? "NAN" : "<html>oops</html>";
        // "nan" is accepted by C's number parsing, so it has to be refused as a coordinate
        // explicitly.
        answers["download.php"] = good ? "1,2,3,4,/" : "1,nan,3,4,/";
        answers["create.php"] = "ok";
        writeDocument("data.txt", "1,2,3,4,/");

        // A refused connection needs a port nobody listens on. Only the time-out case gets the
        // short 300 ms limit; the others keep 5 seconds, so that a slow machine doesn't turn them
        // into time-outs.
        GameServer& server =
            makeClient(fault == Fault::Refused ? std::optional(drovik::test::closedLoopbackPort())
                                               : std::nullopt,
                       "127.0.0.1", fault == Fault::TimedOut ? 300 : 5000);
        // Empty means not answered yet, true means success and false means failure.
        std::optional<bool> signup, rename, byTrack, byUser, download, upload;
        server.signUp(scene, 0, [&](auto a) { signup = a.has_value(); });
        server.changeName(scene, 5, "N",
                          [&](online::NameChange c) { rename = c != online::NameChange::Failed; });
        server.racesByTrack(scene, 1, 5, 1, [&](auto l) { byTrack = l.has_value(); });
        server.racesByUser(scene, "N", 1, [&](auto l) { byUser = l.has_value(); });
        server.download(scene, "1", [&](auto p) { download = p.has_value(); });
        server.uploadBinary(scene, "data.txt", online::kCreatePage, online::RaceUploadFields{},
                            [&](auto a) { upload = a.has_value(); });
        // All six requests are under way together. The condition asks whether each optional is
        // filled, not what it holds, so a false result counts as answered.
        ASSERT_TRUE(drainUntil(
            queue, [&] { return signup && rename && byTrack && byUser && download && upload; }));
        EXPECT_FALSE(*signup);
        EXPECT_FALSE(*byTrack);
        EXPECT_FALSE(*byUser);
        EXPECT_FALSE(*download);
        // A name-change answer other than "0" is "taken", and any upload answer is success, so
        // these two have no wrong form.
        EXPECT_EQ(*rename, fault == Fault::WrongForm);
        EXPECT_EQ(*upload, fault == Fault::WrongForm);
        client.reset();
        http.reset();
    }
}

TEST_F(GameServerTest, RefusedSettingsSendNothing) {
    GameServer& server = makeClient(std::nullopt, "bad host!");
    std::optional<bool> listed;
    server.racesByTrack(scene, 1, 5, 1, [&](auto l) { listed = l.has_value(); });
    // The failure must still arrive through the handler. A missing answer would also read as false
    // here, but wait() itself reports that.
    EXPECT_FALSE(wait(listed));
    std::optional<bool> connected;
    server.ConnectionTest(scene, [&](bool c) { connected = c; });
    EXPECT_FALSE(wait(connected));
    EXPECT_EQ(lastSeen().count, 0);
}

TEST_F(GameServerTest, OnlyTheLatestOfTwoListsIsShown) {
    GameServer& server = makeClient();
    answers["getraces.php"] = "NAN";
    int olderAnswers = 0;
    std::optional<bool> latest;
    auto older = server.racesByTrack(scene, 1, 5, 1, [&](auto) { ++olderAnswers; });
    server.cancel(older);
    server.racesByTrack(scene, 1, 5, 2, [&](auto l) { latest = l.has_value(); });
    EXPECT_TRUE(wait(latest));
    // One more drain after the newer answer gives a late older one its chance to be counted.
    queue.drain();
    EXPECT_EQ(olderAnswers, 0);
}

TEST_F(GameServerTest, AccountNumberStaysOutOfTheConsole) {
    GameServer& server = makeClient();
    engine::ConsoleCapture console;
    // One answer with two fields and one with three: the number must stay out of the console in
    // both.
    for (std::string text : {"987654321,Racer", "987654321,a,b"}) {
        answers["signup.php"] = text;
        std::optional<bool> done;
        server.signUp(scene, 0, [&](auto a) { done = a.has_value(); });
        wait(done);
    }
    EXPECT_FALSE(console.contains("987654321"));
    // Shows that answers are logged at all, so the absence of the number means something.
    EXPECT_TRUE(console.contains("RESPONSE: "));
}

TEST_F(GameServerTest, ConnectionTestAnswersThroughTheQueue) {
    engine::ConsoleCapture console;
    drovik::test::DroppingLoopbackPort dropping;
    struct Case {
        int port;
        bool connected;
    };
    for (Case c : {Case{server.port(), true}, Case{drovik::test::closedLoopbackPort(), false},
                   Case{dropping.port(), false}}) {
        // Rounds two and three expect the same text, so the second round's output would otherwise
        // satisfy the third.
        console.clear();
        GameServer& client = makeClient(c.port);
        std::optional<bool> connected;
        client.ConnectionTest(scene, [&](bool outcome) { connected = outcome; });
        EXPECT_TRUE(console.contains("Test Connection"));
        EXPECT_FALSE(connected) << "only through the queue";
        EXPECT_EQ(wait(connected), c.connected) << c.port;
        EXPECT_TRUE(console.contains(c.connected ? "Connection True" : "Connection False"));
    }
}

}  // namespace
