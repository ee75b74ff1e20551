// A reachability check: open a TCP connection and close it again at once.
//
// It blocks its caller, up to `timeoutMs` for the name look-up and the connection together, so
// run it off the event thread and hand its outcome back through the event queue.
#pragma once

#include <string>

namespace engine {

// True when a TCP connection to `host` (a name or an address) on `port` (1..65535) opens within
// `timeoutMs` milliseconds. Every address the name resolves to is tried in turn until the time
// is up. Sends nothing; the connection is closed as soon as it stands.
bool tcpConnectTest(const std::string& host, int port, int timeoutMs);

}  // namespace engine
