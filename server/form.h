// Reading what the game sends: form bodies, whole numbers and race records. Everything that
// arrives is outside input; these functions say "no" rather than guess.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// "%XX" escapes decoded; with `plusIsBlank` "+" becomes a blank as the form encoding says.
// Nothing on a broken escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank);

// A body of "name=value" fields joined by "&". Values are kept as sent and decoded on reading,
// because one field (the Base64 text of an upload) arrives with its "+" characters unescaped.
class Form {
  public:
    static Form parse(std::string_view body);

    bool has(std::string_view name) const { return raw_.count(std::string(name)) > 0; }
    // The value decoded as a form value; nothing when missing or badly escaped.
    std::optional<std::string> text(std::string_view name) const;
    // The value with only its "%XX" escapes decoded ("+" stays "+"): for Base64 text.
    std::optional<std::string> base64Text(std::string_view name) const;

  private:
    std::map<std::string, std::string, std::less<>> raw_;  // the first field of each name wins
};

// A whole decimal number of digits only (no sign, blank, fraction or exponent) within
// [minValue, maxValue]; nothing otherwise.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t minValue,
                                        std::int64_t maxValue);

// A race record as the race scene writes one: one or more finite plain decimals ("-" allowed,
// an optional fraction, nothing else), each followed by ",", and optionally one closing "/".
bool isRecordedPath(std::string_view text);

// A user name the lists can carry: 1 to kMaxUserNameBytes bytes, no control character and none
// of the characters that the lists use as separators or that the game's name cleaning removes
// (' , / ").
inline constexpr std::size_t kMaxUserNameBytes = 100;
bool isListableUserName(std::string_view name);

}  // namespace server
