/*
 * Checks the text conversions used for web requests: Base64 both ways, percent encoding and JSON
 * parsing. Fixed tables pin the exact output, random bytes check longer round trips, and malformed
 * input has to give an empty optional instead of a partial value.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/console.h"
#include "engine/net/base64.h"
#include "engine/net/http.h"
#include "engine/net/json.h"

namespace engine {
namespace {

TEST(Base64, EncodesStandardAlphabetWithPaddingAndDecodesBack) {
    // `bytes` is a `std::string` with its own length because one row holds zero bytes, which would
    // end a C string.
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xfb\xff", "+/8="},
        {"12,-3.5,90,20,\n/", "MTIsLTMuNSw5MCwyMCwKLw=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, LongInputsRoundTrip) {
    std::mt19937 draw(7);
    // 49152 is divisible by 3 and needs no padding, while its neighbours need one and two "=". For
    // 49153 the length is 49155 / 3 * 4 = 65540.
    for (std::size_t size : {49151u, 49152u, 49153u, 200001u}) {
        std::string bytes(size, '\0');
        for (auto& b : bytes) b = static_cast<char>(draw());
        std::string text = base64Encode(bytes);
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(base64Decode(text), bytes) << size;
    }
}

// Whitespace, a missing or misplaced "=" and the "-" and "_" of the URL variant are errors, not
// skipped.
TEST(Base64, RejectsTextsOutsideTheAlphabet) {
    for (const char* text : {"Zm9", "Zm9v!AAA", "Zm=v", "Zm9v\n", " Zm9v",
                             "====", "A===", "Zm9v Zm9v", "Zm9-", "Zm9_"})
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
    struct Case {
        std::string text;
        const char* encoded;
    } cases[] = {
        {"Racer_1-2.3~", "Racer_1-2.3~"},
        {"Max & Co=1+1%", "Max%20%26%20Co%3D1%2B1%25"},
        {"a/b?c", "a%2Fb%3Fc"},
        {"\xc3\xa9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(urlEncode(c.text), c.encoded) << c.text;
}

TEST(ParseJson, GivesTheValueOrNothingWithAConsoleLine) {
    auto value = parseJson(R"({"is_request_in_eea_or_unknown": true, "n": [1, 2]})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["is_request_in_eea_or_unknown"], true);
    EXPECT_EQ((*value)["n"].size(), 2u);

    // "{} extra" starts with a complete value, so this also requires the whole text to be used up.
    // The new capture in each round ties the console line to its own input.
    for (const char* broken : {"", "{", R"({"a": })", "<html>error</html>", "{} extra"}) {
        ConsoleCapture capture;
        EXPECT_EQ(parseJson(broken, "is_eu.json"), std::nullopt) << broken;
        EXPECT_TRUE(capture.contains("is_eu.json")) << broken;
    }
}

}  // namespace
}  // namespace engine
