// The reference game server: what the game talks to online, small enough to run beside it.
//
// It answers the game's account, race list, download and upload requests under "/drovik/",
// the path recorder's upload ("/drovik/blah.php"), the HD pack under "/quenly/" and
// "/track<N>.tar", and the list server's more-games list and house advert under "/apps/",
// with the advert consent look-up at "/consent/is_eu.json" ("?eea=1" answers as inside the
// EEA). Answers are plain text in the forms the game reads; a request it refuses gets a status
// of 400 or more and changes nothing.
//
// Every body is read whole up to Options::maxBodyBytes; a larger one gets 413. Connections are
// served by a pool of threads; one that sends nothing, stops half-way through a request or
// trickles it past its deadline is closed, and one address is served on a few threads at most,
// so slow clients hold up no one else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

// The largest body the game sends is a recorded drive, Base64-encoded: a ten-lap race of the
// five-minute upload limit is about 100 KB, a long path recording a few hundred.
inline constexpr std::size_t kDefaultMaxBodyBytes = 2 * 1024 * 1024;

struct Options {
    // Folder of the database (drovik-server.sqlite) and of the recorder's uploads
    // (recordings/); made when missing.
    std::filesystem::path dbDir;
    // Folder of the HD tiles "trax<T>_<PP>.jpg". Empty or without tiles: the HD paths answer 404.
    std::filesystem::path hdDir;
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // A connection that sends nothing for this long between requests is closed. Whole seconds,
    // at least 1: the HTTP library counts this wait in seconds.
    int idleTimeoutSeconds = 5;
    // A request that stops arriving for this long, mid-way, is dropped.
    int readTimeoutMs = 5000;
    // A request, headers and body, must arrive whole within this long of its first byte,
    // however it trickles.
    int requestDeadlineMs = 5000;
    // Connections of one address served at once; up to maxWaitingPerAddress more wait (holding
    // no thread) for one of them to end, and further ones are closed at once.
    int maxConnectionsPerAddress = 32;
    int maxWaitingPerAddress = 64;
    int writeTimeoutMs = 5000;
    // Connections served at once; more wait for a free thread. Kept above what one address may
    // hold, so that one address never takes them all.
    int threads = 64;
    // One line per request and per problem. Null: standard error. Called from the serving
    // threads, one call at a time.
    std::function<void(std::string_view)> log;
};

class ReferenceServer {
  public:
    using Options = server::Options;

    explicit ReferenceServer(Options options);
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // Opens the database and serves on host:port (0: a free port) on threads of its own;
    // returns once connections are accepted. False, with a log line, when the database cannot
    // be opened or the address not bound, or when it is serving already.
    bool start(const std::string& host, int port);
    // The port served on; 0 before start().
    int port() const { return port_; }
    // Stops serving and waits for the threads. Idempotent; the destructor calls it.
    void stop();

    const Options& options() const { return options_; }
    std::filesystem::path databaseFile() const;
    std::filesystem::path recordingsDir() const;

  private:
    struct State;

    Options options_;
    std::unique_ptr<State> state_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace server
