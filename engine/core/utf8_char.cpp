/*
 * Decodes one UTF-8 character to find its length, and recognises controls and reordering marks by
 * their raw bytes alone, which works only on a character already found well-formed.
 */
#include "engine/core/utf8_char.h"

namespace engine::utf8 {

// `pos` must lie inside `s`, since the lead byte is read before any bounds check.
std::size_t wellFormedLength(std::string_view s, std::size_t pos) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = at(pos);
    std::size_t len;
    char32_t cp;
    if (lead < 0x80) return 1;
    // C0 and C1 could start only overlong forms, so refusing them here spares two-byte characters
    // the later range check.
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((at(pos + i) & 0xC0) != 0x80) return 0;
        // For E2 80 AE, cp grows from 0x2 to 0x80 to 0x202E.
        cp = (cp << 6) | (at(pos + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool isLineControl(std::string_view character) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    if (character.size() == 1) return at(0) < 0x20 || at(0) == 0x7F;
    if (character.size() == 2) return at(0) == 0xC2 && at(1) < 0xA0;  // U+0080..U+009F
    if (character.size() != 3 || at(0) != 0xE2) return false;
    if (at(1) == 0x80) return at(2) >= 0xAA && at(2) <= 0xAE;  // U+202A..U+202E
    if (at(1) == 0x81) return at(2) >= 0xA6 && at(2) <= 0xA9;  // U+2066..U+2069
    return false;
}

}  // namespace engine::utf8
