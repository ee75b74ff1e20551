#include "screens/clean_name.h"

namespace screens {

std::string CleanName(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        // Plain ASCII bytes only: they never occur inside a multi-byte UTF-8 character.
        if (c == '\'' || c == ',' || c == '/' || c == '"') continue;
        cleaned += c;
    }
    return cleaned;
}

}  // namespace screens
