#include "startup/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace startup {
namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    const char* text;
    const char* separator;
    Pieces splititPieces;
    Pieces splitadPieces;
};

TEST(Split, TableOfCases) {
    const SplitCase cases[] = {
        // A racing line: the final "," adds nothing to splitit, an empty last piece to splitad.
        {"1.5,-2,270,7,", ",", {"1.5", "-2", "270", "7"}, {"1.5", "-2", "270", "7", ""}},
        {"1.5,-2,270,7", ",", {"1.5", "-2", "270", "7"}, {"1.5", "-2", "270", "7"}},
        // A recorded file ends with "/" after its last ",".
        {"0,0,270,0,/", ",", {"0", "0", "270", "0", "/"}, {"0", "0", "270", "0", "/"}},
        // Only the empty first piece goes.
        {",a,b", ",", {"a", "b"}, {"", "a", "b"}},
        {",,a", ",", {"", "a"}, {"", "", "a"}},
        // Two separators in a row give an empty piece.
        {"a,,b", ",", {"a", "", "b"}, {"a", "", "b"}},
        {"a,,", ",", {"a", ""}, {"a", "", ""}},
        {"abc", ",", {"abc"}, {"abc"}},
        {"", ",", {}, {""}},
        {",", ",", {}, {"", ""}},
        // Separators longer than one character are matched whole.
        {"http://x/b.png<SPLIT>racing_2<SPLIT>",
         "<SPLIT>",
         {"http://x/b.png", "racing_2"},
         {"http://x/b.png", "racing_2", ""}},
        {"a<SPLIT", "<SPLIT>", {"a<SPLIT"}, {"a<SPLIT"}},
        {"a<SPLIT><SPLIT>b", "<SPLIT>", {"a", "", "b"}, {"a", "", "b"}},
        // An empty separator occurs nowhere: the text stands whole.
        {"a,b", "", {"a,b"}, {"a,b"}},
        {"", "", {}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" separator \"" + c.separator + "\"");
        EXPECT_EQ(splitit(c.text, c.separator), c.splititPieces);
        EXPECT_EQ(splitad(c.text, c.separator), c.splitadPieces);
    }
}

TEST(Split, SplitadAppendsToTheGivenList) {
    Pieces list = splitad("b,c", ",", {"a"});
    EXPECT_EQ(list, (Pieces{"a", "b", "c"}));
}

}  // namespace
}  // namespace startup
