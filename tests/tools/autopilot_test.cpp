// The autopilot among the cars of a field: where a car ahead is in its lane it holds that car's
// speed (less, once close), and it leaves alone a car beside it, behind it or coasting home.
#include "tools/lines/autopilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tools/tracks/design.h"

namespace {

using lines::Vec2;

class AutopilotFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<tracktools::TrackDesign> designs;
        std::vector<std::string> errors;
        ASSERT_TRUE(
            tracktools::loadDesigns(DROVIK_SOURCE_DIR "/tracks/designs", designs, errors, {1}) &&
            centre_.build(designs.front(), errors));
    }

    // The car on the main straight, on the centre line at `s`, and a neighbour `ahead` points
    // further along and `across` points left of it, moving at `speed`.
    double capWith(double ahead, double across, double speed) {
        // A line down the middle of the road, so that only the neighbour moves the car.
        lines::DriveStyle style;
        style.outsideShare = style.insideShare = 0;
        style.weavePoints = 0;
        const lines::RacingLine line(centre_, style);
        lines::Autopilot pilot(line, style, 1);
        const tracktools::Sample here = centre_.at(kS);
        race::CarState car;
        car.x = here.at.x;
        car.y = here.at.y;
        car.travelHeading = car.drawnHeading = lines::headingOf(here.dir);
        car.carSpeed = kSpeed;
        const tracktools::Sample there = centre_.at(kS + ahead);
        const Vec2 now = there.at + there.left() * across;
        const tracktools::Sample later =
            centre_.at(kS + ahead + speed * lines::Autopilot::kSoonFrames);
        const Vec2 soon = later.at + later.left() * across;
        pilot.setNeighbours({{now, soon, speed}});
        pilot.steer(car, lines::Autopilot::kStraightStartFrames, false);
        return pilot.speedCap();
    }

    static constexpr double kS = 250;  // along the straight after the start line
    static constexpr double kSpeed = 12;
    tracktools::CentreLine centre_;
};

TEST_F(AutopilotFieldTest, HoldsTheSpeedOfACarAheadInItsLaneOnly) {
    constexpr double kFree = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double ahead, across, speed;
        double lowest, highest;  // the cap lies within
    };
    const Case cases[] = {
        {"a slower car well ahead in the lane: its speed", 80, 0, 11, 11, 11},
        {"a slower car close ahead: less than its speed", 40, 0, 11, 0, 10.9},
        {"a car ahead a little to one side: still followed", 80, 12, 11, 11, 11},
        {"a car beside, a lane across", 20, 45, 11, kFree, kFree},
        {"a car behind", -40, 0, 11, kFree, kFree},
        {"a car far ahead", 300, 0, 11, kFree, kFree},
        {"a finished car coasting ahead: passed, not followed", 60, 0, 4, kFree, kFree},
    };
    for (const Case& c : cases) {
        const double cap = capWith(c.ahead, c.across, c.speed);
        EXPECT_GE(cap, c.lowest) << c.what;
        EXPECT_LE(cap, c.highest) << c.what;
    }
}

}  // namespace
