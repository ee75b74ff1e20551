/*
 * Cuts a text by searching onward from the end of the last match; the pieces are copies, so they
 * outlive the text.
 */
#include "startup/split.h"

namespace startup {

std::vector<std::string> splitit(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t position = 0;
    if (!separator.empty()) {
        for (std::size_t found; (found = text.find(separator, position)) != text.npos;) {
            // True only for a separator at the very start: ",a,,b" split on "," gives "a", "" and
            // "b".
            bool firstAndEmpty = position == 0 && found == 0;
            if (!firstAndEmpty) pieces.emplace_back(text.substr(position, found - position));
            position = found + separator.size();
        }
    }
    if (position < text.size()) pieces.emplace_back(text.substr(position));
    return pieces;
}

std::vector<std::string> splitad(std::string_view text, std::string_view separator,
                                 std::vector<std::string> list) {
    std::size_t position = 0;
    if (!separator.empty()) {
        for (std::size_t found; (found = text.find(separator, position)) != text.npos;) {
            list.emplace_back(text.substr(position, found - position));
            position = found + separator.size();
        }
    }
    // position may equal text.size(), where substr returns an empty piece instead of throwing:
    // "a," gives "a" and "".
    list.emplace_back(text.substr(position));
    return list;
}

}  // namespace startup
