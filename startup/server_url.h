// Addresses of the game's servers, built from settings.ini ([game_server], [list_server]): host,
// port and a path setting. The settings are the user's to edit, so they are checked before they
// become an address: a host of letters, digits, "." and "-" (or an IPv6 address in brackets), a
// port from 1 to 65535 and a path that begins with "/" and holds no blank or control character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/store/settings.h"

namespace startup {

// "http://<host>:<port><path>", or nothing (with a console line) when a part is refused.
std::optional<std::string> serverUrl(const engine::Settings& settings, std::string_view section,
                                     std::string_view pathKey);

bool isSafeHost(std::string_view host);
bool isSafeUrlPath(std::string_view path);

}  // namespace startup
