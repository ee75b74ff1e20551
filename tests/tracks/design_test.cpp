// The track design format: the committed designs read cleanly and survive a write and a read,
// and faulty lines are reported with their line number.
#include "tools/tracks/design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracktools {
namespace {

const std::string kDesigns = std::string(DROVIK_SOURCE_DIR) + "/tracks/designs";

// The first written text is compared with the text written after reading it back, not with the
// committed file, so the layout of the file itself does not matter.
TEST(TrackDesign, CommittedDesignsReadAndWriteBackUnchanged) {
    std::vector<TrackDesign> designs;
    std::vector<std::string> errors;
    // A failed load may leave no error, and front() on an empty vector is undefined, hence the
    // check.
    ASSERT_TRUE(loadDesigns(kDesigns, designs, errors)) << (errors.empty() ? "" : errors.front());
    for (const TrackDesign& d : designs) {
        const std::string written = writeDesign(d);
        TrackDesign again;
        std::vector<DesignMessage> messages;
        ASSERT_TRUE(readDesign(written, again, messages)) << "track " << d.track;
        // Equal texts alone would miss a value the writer leaves out, because both texts would
        // lack it. The comparisons with `d` below catch that.
        EXPECT_EQ(writeDesign(again), written) << "track " << d.track;
        ASSERT_EQ(again.stations.size(), d.stations.size());
        for (std::size_t i = 0; i < d.stations.size(); ++i) {
            // Compared without a tolerance: the writer must put out enough digits for a number to
            // read back as the same value.
            EXPECT_EQ(again.stations[i].at, d.stations[i].at);
            EXPECT_EQ(again.stations[i].radius, d.stations[i].radius);
            EXPECT_EQ(again.stations[i].width, d.stations[i].width);
            EXPECT_EQ(again.stations[i].wallLeft, d.stations[i].wallLeft);
            EXPECT_EQ(again.stations[i].kerbs, d.stations[i].kerbs);
            EXPECT_EQ(again.stations[i].drift, d.stations[i].drift);
        }
        EXPECT_EQ(again.pitPieces, d.pitPieces);
        EXPECT_EQ(again.bridges.size(), d.bridges.size());
        EXPECT_EQ(again.title, d.title);
    }
}

TEST(TrackDesign, EveryKeywordIsWrittenAndReadBack) {
    // Stations keep their line order: index 0 is the corner with walls, kerb and drift, index 1
    // the point. The breaks of the literal are not those of the text: the bridge line runs on into
    // "1 2 45".
    const std::string text =
        "track 4\ntitle \"Two Words\"\ntheme desert\nroad 130\nverge 25\nwalls 40 50\n"
        "corner 100 100 radius 150 width 120 walls 30 35 verge 20 kerb outside drift\n"
        "point 500 100 width 110\ncorner 900 100 radius 300 kerb none\ncorner 500 600 radius 250\n"
        "pit track4pit\npit-piece 0 0 10 0 10 10\npit-lane 0 0 10 0 5 5\nbridge images/bridge.png "
        "1 2 45\n"
        "side-road 60 0 0 100 100\ncheckpoint 3 near 10 20\ntrees 12\nstand 1 2 300 90\n"
        "lake 0 0 50 0 50 50\n";
    TrackDesign d;
    std::vector<DesignMessage> messages;
    ASSERT_TRUE(readDesign(text, d, messages)) << messages.front().text;
    const std::string written = writeDesign(d);
    // Going through the keyword table makes a new keyword fail here until the text above and the
    // writer cover it. The space after the word keeps `pit-piece` from passing for `pit`.
    for (const auto& k : kLineKeywords)
        EXPECT_NE(written.find(std::string(k.word) + " "), std::string::npos) << k.word;
    for (const auto& k : kStationKeywords) {
        // Drift is a bare flag with no value after it, so it may end its line without a space; it
        // is looked for separately below.
        if (k.key == StationKey::Drift) continue;
        EXPECT_NE(written.find(" " + std::string(k.word) + " "), std::string::npos) << k.word;
    }
    EXPECT_NE(written.find(" drift"), std::string::npos);
    TrackDesign again;
    ASSERT_TRUE(readDesign(written, again, messages));
    EXPECT_EQ(writeDesign(again), written);
    EXPECT_EQ(again.title, "Two Words");
    EXPECT_EQ(again.stations[0].kerbs, KerbSides::Outside);
    EXPECT_TRUE(again.stations[0].drift);
    EXPECT_FALSE(again.stations[1].corner);
    EXPECT_EQ(again.checkpoints.at(0).number, 3);
}

TEST(TrackDesign, FaultsNameTheirLine) {
    const std::string head = "track 1\ncorner 0 0 radius 100\ncorner 500 0 radius 100\n";
    struct Case {
        std::string line;
        std::string fault;
    };
    // Each fault is only a fragment of the wanted message. The last case is a second track line,
    // after the head's `track 1`, and its number must still be what the first message complains
    // of.
    const std::vector<Case> cases = {
        {"cornr 1 2 radius 3", "unknown keyword 'cornr'"},
        {"corner 1 two radius 3", "'two' is not a number"},
        {"corner 1 2", "needs a radius"},
        {"corner 1 2 radius -4", "radius must be above 0"},
        {"point 1 2 radius 40", "a point has no radius"},
        {"corner 1 2 radius 40 kerb sideways", "kerb takes"},
        {"corner 1 2 radius 40 banked", "unknown station word 'banked'"},
        {"title \"open", "not closed"},
        {"checkpoint 12 near 1 2", "numbered 1..9"},
        {"pit-piece 0 0 1 1", "at least 3 points"},
        {"walls 40", "missing right wall gap"},
        {"track 11", "1..10"},
    };
    for (const Case& c : cases) {
        TrackDesign d;
        std::vector<DesignMessage> messages;
        EXPECT_FALSE(readDesign(head + c.line + "\n", d, messages)) << c.line;
        ASSERT_FALSE(messages.empty()) << c.line;
        EXPECT_EQ(messages.front().line, 4) << c.line;
        EXPECT_NE(messages.front().text.find(c.fault), std::string::npos)
            << c.line << " -> " << messages.front().text;
    }
}

}  // namespace
}  // namespace tracktools
