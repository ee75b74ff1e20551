// The one cleaning of a typed name (team names, the online user name and its search): the
// characters that would break the comma-separated lists and the quoted texts a name travels in
// are dropped wherever they stand. Nothing else changes: no trimming, no case change, no length
// limit (each caller applies its own).
#pragma once

#include <string>
#include <string_view>

namespace screens {

// `text` without any apostrophe, comma, slash or double quote.
std::string CleanName(std::string_view text);

}  // namespace screens
