/*
 * Checks how racing-line modules are loaded and how one text a slot is chosen from them. Small
 * modules are written to a scratch directory, loaded with loadPathsModule and, in the first two
 * tests, handed to CreatePaths, which fills slots 1 to 8 either by random draws or from a level.
 * Because each fixture text carries its slot, alternative and kind, comparing with fixtureText
 * shows where a chosen text came from. The loader tests damage or vary single lines and check the
 * fault and the texts that remain.
 */
#include "tracks/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tracks/paths_fixture.h"

namespace tracks::test {
namespace {

// The file and module names expected below are spelled out with this number, so they change
// together.
constexpr int kTrack = 4;

PathTexts untouchedNineAndTen() {
    PathTexts path;
    path[9] = "nine";  // Path10 holds nothing
    return path;
}

TEST(CreatePaths, PathsDrawsEightTimesInSlotOrderEachDrawPickingItsOwnSlot) {
    ScratchDir dir;
    writeModule(dir.path(), kTrack, PathsKind::Paths);
    const PathsModule module = loadPathsModule(dir.path(), kTrack, PathsKind::Paths);
    ASSERT_TRUE(module.valid()) << module.fault;
    EXPECT_EQ(module.name, "track4paths");

    // Draws count from 1 and slot p takes draws[p - 1]: slot 2 draws 2 and gets
    // "-2,2,270,0,-2,2,270,0,/".
    const std::vector<int> draws{1, 2, 2, 1, 1, 1, 2, 2};
    engine::Random random(5);
    random.scriptDraws(draws);
    random.scriptDraws({1});  // a ninth that must stay unused
    random.recordRequests();
    PathTexts path = untouchedNineAndTen();
    CreatePaths(module, path, random);

    // Eight requests, each with the bounds 1 and 2.
    const std::vector<std::pair<int, int>> eightDraws(8, {1, 2});
    EXPECT_EQ(random.requests(), eightDraws);
    EXPECT_EQ(random.scriptedLeft(), 1u);
    for (int p = 1; p <= kPathSlots; ++p)
        EXPECT_EQ(path[p], fixtureText(p, draws[p - 1], PathsKind::Paths)) << "Path" << p;
    EXPECT_EQ(path[9], "nine");
    EXPECT_FALSE(path[10]);
}

TEST(CreatePaths, PathsxLevelPicksOneAlternativeForEverySlotWithoutDrawing) {
    ScratchDir dir;
    writeModule(dir.path(), kTrack, PathsKind::PathsX);
    const PathsModule module = loadPathsModule(dir.path(), kTrack, PathsKind::PathsX);
    ASSERT_TRUE(module.valid()) << module.fault;

    struct Case {
        std::optional<int> level;
        int alternative;
    };
    // Levels 0 and 4 lie outside 1 to 3 and, like no level, take alternative 3.
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 3}, Case{4, 3}, Case{std::nullopt, 3}}) {
        SCOPED_TRACE(c.level ? "level " + std::to_string(*c.level) : "no level");
        engine::Random random(5);
        random.recordRequests();
        PathTexts path = untouchedNineAndTen();
        CreatePaths(module, path, c.level);
        for (int p = 1; p <= kPathSlots; ++p)
            EXPECT_EQ(path[p], fixtureText(p, c.alternative, PathsKind::PathsX)) << "Path" << p;
        EXPECT_EQ(path[9], "nine");
        EXPECT_FALSE(path[10]);
        EXPECT_TRUE(random.requests().empty());
    }
}

