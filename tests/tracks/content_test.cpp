// The track content: the committed data are what the designs make, the checker passes them, and
// the checker finds the faults it is there to find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "tools/tracks/checker.h"
#include "tracks/outline.h"

namespace tracktools {
namespace {

const std::string kSource = DROVIK_SOURCE_DIR;

// What one run from designs to module texts yields. The tests pair designs, layouts and outlines
// by index; modules maps a name without ".txt" to its text.
struct Generated {
    std::vector<TrackDesign> designs;
    std::vector<TrackLayout> layouts;
    std::vector<TrackOutlines> outlines;
    std::map<std::string, std::string> modules;
};

// An empty `tracks` loads all the designs. Failures are recorded with EXPECT_TRUE and ADD_FAILURE
// because the ASSERT macros cannot be used in a function that returns a value. The caller
// therefore carries on after a failure, and its at(0) throws if nothing was made.
Generated generate(const std::vector<int>& tracks = {}) {
    Generated g;
    std::vector<std::string> errors;
    EXPECT_TRUE(loadDesigns(kSource + "/tracks/designs", g.designs, errors, tracks));
    EXPECT_TRUE(generateAll(g.designs, g.layouts, g.outlines, g.modules, errors));
    for (const std::string& e : errors) ADD_FAILURE() << e;
    return g;
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// reads as an empty string, so a missing module shows up as a text mismatch.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TrackContent, CommittedDataAreWhatTheDesignsMake) {
    const Generated g = generate();
    const std::filesystem::path data = kSource + "/tracks/data";
    std::size_t files = 0;
    // The racing lines lie beside the outlines; the autopilot makes them, not the designs.
    const std::regex racingLines("track[0-9]+pathsx?\\.txt");
    // Racing lines such as track3pathsx.txt are left out, since counting them would make the total
    // exceed the number of generated modules.
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".txt" &&
            !std::regex_match(entry.path().filename().string(), racingLines))
            ++files;
    // The count catches leftover files; the loop below catches missing or changed ones.
    EXPECT_EQ(files, g.modules.size()) << "tracks/data holds files no design makes";
    for (const auto& [name, text] : g.modules) {
        EXPECT_EQ(readFile(data / (name + ".txt")), text)
            << name << " is stale: run `make tracks` (the track_data target)";
        // The program carries the same text.
        EXPECT_EQ(std::string(tracks::moduleText(name)), text) << name;
    }
}

TEST(TrackContent, CheckerPassesEveryTrack) {
    std::vector<TrackDesign> designs;
    std::vector<TrackLayout> layouts;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadDesigns(kSource + "/tracks/designs", designs, errors));
    ASSERT_TRUE(buildLayouts(designs, layouts, errors));
    std::vector<TrackData> data;
    // Takes the outlines from the library instead of generating them, so the check covers the data
    // the program carries. They are added in layout order, so data[i] belongs to layouts[i].
    for (const TrackLayout& lay : layouts) data.push_back(dataFromLibrary(lay.design.track));
    std::size_t problems = 0;
    for (const TrackReport& r : checkTracks(layouts, data)) {
        problems += r.problems.size();
        EXPECT_TRUE(r.problems.empty()) << reportText(r);
    }
    EXPECT_EQ(problems, 0u);
}

// Each fault, made on track 1's outlines, is found and named.
TEST(TrackContent, CheckerFindsFaults) {
    const Generated g = generate({1});
    const TrackLayout& lay = g.layouts.at(0);
    const TrackData good = dataFromOutlines(lay, g.outlines.at(0));
    // The unspoilt track must pass first; otherwise a problem found below might not come from the
    // fault put in.
    ASSERT_TRUE(checkTrack(lay, good).problems.empty()) << reportText(checkTrack(lay, good));

    // `spoil` puts one fault into a copy of the good data, `found` is text that the checker's
    // problems must then contain, and `what` names the case when the test fails.
    struct Case {
        std::string what;
        std::function<void(TrackData&)> spoil;
        std::string found;
    };
    const auto farthestWall = [](TrackData& d) {
        // The wall piece farthest down the background: the outside wall of the main straight.
        std::size_t best = 0;
        // Only the first corner of a piece is compared, and on a tie the earlier piece stays
        // chosen.
        for (std::size_t i = 0; i < d.walls.size(); ++i)
            if (d.walls[i][0].y > d.walls[best][0].y) best = i;
        d.walls.erase(d.walls.begin() + static_cast<long>(best));
    };
    const std::vector<Case> cases = {
        {"a wall piece missing", farthestWall, "walls do not close the track in"},
        {"a surface piece missing", [](TrackData& d) { d.surface.erase(d.surface.begin() + 3); },
         "surface leaves"},
        {"a checkpoint short of a wall",
         [](TrackData& d) {
             // Corners 0 and 1 form one end of the checkpoint, 2 and 3 the other. Moving the first
             // pair 60 units towards the other end's middle shortens it: 200 long would become
             // 140.
             Ring& cp = d.checkpoints[4][0];
             const Vec2 mid = (cp[0] + cp[1]) * 0.5, far = (cp[2] + cp[3]) * 0.5;
             const Vec2 in = (far - mid).unit() * 60;
             cp[0] = cp[0] + in;
             cp[1] = cp[1] + in;
         },
         "checkpoint"},
        {"checkpoints swapped", [](TrackData& d) { std::swap(d.checkpoints[2], d.checkpoints[3]); },
         "in order"},
        {"a pit-lane piece over the road",
         [](TrackData& d) {
             for (Vec2& p : d.pit[0]) p.y += 60;
         },
         "track1pit"},
        {"a grid strip on a piece edge",
         [](TrackData& d) {
             // Nothing is removed here: the extra piece is added to the existing surface, so the
             // expected message counts two pieces under the strip.
             Ring split = box(1300, 1300, 1440, 1600);
             d.surface.push_back(split);
         },
         "front strip touches 2 surface pieces"},
        {"a wall across the road",
         [](TrackData& d) { d.walls.push_back(box(200, 1000, 320, 1030)); },
         "wall stands on the road"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one fault from carrying over into the next.
        TrackData bad = good;
        c.spoil(bad);
        const TrackReport r = checkTrack(lay, bad);
        std::string all;
        // Joins all the problems, because one fault may cause several and the expected text may be
        // in any of them.
        for (const std::string& p : r.problems) all += p + "\n";
        EXPECT_NE(all.find(c.found), std::string::npos) << c.what << " gave:\n" << all;
    }
}

// Here the fault goes into the design before the layout is built, so layout and outlines agree
// with each other and the checker has to object to the corner itself.
TEST(TrackContent, CheckerFindsFaultsOfTheDesign) {
    Generated g = generate({1});
    TrackDesign d = g.designs.at(0);
    // A corner tighter than a car turns, not meant as a drift corner.
    for (Station& st : d.stations)
        if (st.corner && st.radius == 220) st.radius = 150;
    std::vector<TrackLayout> layouts;
    std::vector<std::string> errors;
    // The layout must still build with the 150 radius, as the fault is expected from checkTrack
    // and not from this step.
    ASSERT_TRUE(buildLayouts({d}, layouts, errors));
    const TrackOutlines outlines = generateOutlines(layouts[0]);
    const TrackReport r = checkTrack(layouts[0], dataFromOutlines(layouts[0], outlines));
    std::string all;
    for (const std::string& p : r.problems) all += p + "\n";
    EXPECT_NE(all.find("tighter than a car turns"), std::string::npos) << all;
}

}  // namespace
}  // namespace tracktools
