// The racing-line checker: a line driven round the road passes, and a line that cuts the road,
// misses a checkpoint or drives over the pit sensor without stopping is reported; the form
// checks find broken texts.
//
// The replays run over a small rectangular circuit built here (a ring of four straights, a pit
// lane beside the bottom one) and over track 1's own sensors; the drives are recorded with the
// racing-line tools' sampler, so they replay exactly as driven.
#include "tools/tracks/line_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/replay.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"

namespace tracktools {
namespace {

using tracks::Point;

std::vector<engine::FixtureDef> boxes(const std::vector<std::array<double, 4>>& extents) {
    std::vector<engine::FixtureDef> fixtures;
    for (const auto& [x0, y0, x1, y1] : extents) {
        engine::FixtureDef fixture;
        fixture.shape = {x0, y0, x1, y0, x1, y1, x0, y1};
        fixtures.push_back(fixture);
    }
    return fixtures;
}

// The circuit is driven anticlockwise on screen: along -x at y 1435, up at x 300, along +x at
// y 600, down at x 1500. The road is 120 wide; checkpoint 4 spans only the inner half of the
// left straight (x 240..300), so a car keeping to its outer side misses it.
LineSensors circuit() {
    LineSensors sensors = lineSensors(1);  // for the car and sensor boxes
    sensors.outlineCentre = {0, 0};
    sensors.surface = boxes({{240, 1375, 1560, 1495},
                             {240, 540, 360, 1495},
                             {240, 540, 1560, 660},
                             {1440, 540, 1560, 1495}});
    sensors.pitLane = boxes({{650, 1495, 1250, 1600}});
    const std::array<std::array<double, 4>, 9> checkpoints{{{545, 1375, 555, 1495},
                                                            {415, 1375, 425, 1495},
                                                            {240, 1095, 360, 1105},
                                                            {240, 795, 300, 805},
                                                            {595, 540, 605, 660},
                                                            {995, 540, 1005, 660},
                                                            {1295, 540, 1305, 660},
                                                            {1440, 795, 1560, 805},
                                                            {1440, 1195, 1560, 1205}}};
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        sensors.checkpoints[i] = boxes({checkpoints[i]});
    sensors.pitSensorCentre = {900, 1550};
    sensors.startFinishCentre = {1320, 1435};
    sensors.startFinish = boxes({{-10, -60, 10, 60}});
    return sensors;
}

struct Waypoint {
    Point at;
    int standFrames = 0;  // frames the car stands here before going on
};

// A drive along the waypoints, `speed` units a frame, recorded as the racing-line tools record
// one and closed with "/".
std::string drive(Point start, const std::vector<Waypoint>& route, double speed = 12) {
    race::PathSampler sampler(race::SamplerMode::FollowReplay, start.x, start.y);
    std::string text;
    Point here = start;
    double heading = race::kGridHeading;
    std::size_t next = 0;
    while (next < route.size()) {
        const Point from = here;
        int stand = 0;
        for (double budget = speed; budget > 0 && next < route.size() && stand == 0;) {
            const Waypoint& to = route[next];
            const double dx = to.at.x - here.x, dy = to.at.y - here.y;
            const double left = std::hypot(dx, dy);
            if (left > budget) {
                here = {here.x + dx / left * budget, here.y + dy / left * budget};
                break;
            }
            here = to.at;
            budget -= left;
            stand = to.standFrames;
            ++next;
        }
        if (here.x != from.x || here.y != from.y)
            heading =
                std::fmod(std::atan2(here.x - from.x, from.y - here.y) * 180 / M_PI + 360, 360);
        sampler.step(here.x, here.y, heading, speed, text);
        for (int f = 0; f < stand; ++f) sampler.step(here.x, here.y, heading, 0, text);
    }
    return text + "/";
}

// From the grid spot (1390, 1435) across the line, `laps` laps of the circuit and across the
// line once more; lap `changedLap` (counted from the first crossing) takes `changedRoute`.
std::string circuitDrive(int laps = 10, int changedLap = 0,
                         const std::vector<Waypoint>& changedRoute = {}) {
    const std::vector<Waypoint> lapRoute{
        {{300, 1435}}, {{300, 600}}, {{1500, 600}}, {{1500, 1435}}};
    std::vector<Waypoint> route;
    for (int lap = 1; lap <= laps; ++lap) {
        const std::vector<Waypoint>& r = lap == changedLap ? changedRoute : lapRoute;
        route.insert(route.end(), r.begin(), r.end());
    }
    route.push_back({{1000, 1435}});
    return drive({1390, 1435}, route);
}

TEST(LineCheck, CircuitDrivesAreReportedForWhatTheyDoWrong) {
    const LineSensors sensors = circuit();
    auto viaPitLane = [](int standFrames) {
        return std::vector<Waypoint>{{{1250, 1435}}, {{1150, 1550}}, {{900, 1550}, standFrames},
                                     {{750, 1550}},  {{650, 1435}},  {{300, 1435}},
                                     {{300, 600}},   {{1500, 600}},  {{1500, 1435}}};
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> problems;  // a fragment of each problem wanted, in order
    };
    const std::vector<Case> cases{
        {"a clean drive", circuitDrive(), {}},
        {"a pit stop", circuitDrive(10, 4, viaPitLane(165)), {}},
        {"across the infield",
         circuitDrive(10, 3, {{{700, 1435}}, {{700, 600}}, {{1500, 600}}, {{1500, 1435}}}),
         {"off the track and pit lane in frames", "lap 3 touches checkpoints 6 7 8 9, not 1 to 9"}},
        {"on the outer side past checkpoint 4",
         circuitDrive(10, 5,
                      {{{300, 1435}},
                       {{330, 1300}},
                       {{330, 700}},
                       {{300, 600}},
                       {{1500, 600}},
                       {{1500, 1435}}}),
         {"lap 5 touches checkpoints 1 2 3 5 6 7 8 9, not 1 to 9"}},
        {"through the pit lane without stopping",
         circuitDrive(10, 4, viaPitLane(0)),
         {"without a pit stop (it never stands still on it)"}},
        {"two laps short", circuitDrive(8), {"9 line crossings, 11 wanted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineReplay replay = replayLine(sensors, {1390, 1435}, c.text);
        ASSERT_EQ(replay.problems.size(), c.problems.size())
            << (replay.problems.empty() ? "" : replay.problems.front());
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(replay.problems[i].find(c.problems[i]), std::string::npos)
                << replay.problems[i];
    }

    // The laps as the crossings give them: the 4070 units of the ring at 12 a frame.
    const LineReplay clean = replayLine(sensors, {1390, 1435}, cases[0].text);
    ASSERT_EQ(clean.crossingFrames.size(), 11u);
    for (std::size_t lap = 1; lap < clean.crossingFrames.size(); ++lap)
        EXPECT_NEAR(clean.crossingFrames[lap] - clean.crossingFrames[lap - 1], 4070 / 12.0, 1);
}

TEST(LineCheck, CornersOffTheRoadAreCountedWhileTheCarStaysOnIt) {
    const LineSensors sensors = circuit();
    const LineReplay clean = replayLine(sensors, {1390, 1435}, circuitDrive());
    EXPECT_EQ(clean.cornerOffFrames, 0);
    // Lap 2 along the top straight 7 units from its edge: the car's outer corners (9 across its
    // centre) stand off the road for the 1100 units there, while the car itself stays on it.
    const LineReplay edge = replayLine(sensors, {1390, 1435},
                                       circuitDrive(10, 2,
                                                    {{{300, 1435}},
                                                     {{300, 600}},
                                                     {{350, 547}},
                                                     {{1450, 547}},
                                                     {{1500, 600}},
                                                     {{1500, 1435}}}));
    EXPECT_TRUE(edge.problems.empty()) << edge.problems.front();
    EXPECT_NEAR(edge.cornerOffFrames, 1100 / 12.0, 8);
    EXPECT_NEAR(edge.longestCornerOff, 1100 / 12.0, 8);
}

TEST(LineCheck, ADriveRoundTrackOnesCentreLinePassesOverItsOwnSensors) {
    std::vector<TrackDesign> designs;
    std::vector<std::string> errors;
    ASSERT_TRUE(
        loadDesigns(std::string(DROVIK_SOURCE_DIR) + "/tracks/designs", designs, errors, {1}));
    CentreLine line;
    ASSERT_TRUE(line.build(designs.at(0), errors));

    // From grid slot 1 onto the centre line within 200 units, then ten laps and on a little.
    const Point start = tracks::gridSlot(1);
    const Vec2 startAt{start.x, start.y};
    const double s0 = line.nearestS(startAt);
    const Vec2 offset = startAt - line.at(s0).at;
    std::vector<Waypoint> route;
    const double travel = 10 * line.length() + (line.length() - s0) + 100;
    for (double d = 2; d <= travel; d += 2) {
        const Vec2 p = line.at(s0 + d).at + offset * std::max(0.0, 1 - d / 200);
        route.push_back({{p.x, p.y}});
    }
    const LineReplay replay = replayLine(lineSensors(1), start, drive(start, route, 12));
    for (const std::string& problem : replay.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(replay.crossingFrames.size(), 11u);
}

// A text of the shared form: the straight run off the grid, then `samples` cruising samples.
std::string formText(int cruising = 2500) {
    std::string text;
    for (int k = 1; k <= 19; ++k)
        race::appendSample(text, race::storedHundredths(-0.2 * k), 0, 270,
                           race::storedWhole(0.2 * k));
    for (int k = 0; k < cruising; ++k) race::appendSample(text, -30, 0, 270, 10);
    return text + "/";
}

TEST(LineCheck, FormProblems) {
    const std::string good = formText();
    ASSERT_GT(good.size(), 27000u);
    std::string fallingSpeed = good;
    fallingSpeed.replace(fallingSpeed.find("-2,0,270,2,"), 11, "-2,0,270,0,");
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    const std::vector<Case> cases{
        {"the shared form", good, ""},
        {"without the closing slash", good.substr(0, good.size() - 1), ""},
        {"too short", formText(100), "characters, more than 27000 wanted"},
        {"a half sample", good.substr(0, good.size() - 1) + "5,5,", "10078 values, not whole"},
        {"a piece that is no number", good.substr(0, good.size() - 3) + "O,/",
         "value 10076 \"1O\" is not a stored number"},
        {"a speed with decimals", good.substr(0, good.size() - 3) + ".5,/",
         "is not a stored number"},
        {"speed falling in the opening", fallingSpeed, "speed never falling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems = lineFormProblems(c.text);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u) << problems.front();
            EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
        }
    }
}

}  // namespace
}  // namespace tracktools
