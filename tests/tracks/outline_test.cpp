// The outline constructors as a race scene calls them: stored coordinates, scaling, fresh
// records, the names they answer to, piece counts, and what a faulty module gives.
#include "tracks/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/physics/polygon.h"
#include "tracks/track_facts.h"

namespace tracks {
namespace {

// Reads a module's own text through the parser, giving the reference the built outlines are
// compared with. EXPECT is used because ASSERT needs a function returning void; after a fault the
// caller still gets whatever was parsed.
std::vector<std::vector<double>> stored(const std::string& module) {
    std::vector<std::vector<double>> pieces;
    std::string fault;
    EXPECT_TRUE(parseModuleText(moduleText(module), pieces, fault)) << module << ": " << fault;
    return pieces;
}

// Keeps only the coordinates, so a whole outline can be compared with `stored` by ==.
std::vector<std::vector<double>> shapes(const std::vector<OutlineFixture>& fixtures) {
    std::vector<std::vector<double>> out;
    for (const OutlineFixture& f : fixtures) out.push_back(f.shape);
    return out;
}

// One constructor of one module, as the race scene calls it.
struct Call {
    std::string module;
    // For a track's modules this is track 1's name, whatever the track: `track7mask` is looked up
    // as `track1`.
    std::string outlineName;
    int checkpoint;  // 1..9 for a checkpoint constructor, else 0
};

// Eleven calls a track (surface, walls, nine checkpoints), then the three pit lane modules and the
// bridge. The pit lanes stand outside the loop because the other tracks share `track1pit`.
std::vector<Call> everyCall() {
    std::vector<Call> calls;
    for (int t = 1; t <= kTrackCount; ++t) {
        const std::string n = std::to_string(t);
        calls.push_back({"track" + n + "mask", "track1", 0});
        calls.push_back({"track" + n + "hit", "track1hit", 0});
        for (int k = 1; k <= 9; ++k) calls.push_back({"track" + n + "cp", "trackCP1", k});
    }
    for (const char* pit : {"track1pit", "track4pit", "track7pit"})
        calls.push_back({pit, "track1pit", 0});
    calls.push_back({"bridge", "bridge", 0});
    return calls;
}

// The module's own kind picks the constructor, so a call cannot be paired with the wrong one. With
// no default case, a compiler that warns about unhandled enumerators points here when a kind is
// added.
TrackOutline construct(const Call& c, double scale) {
    const OutlineModule m = trackModule(c.module);
    switch (m.kind()) {
        case OutlineKind::Surface:
            return m.physicsData(scale);
        case OutlineKind::Walls:
            return m.physicsDatahit(scale);
        case OutlineKind::PitLane:
            return m.physicsDataPit(scale);
        case OutlineKind::Checkpoints:
            return m.physicsDataCheckpoint(c.checkpoint, scale);
        case OutlineKind::Bridge:
            return m.physicsDataBridge(scale);
    }
    return {};
}

// A surface, wall, pit or bridge record holds all pieces of its module, a checkpoint record just
// one: checkpoint 3 is the module's third piece, index 2.
std::vector<std::vector<double>> expectedPieces(const Call& c) {
    std::vector<std::vector<double>> pieces = stored(c.module);
    if (c.checkpoint > 0) {
        EXPECT_EQ(pieces.size(), 9u) << c.module;
        // EXPECT does not stop the function, so this keeps the index in range. The empty result
        // then trips the caller's check for an empty `want`.
        if (pieces.size() < 9) return {};
        return {pieces[static_cast<std::size_t>(c.checkpoint - 1)]};
    }
    return pieces;
}

TEST(TrackOutline, WithoutScaleGivesStoredCoordinatesAndScaleTwoDoublesThem) {
    for (const Call& c : everyCall()) {
        SCOPED_TRACE(c.module + (c.checkpoint ? " " + std::to_string(c.checkpoint) : ""));
        const std::vector<std::vector<double>> want = expectedPieces(c);
        ASSERT_FALSE(want.empty());

        const OutlineModule m = trackModule(c.module);
        // The scale is left out here to test the default argument; `construct` passes one each
        // time, so it cannot serve.
        const TrackOutline plain = c.checkpoint ? m.physicsDataCheckpoint(c.checkpoint)
                                   : m.kind() == OutlineKind::Surface ? m.physicsData()
                                   : m.kind() == OutlineKind::Walls   ? m.physicsDatahit()
                                   : m.kind() == OutlineKind::PitLane ? m.physicsDataPit()
                                                                      : m.physicsDataBridge();
        ASSERT_EQ(plain.data.size(), 1u);
        EXPECT_EQ(shapes(plain.get(c.outlineName)), want);

        const TrackOutline doubled = construct(c, 2);
        const std::vector<OutlineFixture>& fixtures = doubled.get(c.outlineName);
        ASSERT_EQ(fixtures.size(), want.size());
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
            const OutlineFixture& f = fixtures[i];
            ASSERT_EQ(f.shape.size(), want[i].size());
            // Doubling is exact in floating point, so the comparison needs no tolerance.
            for (std::size_t k = 0; k < f.shape.size(); ++k) EXPECT_EQ(f.shape[k], 2 * want[i][k]);
            EXPECT_EQ(f.pe_fixture_id, "");
            EXPECT_EQ(f.density, 2);
            EXPECT_EQ(f.friction, 0);
            EXPECT_EQ(f.bounce, 0);
            EXPECT_EQ(f.filter.categoryBits, 1);
            EXPECT_EQ(f.filter.maskBits, 65535);
        }
    }
}

// Two records come from one module; the first is then changed in three ways (coordinates, density,
// a piece removed), and neither the second nor later records may show it.
TEST(TrackOutline, EveryCallBuildsAnIndependentRecord) {
    const OutlineModule surface = surfaceModule(3);
    TrackOutline first = surface.physicsData(2);
    TrackOutline second = surface.physicsData(2);
    ASSERT_FALSE(first.get("track1").empty());
    // Scaling never accumulates: both calls give twice the stored values.
    EXPECT_EQ(shapes(first.get("track1")), shapes(second.get("track1")));
    // Copied before the edits, since a record sharing data with `first` would change along with
    // it.
    const std::vector<std::vector<double>> before = shapes(second.get("track1"));
    for (OutlineFixture& f : first.data["track1"]) {
        for (double& v : f.shape) v *= 10;
        f.density = 7;
    }
    first.data["track1"].pop_back();
    EXPECT_EQ(shapes(second.get("track1")), before);
    EXPECT_EQ(second.get("track1").front().density, 2);
    // A record built after the edits shows whether they, or the earlier scaling, reached the
    // module's own data. If scaling worked in place, the stored values would now come back
    // multiplied.
    EXPECT_EQ(shapes(surface.physicsData(2).get("track1")), before);
    EXPECT_EQ(shapes(surface.physicsData().get("track1")), stored("track3mask"));
}

TEST(TrackOutline, PieceCountsOfThePitLaneCheckpointAndBridgeRecords) {
    struct Case {
        std::string module;
        // One entry a piece, in order: {4, 5, 5} means three pieces of 4, 5 and 5 corners.
        std::vector<std::size_t> vertices;
    };
    const std::vector<Case> cases = {
        {"track1pit", {4, 5, 5}}, {"track4pit", {5}}, {"track7pit", {5, 3}}, {"bridge", {6, 6}}};
    for (const Case& c : cases) {
        const OutlineModule m = trackModule(c.module);
        const TrackOutline r =
            m.kind() == OutlineKind::Bridge ? m.physicsDataBridge() : m.physicsDataPit();
        // A shape is a flat x, y list, so half its length is the corner count: 10 numbers make 5
        // corners.
        std::vector<std::size_t> counts;
        for (const OutlineFixture& f : r.get(c.module == "bridge" ? "bridge" : "track1pit"))
            counts.push_back(f.shape.size() / 2);
        EXPECT_EQ(counts, c.vertices) << c.module;
    }
    for (int t = 1; t <= kTrackCount; ++t) {
        const OutlineModule cp = checkpointModule(t);
        using Constructor = TrackOutline (OutlineModule::*)(double) const;
        const Constructor ctors[9] = {&OutlineModule::physicsData1, &OutlineModule::physicsData2,
                                      &OutlineModule::physicsData3, &OutlineModule::physicsData4,
                                      &OutlineModule::physicsData5, &OutlineModule::physicsData6,
                                      &OutlineModule::physicsData7, &OutlineModule::physicsData8,
                                      &OutlineModule::physicsData9};
        for (int k = 0; k < 9; ++k) {
            // Default arguments do not apply through a member pointer, so the scale 1 is passed.
            // Entry k builds checkpoint k + 1.
            const TrackOutline r = (cp.*ctors[k])(1);
            ASSERT_EQ(r.get("trackCP1").size(), 1u) << "track " << t << " checkpoint " << k + 1;
            EXPECT_EQ(r.get("trackCP1").front().shape.size(), 8u);
        }
    }
}

TEST(TrackOutline, RecordsAnswerToTrackOnesNames) {
    EXPECT_EQ(shapes(surfaceModule(7).physicsData().get("track1")), stored("track7mask"));
    EXPECT_TRUE(surfaceModule(7).physicsData().get("track7").empty());
    EXPECT_EQ(shapes(trackModule("track7pit").physicsDataPit().get("track1pit")),
              stored("track7pit"));
    EXPECT_EQ(shapes(trackModule("track4pit").physicsDataPit().get("track1pit")),
              stored("track4pit"));
    EXPECT_EQ(shapes(wallModule(10).physicsDatahit().get("track1hit")), stored("track10hit"));
    EXPECT_EQ(checkpointModule(5).physicsData9().data.begin()->first, "trackCP1");
    EXPECT_EQ(pitModule(4).name(), "track4pit");
    EXPECT_EQ(pitModule(7).name(), "track7pit");
    for (int t : {1, 2, 3, 5, 6, 8, 9, 10}) EXPECT_EQ(pitModule(t).name(), "track1pit");
    // `get` changes nothing: asking again gives the same pieces.
    const TrackOutline bridge = bridgeModule().physicsDataBridge();
    EXPECT_EQ(shapes(bridge.get("bridge")), shapes(bridge.get("bridge")));
    EXPECT_TRUE(bridge.get("track1").empty());
}

TEST(TrackOutline, EveryPieceObeysThePolygonRules) {
    for (const std::string& name : moduleNames()) {
        // The bridge has limits of its own, 70 either way in x and 150 in y; the checks below
        // allow one unit more.
        const double limitX = name == "bridge" ? 70 : kOutlineHalfSize;
        const double limitY = name == "bridge" ? 150 : kOutlineHalfSize;
        for (const std::vector<double>& shape : stored(name)) {
            const engine::PolygonCheck check = engine::checkPolygon(shape);
            EXPECT_TRUE(check.ok()) << name << ": " << check.fault;
            // Fixes one winding for all pieces: listing the same points in reverse would flip the
            // sign.
            EXPECT_GT(check.signedArea, 0) << name << " runs counter-clockwise on screen";
            // Written as k + 1 < size() because size() is unsigned, and size() - 1 would wrap
            // round for an empty shape.
            for (std::size_t k = 0; k + 1 < shape.size(); k += 2) {
                EXPECT_LE(std::abs(shape[k]), limitX + 1) << name;
                EXPECT_LE(std::abs(shape[k + 1]), limitY + 1) << name;
            }
        }
    }
}

TEST(TrackOutline, WrongConstructorsAndUnknownModulesGiveEmptyOutlinesAndAConsoleLine) {
    // Made before the first faulty call so that its line is caught. Clearing between the steps
    // keeps a line from an earlier step from satisfying a later check.
    engine::ConsoleCapture console;
    const TrackOutline wrong = surfaceModule(1).physicsDatahit();
    EXPECT_TRUE(wrong.get("track1hit").empty());
    EXPECT_TRUE(console.contains("track1mask"));

    console.clear();
    // An unknown name still gives an object that can be called: valid() is false, and its surface
    // constructor returns an empty outline and reports the name.
    const OutlineModule missing = trackModule("track11mask");
    EXPECT_FALSE(missing.valid());
    EXPECT_TRUE(missing.physicsData().get("track1").empty());
    EXPECT_TRUE(console.contains("track11mask"));

    console.clear();
    EXPECT_TRUE(checkpointModule(2).physicsDataCheckpoint(10).get("trackCP1").empty());
    EXPECT_FALSE(console.lines().empty());

    console.clear();
    // A negative scale is not applied: the pieces come back as stored and the console mentions the
    // scale.
    const TrackOutline unscaled = surfaceModule(2).physicsData(-1);
    EXPECT_EQ(shapes(unscaled.get("track1")), stored("track2mask"));
    EXPECT_TRUE(console.contains("scale"));
}

TEST(TrackOutline, ModuleTextFaultsNameTheirLine) {
    struct Case {
        std::string text;
        bool ok;
        std::size_t pieces;
        std::string fault;
    };
    // The second text has three lines but two pieces: a trailing comma, a Windows line end and a
    // blank line are accepted. The last five fail, in order, on an odd count of values, a word, an
    // empty number, two points instead of three, and an infinity.
    const std::vector<Case> cases = {
        {"0,0,10,0,10,10\n", true, 1, ""},
        {"0,0,10,0,10,10,\r\n\n1,1,2,1,2,2\n", true, 2, ""},
        {"0,0,10,0,10\n", false, 0, "line 1"},
        {"0,0,10,0,10,10\n0,0,x,0,1,1\n", false, 0, "line 2: 'x'"},
        {"0,0,,0,10,10\n", false, 0, "line 1: an empty number"},
        {"0,0,10,0\n", false, 0, "line 1"},
        {"0,0,10,0,10,inf\n", false, 0, "line 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> pieces;
        std::string fault;
        EXPECT_EQ(parseModuleText(c.text, pieces, fault), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(pieces.size(), c.pieces) << c.text;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

}  // namespace
}  // namespace tracks
