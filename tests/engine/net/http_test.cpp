/*
 * Runs the HTTP client against a loopback server whose routes supply plain answers, chosen
 * statuses, redirects, stalls and broken-off bodies. Requests are started for an owner, and their
 * results wait in an event queue until the test drains it, which is when callbacks run on the
 * test's thread. So the usual path is to start a request, drain until its final event has arrived,
 * then check the answer, and for downloads also what the temporary folder holds. Cancelling,
 * releasing an owner and destroying the client are checked for callbacks that must not run. The
 * last test checks bare TCP connects.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/net/tcp.h"
#include "tests/support/drain_until.h"
#include "tests/support/loopback_server.h"

namespace engine {
namespace {

using drovik::test::closedLoopbackPort;
using drovik::test::drainUntil;
using drovik::test::LoopbackServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sent in pieces of 16 KiB this makes 16 writes, and a quarter of it, 64 KiB, is what the
// broken-off routes deliver.
constexpr std::size_t kFileBytes = 256 * 1024;

std::string fileBody() {
    std::string body(kFileBytes, '\0');
    // The pattern repeats after 251 bytes, which does not divide the 16 KiB piece size, so a lost,
    // doubled or swapped piece changes the content. For example, byte 40 is 280 % 251 = 29.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
    return body;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sorted because directory iteration has no fixed order. Comparing the full list also reveals
// leftover partial files, whatever they are called.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A loopback server with the answers the tests need, a client, and a fresh folder.
class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/drovik-net-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;

        auto& http = server.http();
        http.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello racer", "text/plain");
        });
        server.postWholeBody("/echo", [this](const httplib::Request& req, const std::string& body,
                                             httplib::Response& res) {
            // Handlers run on the server's threads while the test reads these fields on its own,
            // so both sides take the lock.
            std::lock_guard lock(seenMutex);
            seenBody = body;
            seenContentType = req.get_header_value("Content-Type");
            seenExpect = req.has_header("Expect");
            res.set_content("got it", "text/plain");
        });
        http.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The status comes from the path: /status/404 answers with 404. The body is the same
            // for each status.
            res.status = std::stoi(req.matches[1]);
            res.set_content("status page", "text/plain");
        });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Far longer than the 300 ms limit the timeout test sets, so there the client has to
            // give up first.
            server.hold(10s);
            res.set_content("late", "text/plain");
        });
        http.Get("/jump", [](const httplib::Request& req, httplib::Response& res) {
            // The target is taken from the query, which lets a test send the client from an http
            // URL to another scheme.
            res.set_redirect(req.get_param_value("to"), 302);
        });
        http.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop", 302);
        });
        http.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            // The content provider runs after this handler has returned, so the lambda shares
            // ownership of the body instead of pointing at a local.
            auto body = std::make_shared<std::string>(fileBody());
            res.set_content_provider(body->size(), "application/zip",
                                     [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Small pieces, so that the client sees the body arrive in
                                         // several parts.
                                         sink.write(body->data() + offset,
                                                    std::min<size_t>(length, 16 * 1024));
                                         return true;
                                     });
        });
        // Announces the whole file, sends a quarter, then stalls (until stopped) and breaks off.
        auto partial = [this](const httplib::Request&, httplib::Response& res, bool stall) {
            auto body = std::make_shared<std::string>(fileBody());
            res.set_content_provider(
                body->size(), "application/zip",
                [this, body, stall](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset >= kFileBytes / 4) {
                        if (stall) server.hold(10s);
                        return false;
                    }
                    sink.write(body->data() + offset, kFileBytes / 4);
                    return true;
                });
        };
        // Chunked, with no size announced: 4 MiB in pieces of 16 KiB.
        http.Get("/unannounced", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // 4 MiB is 256 pieces. done() ends the chunked body
                                                 // properly, so this transfer succeeds unless the
                                                 // client stops it.
                                                 if (offset >= (std::size_t{4} << 20)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string piece(16 * 1024, 'z');
                                                 sink.write(piece.data(), piece.size());
                                                 return true;
                                             });
        });
        http.Get("/broken", [partial](const httplib::Request& q, httplib::Response& r) {
            partial(q, r, false);
        });
        http.Get("/stalled", [partial](const httplib::Request& q, httplib::Response& r) {
            partial(q, r, true);
        });
        // Started last, so that the routes are registered before the first request can come in.
        server.start();
    }

    void TearDown() override {
        // The client goes first: its transfers may still be talking to the server and writing into
        // the folder that the next two lines take away.
        client.reset();
        server.stop();
        fs::remove_all(dir);
    }

    // The reference is valid until the client is reset or this is called again.
    Http& makeClient(HttpConfig config = {}) {
        client = std::make_unique<Http>(queue, config);
        return *client;
    }

    // Sends a GET and waits for its answer.
    HttpResponse fetch(Http& http, const std::string& url) {
        std::optional<HttpResponse> answer;
        http.get(scene, url, [&](const HttpResponse& r) { answer = r; });
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
        // If no answer comes in time, the caller gets a default response.
        EXPECT_TRUE(drainUntil(queue, [&] { return answer.has_value(); })) << url;
        return answer.value_or(HttpResponse{});
    }

    // Collects events up to the one with phase ended. After a timeout the list may be empty or
    // lack that event.
    std::vector<DownloadEvent> downloadAll(Http& http, const std::string& url,
                                           const fs::path& destination) {
        std::vector<DownloadEvent> events;
        http.download(scene, url, destination,
                      [&](const DownloadEvent& e) { events.push_back(e); });
        EXPECT_TRUE(drainUntil(queue, [&] {
            return !events.empty() && events.back().phase == DownloadEvent::Phase::ended;
        })) << url;
        return events;
    }

    LoopbackServer server;
    // The order of these members matters: the queue is built on `owners` and `scene` is created
    // from it. The client follows the queue it refers to, so it is destroyed before the queue.
    Owners owners;
    EventQueue queue{owners};
    OwnerId scene = owners.create();
    std::unique_ptr<Http> client;
    fs::path dir;

    // Guards the three fields below, which the /echo handler fills.
    std::mutex seenMutex;
    std::string seenBody;
    std::string seenContentType;
    bool seenExpect = false;
};

TEST_F(HttpTest, AnswersArriveOnTheEventThreadOnlyWhenTheQueueIsDrained) {
    Http& http = makeClient();
    std::optional<HttpResponse> answer;
    std::thread::id ranOn;
    http.get(scene, server.url("/text"), [&](const HttpResponse& r) {
        answer = r;
        ranOn = std::this_thread::get_id();
    });
    // Wait for the worker to post without draining: nothing may run meanwhile.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // pending() shows that the answer has been posted without delivering it. The deadline turns a
    // lost answer into a failed check instead of an endless wait.
    while (queue.pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // The answer is queued by now, so an empty result shows that the worker did not run the
    // callback itself.
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(drainUntil(queue, [&] { return answer.has_value(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hello racer");
    EXPECT_EQ(answer->error, "");
    EXPECT_EQ(http.outstanding(), 0u);
}

TEST_F(HttpTest, PostSendsTheBodyUnchangedAsAForm) {
    Http& http = makeClient();
    // A Base64-like value (its "+", "/" and "=" stay as they are), long enough (over 1 MiB)
    // that curl would ask the server for a go-ahead first if we let it.
    std::string image(1200 * 1024, 'A');
    // Replaces four characters and keeps the length at 1,228,800. The position is arbitrary within
    // the value.
    image.replace(10, 4, "+/==");
    // The caller encodes the name alone and leaves the image value raw, so a client that encoded
    // the body again would fail the comparison.
    const std::string body =
        "image_file=" + image + "&image_filename=data.txt&username=" + urlEncode("Max & Co=1+1%");
    std::optional<HttpResponse> answer;
    http.post(scene, server.url("/echo"), body, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(drainUntil(queue, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok) << answer->status << " " << answer->error;
    EXPECT_EQ(answer->body, "got it");
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(seenBody.size(), body.size());
    // Compared as a bool, so that a mismatch does not print more than a megabyte. The size check
    // above gives the first hint.
    EXPECT_TRUE(seenBody == body);
    EXPECT_EQ(seenContentType, "application/x-www-form-urlencoded");
    EXPECT_FALSE(seenExpect);
}

TEST_F(HttpTest, StatusOf400OrMoreIsAFailureThatStillCarriesStatusAndBody) {
    Http& http = makeClient();
    struct Case {
        int status;
        bool ok;
    } cases[] = {{200, true}, {399, true}, {400, false}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        HttpResponse r = fetch(http, server.url("/status/" + std::to_string(c.status)));
        EXPECT_EQ(r.ok, c.ok) << c.status;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, "status page") << c.status;
        EXPECT_EQ(r.error.empty(), c.ok) << c.status;
    }
}

TEST_F(HttpTest, TransfersWithoutAnAnswerFailWithoutStatus) {
    HttpConfig config;
    // Short enough to cut off /slow, whose answer is held for 10 seconds.
    config.transferTimeoutMs = 300;
    Http& http = makeClient(config);
    const std::string urls[] = {
        server.url("/slow"),                                                   // times out
        "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/text",  // refused
        "not a url at all",
    };
    for (const auto& url : urls) {
        HttpResponse r = fetch(http, url);
        EXPECT_FALSE(r.ok) << url;
        // Status 0 means that no HTTP answer was received, which tells these failures apart from a
        // 404 or 500.
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_EQ(r.body, "") << url;
        EXPECT_NE(r.error, "") << url;
    }
}

TEST_F(HttpTest, OnlyHttpIsSpokenAlsoOnRedirects) {
    Http& http = makeClient();
    // Shows first that redirects are followed, so the failures below cannot come from a client
    // that ignores them.
    HttpResponse followed = fetch(http, server.url("/jump?to=/text"));
    EXPECT_TRUE(followed.ok);
    EXPECT_EQ(followed.body, "hello racer");

    // Each scheme is tried directly, through a redirect, or both. The ftp URLs use the live
    // server's port, so a closed port cannot be the reason they fail.
    const std::string refused[] = {
        "file:///etc/hostname",
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/text",
        server.url("/jump?to=file:///etc/hostname"),
        server.url("/jump?to=ftp://127.0.0.1:" + std::to_string(server.port()) + "/text"),
        server.url("/jump?to=gopher://127.0.0.1/"),
        server.url("/loop"),  // too many redirects
    };
    for (const auto& url : refused) {
        HttpResponse r = fetch(http, url);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.body, "") << url;
        EXPECT_NE(r.error, "") << url;
    }
}

TEST_F(HttpTest, CancelledRequestsNeverCallBackEvenWhenTheirAnswerIsQueued) {
    Http& http = makeClient();
    int cancelledCalls = 0;
    // Shared by the plain requests, while the download below counts into the same variable, so one
    // check at the end covers them together.
    auto never = [&](const HttpResponse&) { ++cancelledCalls; };

    // An answer already waiting in the queue is dropped.
    RequestId quick = http.get(scene, server.url("/text"), never);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (queue.pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Without an answer in the queue, the cancel below would test a running transfer instead of a
    // waiting answer, so the test stops here.
    ASSERT_GT(queue.pending(), 0u);
    http.cancel(quick);

    // So are transfers still running, one by one or by owner.
    OwnerId other = owners.create();
    RequestId slow = http.get(scene, server.url("/slow"), never);
    // Both requests of `other` go with one cancelOwner call, while `slow` belongs to `scene` and
    // is cancelled by its id.
    http.get(other, server.url("/slow"), never);
    http.download(other, server.url("/stalled"), dir / "pack.zip",
                  [&](const DownloadEvent&) { ++cancelledCalls; });
    http.cancel(slow);
    http.cancelOwner(other);
    // Holds right after the cancel calls, with no draining in between.
    EXPECT_EQ(http.outstanding(), 0u);

    // The client goes on serving.
    HttpResponse after = fetch(http, server.url("/text"));
    EXPECT_TRUE(after.ok);
    // The partial file may be removed a little after the cancel returns, so this waits. The drains
    // here and in fetch would also run any callback that had slipped through.
    EXPECT_TRUE(drainUntil(queue, [&] { return filesIn(dir).empty(); }));
    queue.drain();
    EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(HttpTest, AnswerForAReleasedOwnerIsDropped) {
    Http& http = makeClient();
    OwnerId leaving = owners.create();
    int leavingCalls = 0;
    http.get(leaving, server.url("/text"), [&](const HttpResponse&) { ++leavingCalls; });
    // Unlike cancelOwner this does not go through the client, so the request stays outstanding
    // until its answer is drained.
    owners.release(leaving);
    // The dropped answer still passes through the queue and the client forgets the request.
    ASSERT_TRUE(drainUntil(queue, [&] { return http.outstanding() == 0; }));
    EXPECT_EQ(leavingCalls, 0);
}

TEST_F(HttpTest, DownloadReportsProgressAndPutsTheFileInPlace) {
    Http& http = makeClient();
    const fs::path destination = dir / "pack.zip";
    std::vector<DownloadEvent> events = downloadAll(http, server.url("/file"), destination);

    // At the least one began, one progress and one ended event. The loop below relies on this, as
    // it looks at what lies between the first and the last.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().phase, DownloadEvent::Phase::began);
    const DownloadEvent& ended = events.back();
    EXPECT_TRUE(ended.ok) << ended.error;
    EXPECT_EQ(ended.status, 200);
    EXPECT_EQ(ended.fileName, "pack.zip");
    EXPECT_EQ(ended.directory, dir.string());
    std::int64_t lastBytes = 0;
    int progressEvents = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].phase, DownloadEvent::Phase::progress);
        EXPECT_EQ(events[i].estimatedTotal, static_cast<std::int64_t>(kFileBytes));
        // Equal values are allowed, since two reports may see the same count, but the count must
        // not go back.
        EXPECT_GE(events[i].bytes, lastBytes);
        lastBytes = events[i].bytes;
        ++progressEvents;
    }
    EXPECT_GE(progressEvents, 1);
    // The last progress event already reports the full 262144 bytes, before the ended event.
    EXPECT_EQ(lastBytes, static_cast<std::int64_t>(kFileBytes));
    EXPECT_EQ(readFile(destination), fileBody());
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"pack.zip"});
}

TEST_F(HttpTest, FailedDownloadLeavesNoFileAndKeepsWhatWasThere) {
    Http& http = makeClient();
    struct Case {
        std::string url;
        long status;
    } cases[] = {
        {server.url("/status/404"), 404},
        {server.url("/broken"), 200},  // cut off after a quarter
        {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/file", 0},
    };
    for (const auto& c : cases) {
        const fs::path fresh = dir / "fresh.zip";
        // Rewritten for each case. The stream is a temporary, so the file is flushed and closed
        // before the download starts.
        const fs::path kept = dir / "kept.zip";
        { std::ofstream(kept) << "old pack"; }
        for (const fs::path& destination : {fresh, kept}) {
            std::vector<DownloadEvent> events = downloadAll(http, c.url, destination);
            ASSERT_FALSE(events.empty());
            EXPECT_FALSE(events.back().ok) << c.url;
            EXPECT_EQ(events.back().status, c.status) << c.url;
            EXPECT_NE(events.back().error, "") << c.url;
        }
        EXPECT_FALSE(fs::exists(fresh)) << c.url;
        EXPECT_EQ(readFile(kept), "old pack") << c.url;
        // The exact list rules out `fresh.zip` as well as a partial file left under another name.
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"kept.zip"}) << c.url;
    }
    // A folder that does not exist cannot take the file.
    std::vector<DownloadEvent> events = downloadAll(http, server.url("/file"), dir / "no" / "x");
    EXPECT_FALSE(events.back().ok);
}

TEST_F(HttpTest, ADownloadPastItsLimitFailsAndLeavesNoFile) {
    Http& http = makeClient();
    // 262144 bytes pass a limit of 262144 and fail one of 262143. Without an announced size, a
    // limit of 102400 is passed by the seventh piece (7 * 16384 = 114688), while 8 MiB leaves room
    // for the full 4 MiB.
    struct Case {
        std::string path;
        std::uint64_t maxBytes;
        bool ok;
    } cases[] = {
        {"/file", kFileBytes, true},          // exactly the limit
        {"/file", kFileBytes - 1, false},     // announced larger
        {"/unannounced", 100 * 1024, false},  // found larger on the way
        {"/unannounced", std::uint64_t{8} << 20, true},
    };
    for (const Case& c : cases) {
        std::vector<DownloadEvent> events;
        http.download(
            scene, server.url(c.path), dir / "pack.zip",
            [&](const DownloadEvent& e) { events.push_back(e); }, c.maxBytes);
        ASSERT_TRUE(drainUntil(queue, [&] {
            return !events.empty() && events.back().phase == DownloadEvent::Phase::ended;
        }));
        EXPECT_EQ(events.back().ok, c.ok) << c.path << " " << c.maxBytes;
        if (!c.ok) {
            EXPECT_NE(events.back().error.find("larger than"), std::string::npos)
                << events.back().error;
            // The reported count stays within the limit even when more data was on its way.
            EXPECT_LE(events.back().bytes, static_cast<std::int64_t>(c.maxBytes));
            EXPECT_TRUE(filesIn(dir).empty()) << c.path << " " << c.maxBytes;
        }
        // A successful case leaves its file behind, and the next one may expect an empty folder.
        // Removing a file that is not there is no error.
        fs::remove(dir / "pack.zip");
    }
}

TEST_F(HttpTest, CancelledDownloadRemovesItsPartialFile) {
    Http& http = makeClient();
    std::vector<DownloadEvent> events;
    RequestId id = http.download(scene, server.url("/stalled"), dir / "pack.zip",
                                 [&](const DownloadEvent& e) { events.push_back(e); });
    // Waits for the first event, so that the cancel meets a download that has begun and has its
    // partial file on disk.
    ASSERT_TRUE(drainUntil(queue, [&] { return !events.empty(); }));
    EXPECT_EQ(events.front().phase, DownloadEvent::Phase::began);
    EXPECT_FALSE(filesIn(dir).empty());  // the partial file
    std::size_t seen = events.size();
    http.cancel(id);
    // The wait keeps draining the queue, so an event delivered after the cancel would show up in
    // the count compared below.
    EXPECT_TRUE(drainUntil(queue, [&] { return filesIn(dir).empty(); }));
    EXPECT_EQ(events.size(), seen);
}

TEST_F(HttpTest, DestroyingTheClientAbandonsEverythingPromptly) {
    Http& http = makeClient();
    int calls = 0;
    http.get(scene, server.url("/slow"), [&](const HttpResponse&) { ++calls; });
    http.download(scene, server.url("/stalled"), dir / "pack.zip",
                  [&](const DownloadEvent&) { ++calls; });
    // Let the download start writing, then pull the plug.
    ASSERT_TRUE(drainUntil(queue, [&] { return calls > 0; }));
    // Forgets the events from before the destruction, so the final check counts later calls alone.
    calls = 0;
    // The folder is checked below without waiting, so the partial file must be gone when the
    // destructor returns. The queue outlives the client and is drained once more to run anything
    // still in it.
    client.reset();
    queue.drain();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(HttpTest, TcpConnectTestOpensAConnectionOnlyWhereSomeoneListens) {
    struct Case {
        std::string host;
        int port;
        bool open;
    } cases[] = {
        {"127.0.0.1", server.port(), true}, {"127.0.0.1", closedLoopbackPort(), false},
        {"", server.port(), false},         {"127.0.0.1", 0, false},
        {"127.0.0.1", 70000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tcpConnectTest(c.host, c.port, 2000), c.open) << c.host << ":" << c.port;
}

}  // namespace
}  // namespace engine
