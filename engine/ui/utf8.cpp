/*
 * Finds character boundaries by stepping over continuation bytes without decoding anything; only
 * the cleaning pass tests whether sequences are well formed, so the other functions count on text
 * that is already valid.
 */
#include "engine/ui/utf8.h"

#include "engine/core/utf8_char.h"

namespace engine::utf8 {

namespace {
// Continuation bytes have the form 10xxxxxx: 0xA9 masked with 0xC0 gives 0x80, while the lead byte
// 0xC3 gives 0xC0.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t previousBoundary(std::string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    if (pos == 0) return 0;
    // In "aé" (3 bytes) from 3 this lands on 2, a continuation byte, and the loop goes on to 1.
    --pos;
    while (pos > 0 && isContinuation(static_cast<unsigned char>(text[pos]))) --pos;
    return pos;
}

std::size_t nextBoundary(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    ++pos;
    while (pos < text.size() && isContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

std::string_view truncateBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The text is longer than maxBytes here, so text[end] exists.
    std::size_t end = maxBytes;
    // Step back to the start of the character that the cut would split.
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string clean(std::string_view text, bool singleLine, bool* changed) {
    std::string out;
    out.reserve(text.size());
    bool removed = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = wellFormedLength(text, pos);
        if (len == 0) {
            removed = true;
            // Skipping one byte only keeps a good character that follows directly.
            ++pos;
            continue;
        }
        if (singleLine && isLineControl(text.substr(pos, len))) {
            removed = true;
        } else {
            out.append(text.substr(pos, len));
        }
        pos += len;
    }
    if (changed) *changed = removed;
    return out;
}

}  // namespace engine::utf8
