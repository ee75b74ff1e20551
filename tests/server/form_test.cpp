/*
 * Checks the rules that request text must pass before the server can use it: strict whole numbers,
 * the shape of a race record, the decoding of form fields, and the names allowed in the lists.
 * They are plain calls without a running server, so most of the cases sit in tables of input and
 * expected result.
 */
#include "server/form.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(ServerFormTest, WholeNumbersAreDigitsOnlyWithinTheirRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // Empty braces mean the text is refused. Both ends of the range belong to it: with 0 to 20,
    // "0" and "20" pass and "21" does not. The 22-digit number does not fit 64 bits and must be
    // refused, not wrapped into the range.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"007", 7},
        {"20", 20},
        {"", {}},
        {"-1", {}},
        {"+1", {}},
        {"1.0", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1e3", {}},
        {"0x10", {}},
        {"21", {}},  // above the range
        {"9999999999999999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeNumber(c.text, 0, 20), c.expected) << c.text;
}

TEST(ServerFormTest, RaceRecordsAreFinitePlainDecimalsEachClosedByAComma) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"1,2,270,14,/", true},
        {"-0.41,12.5,270,3,", true},
        {"0,0,270,0,0,0,270,0,/", true},
        {"", false},
        {"/", false},
        {",/", false},
        {"1,2", false},       // the last number is not closed
        {"1,,2,/", false},    // an empty piece
        {"1,2,/,3,", false},  // "/" only at the very end
        {"1,2,//", false},
        {"nan,1,", false},
        {"inf,1,", false},
        {"1e999,1,", false},
        {"1e3,1,", false},
        {"+1,1,", false},
        {" 1,1,", false},
        {"1,2,/\n", false},
        {"-,1,", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRecordedPath(c.text), c.valid) << c.text;
}

TEST(ServerFormTest, FieldsDecodeAsFormValuesButBase64KeepsItsPlus) {
    // The first = ends a field's name, so the two closing = of image_file belong to its value. The
    // last field ends in a cut-off escape, which makes its text absent, not empty.
    Form form =
        Form::parse("image_file=ab+c/d==&username=Ann+%26+Bo%3D%2B%25&x=1&x=2&empty=&bad=%4");
    EXPECT_EQ(form.base64Text("image_file"), "ab+c/d==");
    EXPECT_EQ(form.text("image_file"), "ab c/d==");
    EXPECT_EQ(form.text("username"), "Ann & Bo=+%");
    EXPECT_EQ(form.text("x"), "1");  // the first of two wins
    EXPECT_EQ(form.text("empty"), "");
    EXPECT_EQ(form.text("bad"), std::nullopt);
    EXPECT_EQ(form.text("missing"), std::nullopt);
    EXPECT_TRUE(form.has("empty"));
    EXPECT_FALSE(form.has("missing"));
}

TEST(ServerFormTest, UserNamesHoldNoSeparatorOfTheLists) {
    EXPECT_TRUE(isListableUserName("Ann Bo & Co=+%"));
    EXPECT_TRUE(isListableUserName("Jörg"));
    // The limit is inclusive and counts bytes, so a name with letters outside ASCII reaches it
    // with fewer characters.
    EXPECT_TRUE(isListableUserName(std::string(kMaxUserNameBytes, 'a')));
    // A comma parts the fields of a list record and a slash parts the records, so either one
    // inside a name would shift everything read after it.
    for (const char* name : {"", "a,b", "a/b", "it's", "say \"hi\"", "tab\there", "new\nline"})
        EXPECT_FALSE(isListableUserName(name)) << name;
    EXPECT_FALSE(isListableUserName(std::string(kMaxUserNameBytes + 1, 'a')));
}

}  // namespace
}  // namespace server
