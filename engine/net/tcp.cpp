// The look-up runs on a helper thread so that the time-out covers it too: getaddrinfo has no
// time-out of its own and a dead name server would otherwise hold the event thread for as long
// as the resolver likes. A look-up that outlives its time-out is left to finish on its own and
// frees its result itself.
#include "engine/net/tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) freeaddrinfo(head);
    }
};

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    addrinfo* result = nullptr;
};

addrinfo hintsFor(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    return hints;
}

// Resolves `host`, giving up at `deadline`. Addresses need no look-up and return at once.
addrinfo* resolve(const std::string& host, const std::string& service, Clock::time_point deadline) {
    addrinfo hints = hintsFor(AI_NUMERICHOST);
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) == 0) return result;

    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service] {
            addrinfo hints = hintsFor(0);
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
            std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (found) freeaddrinfo(found);
                return;
            }
            lookup->result = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        return nullptr;
    }
    return lookup->result;
}

int msUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool connectOne(const addrinfo& address, Clock::time_point deadline) {
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      address.ai_protocol);
    if (fd < 0) return false;
    bool connected = false;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        for (;;) {
            int ready = ::poll(&waiting, 1, msUntil(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                connected =
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            break;
        }
    }
    ::close(fd);
    return connected;
}

}  // namespace

bool tcpConnectTest(const std::string& host, int port, int timeoutMs) {
    if (host.empty() || port < 1 || port > 65535 || timeoutMs <= 0) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    AddressList addresses{resolve(host, std::to_string(port), deadline)};
    for (addrinfo* a = addresses.head; a; a = a->ai_next) {
        if (Clock::now() >= deadline) break;
        if (connectOne(*a, deadline)) return true;
    }
    return false;
}

}  // namespace engine
