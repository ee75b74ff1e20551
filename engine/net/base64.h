// Standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks), as the uploads send it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Encodes any bytes.
std::string base64Encode(std::string_view bytes);

// Decodes a text made only of the alphabet with its padding (length a multiple of 4, "=" only
// at the end); anything else, blanks and line breaks included, gives nothing.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace engine
