/*
 * Turns three settings of one section into an http address, refusing a bad part instead of
 * repairing it. serverUrl puts host and path through their checks, passes the port's limits to the
 * settings reader and joins the parts as they stand. Callers must test the optional before they
 * use it.
 */
#include "startup/server_url.h"

#include "engine/core/console.h"
#include "startup/settings_table.h"

namespace startup {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The dot admits IPv6 notation that ends in a dotted IPv4 part.
bool isHexOrColon(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

}  // namespace

bool isSafeHost(std::string_view host) {
    // 253 characters is the longest a DNS name can be in text form.
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!isHexOrColon(c)) return false;
        return true;
    }
    if (host.front() == '-' || host.front() == '.') return false;
    for (char c : host)
        if (!isAsciiAlnum(c) && c != '.' && c != '-') return false;
    return true;
}

bool isSafeUrlPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > 1024) return false;
    // Bytes from 0x80 up are refused as well, so non-ASCII letters have to be percent-encoded in
    // the setting.
    for (unsigned char c : path)
        if (c <= 0x20 || c >= 0x7f || c == '#' || c == '?' || c == '\\') return false;
    return true;
}

std::optional<std::string> serverUrl(const engine::Settings& settings, std::string_view section,
                                     std::string_view pathKey) {
    std::string host = settings.text(section, setting::kHost);
    std::string path = settings.text(section, pathKey);
    int port = settings.integer(section, setting::kPort, 1, 65535);
    std::string where = "settings: [" + std::string(section) + "] ";
    // The host is checked first, so when both parts are bad only the host is reported.
    if (!isSafeHost(host)) {
        engine::console(where + "host is not a host name or address; no request is made");
        return std::nullopt;
    }
    if (!isSafeUrlPath(path)) {
        engine::console(
            where + std::string(pathKey) +
            " must begin with \"/\" and hold no blank, \"?\" or \"#\"; no request is made");
        return std::nullopt;
    }
    return "http://" + host + ":" + std::to_string(port) + path;
}

}  // namespace startup
