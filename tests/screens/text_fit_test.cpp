// Fitting texts into their places: names shortened with an ellipsis, fixed words set smaller.
#include "screens/text_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/app.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

// The cases cover a name that fits, plain letters, two-byte letters, a name with spaces and a
// width too small for anything. Shortening changes the text object in place.
TEST(TextFit, ANameIsCutBetweenWholeCharactersAndEndsInAnEllipsis) {
    test::ScreenRig rig;
    engine::Stage& stage = rig.app().stage();
    auto group = stage.newGroup(stage.root());
    struct Case {
        std::string words;
        double maxWidth;
        bool shortened;
    };
    const Case cases[] = {
        {"Ann", 100, false},
        {"Abcdefghijklmnopqrstuvwxyz", 60, true},
        {"ÅÄÖåäöÅÄÖåäöÅÄÖåäö", 50, true},  // two bytes a character
        {"Ann Marie Smith-Jones", 75, true},
        {"Abc", 1, true},  // no room: the ellipsis alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        engine::TextOptions options;
        options.text = c.words;
        options.fontSize = 13;
        auto text = stage.newText(*group, options);
        shortenToWidth(*text, c.maxWidth);
        if (!c.shortened) {
            EXPECT_EQ(text->text, c.words);
            continue;
        }
        const std::string ellipsis = "\u2026";
        ASSERT_TRUE(text->text.ends_with(ellipsis));
        // The size is counted in bytes, and the ellipsis takes three of them in UTF-8.
        const std::string kept = text->text.substr(0, text->text.size() - ellipsis.size());
        EXPECT_EQ(c.words.rfind(kept, 0), 0u) << "a beginning of the name";
        // In UTF-8 the second and later bytes of a character have the form 10xxxxxx. If the first
        // byte dropped is one of these, the cut went through a character: Å is C3 85, and cutting
        // before 85 gives 85 & C0 = 80.
        const bool whole = kept.size() == c.words.size() ||
                           (static_cast<unsigned char>(c.words[kept.size()]) & 0xC0) != 0x80;
        EXPECT_TRUE(whole) << "no character cut in two";
        EXPECT_FALSE(kept.ends_with(' '));
        // The ellipsis alone may be wider than the room, as with a width of 1, so the limit holds
        // only when letters are left.
        if (!kept.empty()) {
            EXPECT_LE(text->width(), c.maxWidth);
        }
    }
}

TEST(TextFit, WordsWiderThanTheirRoomAreSetSmallerDownToAFloor) {
    test::ScreenRig rig;
    engine::Stage& stage = rig.app().stage();
    auto group = stage.newGroup(stage.root());
    engine::TextOptions options;
    options.text = "New Record Time Bonus: 250";
    options.fontSize = 13;
    auto text = stage.newText(*group, options);
    // Measured before the calls below, which change the size of this same text.
    const double full = text->width();
    EXPECT_EQ(shrinkToWidth(*text, full + 1, 9), 13) << "it fits";
    // A fifth less room calls for a size near 13 * 0.8 = 10.4, which lies between the floor and
    // the full size.
    const double size = shrinkToWidth(*text, full * 0.8, 9);
    EXPECT_LT(size, 13);
    EXPECT_GT(size, 9);
    EXPECT_LE(text->width(), full * 0.8);
    EXPECT_EQ(shrinkToWidth(*text, 10, 9), 9) << "never below the floor";
}

}  // namespace
}  // namespace screens
