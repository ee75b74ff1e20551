/*
 * Builds a mail link by plain string work, with no state kept between calls. mailtoUrl writes the
 * separators itself and passes every field through percentEncode, so a "?", "&" or "," inside a
 * field cannot be read as one of them. The body goes through crlfLines first, while its line
 * breaks are still raw bytes.
 */
#include "engine/ui/mailto.h"

namespace engine {

namespace {
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Mail line breaks are CRLF whatever the text used.
std::string crlfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Steps over the second half of a CRLF pair, so "a\r\nb" yields one break instead of
            // two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

std::string percentEncode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // A plain char may be signed, and a negative value would index outside kHex. Byte 0xC3
        // gives "%C3".
        unsigned char c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || keep.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string mailtoUrl(const std::vector<std::string>& recipients, std::string_view subject,
                      std::string_view body) {
    std::string url = "mailto:";
    bool first = true;
    for (const auto& address : recipients) {
        if (address.empty()) continue;
        if (!first) url += ',';
        url += percentEncode(address, "@");
        first = false;
    }
    // Whichever field comes first takes the "?", so a body without a subject yields "?body=".
    char separator = '?';
    if (!subject.empty()) {
        url += separator;
        url += "subject=" + percentEncode(subject);
        separator = '&';
    }
    if (!body.empty()) {
        url += separator;
        url += "body=" + percentEncode(crlfLines(body));
    }
    return url;
}

}  // namespace engine
