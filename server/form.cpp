/*
 * Turns request text into checked values, and answers nothing or false when the text does not fit.
 * Form::parse splits a body into fields and decodes only the names; text() and base64Text() decode
 * a value when it is asked for, each with its own reading of "+". The remaining functions are
 * independent checks that keep no state, for numbers, race records and user names.
 */
#include "server/form.h"

#include <charconv>
#include <cmath>

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A finite plain decimal: optional "-", digits, optional "." and digits; at least one digit.
bool isPlainDecimal(std::string_view piece) {
    std::size_t i = 0;
    if (i < piece.size() && piece[i] == '-') ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "-" and
    // "." do not.
    std::size_t digits = 0;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
    if (i < piece.size() && piece[i] == '.') {
        ++i;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
    }
    if (digits == 0 || i != piece.size()) return false;
    double value = 0;
    // The shape alone does not bound the size: a number of 400 digits gets this far, and
    // from_chars reports it as out of range.
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return ec == std::errc{} && end == piece.data() + piece.size() && std::isfinite(value);
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%4" has size 2 and fails as 0 + 2 >= 2,
            // while "%41" has size 3 and goes on.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the letter A. Any byte can come out, zero and control
            // characters included, so callers check the decoded text.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

Form Form::parse(std::string_view body) {
    Form form;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        // Without a further "&" amp is npos, and substr then takes the whole rest as the last
        // field.
        std::string_view field = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (field.empty()) continue;
        std::size_t equals = field.find('=');
        auto name = percentDecode(field.substr(0, equals), true);
        if (!name) continue;  // a field nobody can name is no field of ours
        // A field without "=" counts as present with an empty value, so has() is true for it.
        std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : field.substr(equals + 1);
        // emplace leaves an existing entry alone, so in "a=1&a=2" the value stays "1".
        form.raw_.emplace(std::move(*name), std::string(value));
    }
    return form;
}

std::optional<std::string> Form::text(std::string_view name) const {
    auto it = raw_.find(name);
    if (it == raw_.end()) return std::nullopt;
    return percentDecode(it->second, true);
}

std::optional<std::string> Form::base64Text(std::string_view name) const {
    auto it = raw_.find(name);
    if (it == raw_.end()) return std::nullopt;
    return percentDecode(it->second, false);
}

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t minValue,
                                        std::int64_t maxValue) {
    // 18 digits always fit into 64 signed bits, whose maximum has 19. Leading zeros count towards
    // the limit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < minValue || value > maxValue) return std::nullopt;
    return value;
}

bool isRecordedPath(std::string_view text) {
    // Peeled from the end: "1,2.5,/" loses the slash, then the required comma, and the loop checks
    // "1" and "2.5". An empty piece, as in "1,,2,", has no digits and fails.
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text.empty() || text.back() != ',') return false;
    text.remove_suffix(1);
    while (true) {
        std::size_t comma = text.find(',');
        if (!isPlainDecimal(text.substr(0, comma))) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool isListableUserName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUserNameBytes) return false;
    // Read as unsigned, because bytes of 0x80 and above, as in UTF-8 names, could otherwise be
    // negative and fail the control character test.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        if (c == '\'' || c == ',' || c == '/' || c == '"') return false;
    }
    return true;
}

}  // namespace server
