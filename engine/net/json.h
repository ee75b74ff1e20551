// JSON decoding for outside texts (server answers, the consent file). nlohmann-json is the
// decoder; this only turns its exceptions into a console line and an empty result.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace engine {

// The value `text` holds, or nothing when it is not JSON (an empty text included); then a
// console line names `source` and where the text broke. Never throws.
std::optional<nlohmann::json> parseJson(std::string_view text, std::string_view source = "JSON");

}  // namespace engine
