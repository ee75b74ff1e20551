/*
 * Decodes a text in one pass, giving the complete value or nothing, never a part.
 */
#include "engine/net/json.h"

#include <string>

#include "engine/core/console.h"

namespace engine {

std::optional<nlohmann::json> parseJson(std::string_view text, std::string_view source) {
    try {
        // Text left after the first value throws too, as in `{} x`.
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        console(std::string(source) + ": not valid JSON (" + error.what() + ")");
        return std::nullopt;
    }
}

}  // namespace engine
