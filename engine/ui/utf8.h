// Small UTF-8 helpers for the text fields: character boundaries, cutting to a byte budget without
// splitting a character, and cleaning typed or stored text of bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Byte offset where the character ending at `pos` begins (0 when `pos` is 0).
std::size_t previousBoundary(std::string_view text, std::size_t pos);
// Byte offset just past the character that begins at `pos` (text.size() at the end).
std::size_t nextBoundary(std::string_view text, std::size_t pos);

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
// `text` must be valid UTF-8.
std::string_view truncateBytes(std::string_view text, std::size_t maxBytes);

// `text` with every byte that does not belong to a well-formed UTF-8 character removed, and, when
// `singleLine` is set, every control character (U+0000..U+001F, U+007F..U+009F) and every
// bidirectional embedding, override or isolate (U+202A..U+202E, U+2066..U+2069) removed too.
// `changed` (optional) says whether anything was removed.
std::string clean(std::string_view text, bool singleLine, bool* changed = nullptr);

}  // namespace engine::utf8
