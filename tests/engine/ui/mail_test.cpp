/*
 * Checks how mail fields become a mailto URL and how that URL reaches the platform's opener. The
 * table test calls the encoder directly, while the fixture tests go through composeMail with an
 * opener that records what it is given. composeMail returns the opener's success, and a failure
 * must also leave a line on the console.
 */
#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "engine/ui/mailto.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

TEST(MailtoTest, EncodesEveryField) {
    struct Case {
        std::vector<std::string> to;
        std::string subject, body, expected;
    };
    // Empty recipients, subjects and bodies leave no trace in the URL, and the "?" appears only
    // when a field follows. Text is escaped byte by byte, so the three bytes of "€" become
    // %E2%82%AC. "\n", "\r\n" and a lone "\r" each become one %0D%0A.
    const std::vector<Case> cases = {
        {{"kim@example.org"}, "Hi there", "x", "mailto:kim@example.org?subject=Hi%20there&body=x"},
        {{""}, "Q&A? 100% = #1+", "", "mailto:?subject=Q%26A%3F%20100%25%20%3D%20%231%2B"},
        {{}, "", "a\nb", "mailto:?body=a%0D%0Ab"},
        {{}, "", "a\r\nb\rc", "mailto:?body=a%0D%0Ab%0D%0Ac"},
        {{}, "Grüße €", "", "mailto:?subject=Gr%C3%BC%C3%9Fe%20%E2%82%AC"},
        {{"a@b.c", "", "d@e.f"}, "", "", "mailto:a@b.c,d@e.f"},
        // A recipient cannot smuggle in fields of its own.
        {{"x@y.z?cc=e@v.il&body=spam"}, "", "", "mailto:x@y.z%3Fcc%3De@v.il%26body%3Dspam"},
        {{}, "safe-chars_.~", "", "mailto:?subject=safe-chars_.~"},
    };
    for (const auto& c : cases) EXPECT_EQ(mailtoUrl(c.to, c.subject, c.body), c.expected);
}

using ComposeMailTest = UiTest;

TEST_F(ComposeMailTest, HandsTheChallengeMailToTheOpener) {
    std::string body =
        "I've uploaded a race on 'Drovik Racing'. \n"
        "Think you can beat me? Simply search for my Username (Kim) when searching for races in "
        "online mode. \n"
        "Don't have the 'Drovik Racing' game? download it now for IOS or Android "
        "http://example.org/vavidorizere/";
    // The single empty address stands for no recipient, which is why the URL below starts with
    // "mailto:?".
    EXPECT_TRUE(ui.composeMail({""}, "Hey, I Challenge you on Drovik Racing!", body));
    ASSERT_EQ(openedUrls.size(), 1u);
    const std::string& url = openedUrls[0];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the URL begins with this text.
    EXPECT_EQ(
        url.rfind(
            "mailto:?subject=Hey%2C%20I%20Challenge%20you%20on%20Drovik%20Racing%21&body=I%27ve",
            0),
        0u);
    EXPECT_NE(url.find("Racing%27.%20%0D%0AThink"), std::string::npos);
    EXPECT_NE(url.find("%28Kim%29"), std::string::npos);
    EXPECT_NE(url.find("http%3A%2F%2Fexample.org%2Fvavidorizere%2F"), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_EQ(url.find('\n'), std::string::npos);
}

TEST_F(ComposeMailTest, FailingOrMissingOpenerIsReported) {
    ConsoleCapture console;
    // The fixture's opener still records the URL but now returns false.
    openerWorks = false;
    EXPECT_FALSE(ui.composeMail({}, "s", "b"));
    EXPECT_TRUE(console.contains("mail"));

    // Without clearing, the message from the first failure would satisfy the second check too.
    console.clear();
    NativeUi bare(stage, queue, {}, [](bool) {});
    EXPECT_FALSE(bare.composeMail({}, "s", "b"));
    EXPECT_TRUE(console.contains("mail"));
}

}  // namespace
}  // namespace engine::testing