// A damaged file is a console-ready fault naming the file and line; only the spoiled slot
// texts are empty and the rest are handed out as usual.
TEST(LoadPathsModule, BadContentNamesFileAndLineAndBlanksOnlyWhatItSpoils) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Lines&)> damage;  // null: no file at all
        std::string where;                   // ":<line>: " expected in the fault
        std::vector<int> blank;              // file lines (1-based) whose text is empty
    };
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    const std::vector<Case> cases{
        {"missing file", nullptr, ":1: ", range(1, 24)},
        {"truncated", [](Lines& l) { l.resize(10); }, ":11: ", range(11, 24)},
        {"empty file", [](Lines& l) { l.clear(); }, ":1: ", range(1, 24)},
        {"infinite piece", [](Lines& l) { l[4] = "-1,0,inf,0,/"; }, ":5: ", {5}},
        {"not a number", [](Lines& l) { l[6] = "-1,0,27O,0,"; }, ":7: ", {7}},
        {"out of range", [](Lines& l) { l[6] = "-1e999,0,270,0,"; }, ":7: ", {7}},
        {"empty piece", [](Lines& l) { l[0] = "-1,,270,0,"; }, ":1: ", {1}},
        {"part sample", [](Lines& l) { l[23] = "-1,0,270,"; }, ":24: ", {24}},
        {"slash inside", [](Lines& l) { l[2] = "-1,0,/,270,0,"; }, ":3: ", {3}},
        {"empty line", [](Lines& l) { l[8].clear(); }, ":9: ", {9}},
        {"two bad lines", [](Lines& l) { l[1] = l[3] = "x,"; }, ":2: ", {2, 4}},
        {"extra line", [](Lines& l) { l.push_back("-1,0,270,0,"); }, ":25: ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        Lines lines = fixtureLines(PathsKind::PathsX);
        // An empty std::function tests false: no file is written and the loader meets an empty
        // directory.
        if (c.damage) {
            c.damage(lines);
            writeModule(dir.path(), kTrack, PathsKind::PathsX, lines);
        }
        const PathsModule module = loadPathsModule(dir.path(), kTrack, PathsKind::PathsX);
        EXPECT_FALSE(module.valid());
        EXPECT_NE(module.fault.find("track4pathsx.txt" + c.where), std::string::npos)
            << module.fault;
        // The list holds 8 slots of 3 texts even when the file is short, too long or missing.
        ASSERT_EQ(module.texts.size(), 24u);
        for (int line = 1; line <= 24; ++line) {
            const bool blank = std::find(c.blank.begin(), c.blank.end(), line) != c.blank.end();
            const int slot = (line - 1) / 3 + 1, alternative = (line - 1) % 3 + 1;
            EXPECT_EQ(module.text(slot, alternative),
                      blank ? "" : fixtureText(slot, alternative, PathsKind::PathsX))
                << "line " << line;
        }
    }
}

// What the recorder writes and the readers accept: a closing "/" or none, Windows line ends,
// no newline after the last line.
TEST(LoadPathsModule, AcceptsEveryFormOfAWholeRecordedPath) {
    ScratchDir dir;
    auto lines = fixtureLines(PathsKind::Paths);
    lines[0] = "-1,0,270,0,-1.5,0,270,1,";  // no closing "/"
    lines[1] += "\r";
    {
        std::ofstream out(dir.path() / pathsFileName(kTrack, PathsKind::Paths), std::ios::binary);
        // The newline goes in front of each line but the first, so the last has none. writeModule
        // ends each line with one and cannot make this file.
        for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "\n" : "") << lines[i];
    }
    const PathsModule module = loadPathsModule(dir.path(), kTrack, PathsKind::Paths);
    EXPECT_TRUE(module.valid()) << module.fault;
    // The text comes back as recorded, with no slash added.
    EXPECT_EQ(module.text(1, 1), "-1,0,270,0,-1.5,0,270,1,");
    // The carriage return has been dropped.
    EXPECT_EQ(module.text(1, 2), fixtureText(1, 2, PathsKind::Paths));
    EXPECT_EQ(module.text(8, 2), fixtureText(8, 2, PathsKind::Paths));
    EXPECT_EQ(module.text(8, 3), "");  // a paths slot has two
    EXPECT_EQ(pathsFileName(10, PathsKind::PathsX), "track10pathsx.txt");
}

}  // namespace
}  // namespace tracks::test
