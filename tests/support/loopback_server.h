// A throw-away HTTP server on 127.0.0.1 for tests, on a port the system picks.
//
//   LoopbackServer server;
//   server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("hi", "text/plain");
//   });
//   server.start();
//   ... requests to server.url("/hello") ...
//
// Handlers run on the server's own threads. A handler that must stall (to provoke a time-out)
// calls hold(), which returns early once the server is stopping, so that stop() never waits
// for it. The destructor stops the server. Link the test with `test_loopback_server`.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace drovik::test {

class LoopbackServer {
  public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers here before start().
    httplib::Server& http() { return server_; }

    // A POST handler that gets the whole body, also a form body past the 8 KiB that
    // cpp-httplib otherwise answers with 413 (an upload's Base64 text is larger). The body is
    // handed over as sent; req.params holds only the query. Register before start().
    void postWholeBody(
        const std::string& pattern,
        std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>
            handler) {
        server_.Post(pattern, [handler = std::move(handler)](const httplib::Request& req,
                                                             httplib::Response& res,
                                                             const httplib::ContentReader& read) {
            std::string body;
            read([&](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            handler(req, body, res);
        });
    }

    // Binds 127.0.0.1 on a free port and serves on a thread; returns once it accepts.
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("loopback server: did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Ends every hold(), stops serving and joins the thread. Idempotent.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path` ("/x").
    std::string url(std::string_view path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // For handlers: waits up to `limit`, or until the server is stopping. True when it was
    // stopped early.
    bool hold(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return released_.wait_for(lock, limit, [this] { return stopping_; });
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
};

// A loopback port with nothing listening on it: one the system just handed out and took back.
inline int closedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("closedLoopbackPort: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("closedLoopbackPort: cannot bind");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// A loopback port that drops connection attempts unanswered, as a host behind a firewall does:
// a listener with a queue of one that is filled and never accepted, so that the kernel drops
// every further SYN. A connection attempt to it runs into its time-out rather than a refusal.
class DroppingLoopbackPort {
  public:
    DroppingLoopbackPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("DroppingLoopbackPort: cannot listen");
        port_ = ntohs(address.sin_port);
        // The one place in the queue, taken for good.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler_ < 0 ||
            ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("DroppingLoopbackPort: cannot fill the queue");
    }
    ~DroppingLoopbackPort() {
        ::close(filler_);
        ::close(listener_);
    }
    DroppingLoopbackPort(const DroppingLoopbackPort&) = delete;
    DroppingLoopbackPort& operator=(const DroppingLoopbackPort&) = delete;

    int port() const { return port_; }

  private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

}  // namespace drovik::test
