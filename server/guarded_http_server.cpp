/*
 * Serves each connection on a pool thread while capping how many threads one peer address can
 * hold. A new socket is served, parked in its address's queue or closed; a thread that ends a
 * connection takes the next parked one itself before it returns to the pool. Requests of one
 * connection share a stream that keeps unread bytes and ends reads at the current request's
 * deadline. The per-address table is touched only under the mutex, which is not held while a
 * connection is served.
 */
#include "server/guarded_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Between two requests a connection is looked at this often, so that stop() is not kept
// waiting for a client that says nothing.
constexpr int kIdleSliceMs = 100;

// Clamped at 0 because poll() takes a negative time-out as "wait forever", which a deadline
// already past must not cause.
int msUntil(Clock::time_point when) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// poll() for one event, restarted when a signal breaks in. True when the event came.
bool waitFor(socket_t sock, short event, int timeoutMs) {
    // poll() reports hang-ups and errors unasked, so true can also mean that the next recv() or
    // send() will fail at once.
    pollfd ready{sock, event, 0};
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int n = ::poll(&ready, 1, msUntil(until));
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

std::string peerAddress(socket_t sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    std::string ip;
    int port = 0;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
    return ip;
}

void closeSocket(socket_t sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

// A connection's stream whose reads end at the request's deadline as well as at the read
// time-out.
class DeadlineStream : public httplib::Stream {
  public:
    DeadlineStream(socket_t sock, std::chrono::microseconds readTimeout,
                   std::chrono::microseconds writeTimeout)
        : sock_(sock),
          readTimeoutMs_(static_cast<int>(readTimeout.count() / 1000)),
          writeTimeoutMs_(static_cast<int>(writeTimeout.count() / 1000)) {}

    // Must come before a request's first read; otherwise the old deadline, or at first the clock's
    // epoch, still applies and the waits shrink to 0.
    void startRequest(Clock::time_point deadline) { deadline_ = deadline; }
    // Bytes already read past the last request (a client may send the next one at once).
    bool hasBuffered() const { return start_ < end_; }

    bool is_readable() const override {
        return hasBuffered() || waitFor(sock_, POLLIN, readWaitMs());
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeoutMs_); }

    // Hands out what one recv() brought, perhaps less than asked, and keeps the rest for the next
    // read, even when it belongs to the next request. 0 means the peer closed, -1 a time-out or an
    // error.
    ssize_t read(char* ptr, size_t size) override {
        if (start_ == end_) {
            if (!waitFor(sock_, POLLIN, readWaitMs())) return -1;
            ssize_t n;
            do {
                n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            start_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - start_);
        std::copy_n(buffer_ + start_, n, ptr);
        start_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            // Without MSG_NOSIGNAL a client that hung up could end the whole process with SIGPIPE.
            // A partial send returns its count.
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    // With a 2000 ms read time-out and 300 ms left to the deadline, a read waits 300 ms.
    int readWaitMs() const { return std::min(readTimeoutMs_, msUntil(deadline_)); }

    socket_t sock_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    Clock::time_point deadline_{};
    char buffer_[4096];
    size_t start_ = 0, end_ = 0;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits, Log log)
    : limits_(limits), log_(std::move(log)) {}

GuardedHttpServer::~GuardedHttpServer() {
    std::lock_guard lock(mutex_);
    for (auto& [address, state] : addresses_)
        for (socket_t sock : state.waiting) closeSocket(sock);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    const std::string address = peerAddress(sock);
    {
        std::lock_guard lock(mutex_);
        Address& state = addresses_[address];
        // At least 1, since with 0 a connection would be queued with no thread of its address to
        // pick it up. With limits of 32 and 64, connections 33 to 96 wait and the 97th is closed.
        if (state.served >= std::max(1, limits_.servedPerAddress)) {
            if (static_cast<int>(state.waiting.size()) < limits_.waitingPerAddress) {
                // Served by a thread of this address when one of its connections ends.
                state.waiting.push_back(sock);
                return true;
            }
            closeSocket(sock);
            // Runs with mutex_ held, so the log callback must not lead back into anything that
            // takes it.
            log_("drovik-server: too many connections from " + address + "; one closed");
            return false;
        }
        ++state.served;
    }
    for (;;) {
        serve(sock);
        std::lock_guard lock(mutex_);
        Address& state = addresses_[address];
        if (stopping()) {
            for (socket_t waiting : state.waiting) closeSocket(waiting);
            state.waiting.clear();
        }
        if (state.waiting.empty()) {
            // Dropping the entry at 0 keeps the table from growing with each address ever seen.
            if (--state.served == 0) addresses_.erase(address);
            return true;
        }
        // The waiting connection inherits this thread's place, so served stays unchanged. Sockets
        // wait only while served is at least 1, so some thread is there to find them.
        sock = state.waiting.front();
        state.waiting.pop_front();
    }
}

void GuardedHttpServer::serve(socket_t sock) {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    DeadlineStream stream(sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                          seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    const auto idleMs = static_cast<int>(keep_alive_timeout_sec_ * 1000);
    for (std::size_t count = keep_alive_max_count_; count > 0 && !stopping(); --count) {
        // The next request's first byte, or the end of an idle connection.
        bool arrived = stream.hasBuffered();
        for (auto until = Clock::now() + std::chrono::milliseconds(idleMs);
             !arrived && !stopping() && Clock::now() < until;)
            arrived = waitFor(sock, POLLIN, std::min(kIdleSliceMs, msUntil(until)));
        if (!arrived || stopping()) break;
        // Each request gets a fresh deadline, and the idle time before its first byte does not
        // count against it.
        stream.startRequest(Clock::now() + limits_.requestDeadline);
        bool connectionClosed = false;
        // On the last request allowed, the library is told to close the connection after its
        // answer.
        if (!process_request(stream, count == 1, connectionClosed, nullptr) || connectionClosed)
            break;
    }
    closeSocket(sock);
}

}  // namespace server
