#include "engine/core/console.h"

#include <cstdio>

#include "engine/core/utf8_char.h"

namespace engine {

namespace {

ConsoleCapture* innermost = nullptr;

void appendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
}

// Appends `text` with every byte a terminal could act on escaped: the controls and reordering
// marks a shown line must not hold, and bytes that are not UTF-8. A tab stays in a line of the
// game's own; `quoting` escapes it too, and quotes and backslashes. Stops once `maxBytes` of `text`
// went in; returns how many did.
std::size_t appendEscaped(std::string& out, std::string_view text, std::size_t maxBytes,
                          bool quoting) {
    std::size_t pos = 0;
    while (pos < text.size() && pos < maxBytes) {
        const std::size_t len = utf8::wellFormedLength(text, pos);
        const auto c = static_cast<unsigned char>(text[pos]);
        const bool control =
            len > 0 && utf8::isLineControl(text.substr(pos, len)) && (c != '\t' || quoting);
        if (len == 0 || control) {
            const std::size_t bytes = len == 0 ? 1 : len;
            for (std::size_t i = 0; i < bytes; ++i)
                appendHex(out, static_cast<unsigned char>(text[pos + i]));
            pos += bytes;
            continue;
        }
        if (quoting && (c == '"' || c == '\\')) out += '\\';
        out.append(text.substr(pos, len));
        pos += len;
    }
    return pos;
}

}  // namespace

void console(std::string_view line) {
    std::string out = escape(line, kConsoleLineBytes);
    std::fprintf(stderr, "%s\n", out.c_str());
    if (innermost) innermost->lines_.push_back(std::move(out));
}

std::string escape(std::string_view text, std::size_t maxBytes) {
    std::string out;
    const std::size_t taken = appendEscaped(out, text, maxBytes, false);
    if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string quote(std::string_view text, std::size_t maxBytes) {
    std::string out = "\"";
    const std::size_t taken = appendEscaped(out, text, maxBytes, true);
    out += '"';
    if (taken < text.size()) {
        out.insert(out.size() - 1, "...");
        out += " (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

ConsoleTally::ConsoleTally(std::string source, int shown)
    : source_(std::move(source)), shown_(shown) {}

ConsoleTally::~ConsoleTally() {
    if (count_ > shown_)
        console(source_ + ": " + std::to_string(count_ - shown_) + " more complaint" +
                (count_ - shown_ > 1 ? "s" : "") + " not shown (" + std::to_string(count_) +
                " in all)");
}

void ConsoleTally::complain(std::string_view line) {
    if (count_++ < shown_) console(line);
}

ConsoleCapture::ConsoleCapture() : outer_(innermost) {
    innermost = this;
}

ConsoleCapture::~ConsoleCapture() {
    innermost = outer_;
}

bool ConsoleCapture::contains(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
