#include "engine/ui/utf8.h"

#include <gtest/gtest.h>

namespace engine::utf8 {
namespace {

TEST(Utf8Test, CleanKeepsCharactersAndDropsBrokenBytes) {
    struct Case {
        std::string in, out;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"Grüße €😀", "Grüße €😀", false},
        {"a\xff"
         "b",
         "ab", true},
        {"a\xc3", "a", true},              // cut off at the end
        {"\xc0\xaf", "", true},            // overlong "/"
        {"\xed\xa0\x80x", "x", true},      // a surrogate
        {"\xf4\x90\x80\x80y", "y", true},  // past U+10FFFF
        {"a\tb\nc\x7f", "abc", true},      // control characters in a single line
        {"a\xc2\x85"
         "b\xc2\xa0",
         "ab\xc2\xa0", true},  // a C1 control goes, the no-break blank stays
        {"\xe2\x80\xae"
         "dr\xe2\x81\xa6"
         "ow\xe2\x80\x8f",
         "drow\xe2\x80\x8f", true},  // overrides and isolates go, a direction mark stays
    };
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(clean(c.in, true, &changed), c.out) << c.in;
        EXPECT_EQ(changed, c.changed) << c.in;
    }
    EXPECT_EQ(clean("a\nb", false), "a\nb");
}

TEST(Utf8Test, TruncateStopsBeforeASplitCharacter) {
    const std::string text = "aé€😀";  // boundaries at 0, 1, 3, 6, 10
    // A limit inside a character falls back to the boundary before it: 5 lies within "€" (3 to 6),
    // so the cut is at 3.
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {0, ""},    {1, "a"},   {2, "a"},   {3, "aé"}, {5, "aé"},
        {6, "aé€"}, {9, "aé€"}, {10, text}, {50, text}};
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(truncateBytes(text, bytes), expected) << bytes;
}

}  // namespace
}  // namespace engine::utf8
