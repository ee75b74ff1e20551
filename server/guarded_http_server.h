// The HTTP server of the reference server, hardened against clients that trickle.
//
// The library times out only single reads, so a client that sends one byte a second keeps a
// serving thread forever, and sixteen of them stall the server. Here each request must arrive
// whole, headers and body, within a deadline from its first byte, and one address gets at most
// a few serving threads at once: its further connections wait, holding no thread, until one of
// its own ends, and past a bound they are closed at once. So slow clients hold up only
// themselves and others of their address.
#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace server {

struct ConnectionLimits {
    // Time for one request to arrive whole, from its first byte.
    std::chrono::milliseconds requestDeadline{5000};
    // Connections of one address served at once, and waiting beyond those.
    int servedPerAddress = 32;
    int waitingPerAddress = 64;
};

class GuardedHttpServer : public httplib::Server {
  public:
    using Log = std::function<void(std::string)>;

    GuardedHttpServer(ConnectionLimits limits, Log log);
    // Closes the connections still waiting; stop() and the serving threads are done by then.
    ~GuardedHttpServer() override;

  private:
    struct Address {
        int served = 0;
        std::deque<socket_t> waiting;
    };

    bool process_and_close_socket(socket_t sock) override;
    // One connection's requests, kept alive as the library would, each under the deadline.
    void serve(socket_t sock);
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

    const ConnectionLimits limits_;
    const Log log_;
    std::mutex mutex_;
    std::map<std::string, Address> addresses_;  // by peer address, while it has connections
};

}  // namespace server
