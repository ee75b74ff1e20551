// The one UTF-8 rule the console and the text fields share: what a well-formed character is.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::utf8 {

// Length of the well-formed character at `pos`, or 0 when the bytes there are not one (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF or a cut sequence).
std::size_t wellFormedLength(std::string_view text, std::size_t pos);

// Whether the well-formed `character` is one a line of shown text must not hold: C0 and C1
// controls and DEL, and the bidirectional embeddings, overrides and isolates, which reorder
// whatever follows them.
bool isLineControl(std::string_view character);

}  // namespace engine::utf8
