// The racing-line autopilot: picks the steer input (-1, 0 or +1) a player would touch, frame by
// frame, to follow a racing line round the track, and the pit lane when the tyres ask for it.
//
// The line is the design's centre line moved sideways by an offset profile: for every corner
// an outside entry, an apex on the inside and an outside exit, each drawn from the line's own
// generator (how far out, how far in, how early the apex), plus a slow weave. The steering is
// pure pursuit with a dead band: aim at a point a little way along the line and touch a side
// only when the car's heading (as it will be once the drift settles) misses that point by more
// than the dead band.
//
// In a field the car keeps clear of the cars already driven: where one is near, ahead or
// behind, the aim moves sideways to the free side nearest the line, a car's width clear of it;
// where one ahead is in its lane, the car holds that car's speed (`speedCap`) until it can pass.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "race/car_state.h"
#include "tools/tracks/centre_line.h"

namespace lines {

using tracktools::Vec2;

// How a line is driven: drawn once per line from its seed.
struct DriveStyle {
    double marginPoints = 24;   // kept between the car's centre and the road edge
    double outsideShare = 0.8;  // share of the usable half width used at entry and exit
    double insideShare = 0.8;   // ... and at the apex
    double apexSpread = 0.1;    // how far apexes wander from mid-corner, share of the arc
    double entryPoints = 140;   // entry point before the arc begins
    double exitPoints = 160;    // exit point after it ends
    double weavePoints = 4;     // amplitude of the slow weave
    double weaveWavelength = 900;
    double lookAheadFrames = 7;  // the aim point, in frames of travel ahead
    double deadBandDeg = 3;      // heading error tolerated before a touch
    // Where the car crosses the start line, points left of the centre line: each car of a field
    // keeps its own place across the road there, so finished cars coast apart. NaN: the line's
    // own offset.
    double lanePoints = std::numeric_limits<double>::quiet_NaN();
    // How far across the pit lane (points, away from the road is positive) the car stops at the
    // pit sensor, so that two cars in the pits at once stand apart.
    double pitBoxPoints = 0;
    // The speed the car lifts to before the line in the last lap, so that it coasts to rest
    // where it should; 0: full speed.
    double finishSpeed = 0;
    std::uint64_t seed = 1;
};

// One keypoint of the offset profile: at arc length s the line stands `offset` points left of
// the centre line (right is negative).
struct OffsetKey {
    double s = 0;
    double offset = 0;
};

class RacingLine {
  public:
    RacingLine(const tracktools::CentreLine& centre, const DriveStyle& style);

    // Offset at arc length s (any lap), kept inside the road less the margin.
    double offsetAt(double s) const;
    // The line's point at arc length s.
    Vec2 pointAt(double s) const;
    const tracktools::CentreLine& centre() const { return centre_; }
    const std::vector<OffsetKey>& keys() const { return keys_; }

  private:
    const tracktools::CentreLine& centre_;
    DriveStyle style_;
    std::vector<OffsetKey> keys_;  // sorted by s within one lap

    double weavePhase_ = 0;
};

// The pit lane as a path to follow: from the road before the line into the lane, through the
// pit sensor and back onto the road.
struct PitRoute {
    std::vector<Vec2> points;
    double turnInBeforeLine = 0;  // arc length before the line where the car heads for the lane
};
PitRoute pitRoute(int track, double boxPoints = 0);

// Another car of the field as the autopilot sees it: where it is now and where it will be a few
// frames on (its line is already driven, so its future is known).
struct Neighbour {
    Vec2 now;
    Vec2 soon;
    double speed = 0;  // points a frame, now
};

class Autopilot {
  public:
    Autopilot(const RacingLine& line, const DriveStyle& style, int track);

    // The steer input for the coming frame, after `updateRuns` runs of the race update.
    // `wantPit`: the tyres called for new ones, so the next pass of the pit lane takes it.
    int steer(const race::CarState& car, long updateRuns, bool wantPit, bool lastLap = false);
    // The other cars for the coming frame; they stay until replaced.
    void setNeighbours(std::vector<Neighbour> neighbours) { neighbours_ = std::move(neighbours); }
    // Frames ahead at which Neighbour::soon is taken.
    static constexpr long kSoonFrames = 10;

    // The speed the car should hold no more than this frame: the speed of a car close ahead in
    // its lane, so that it follows where it cannot pass; infinity when the way is free.
    double speedCap() const { return speedCap_; }

    double progress() const { return s_; }  // arc length driven so far, unwrapped
    bool inPitRoute() const { return pitIndex_ >= 0; }
    // Before the line in the last lap the car lifts to its finish speed over this many points.
    static constexpr double kFinishLiftPoints = 260;
    // Runs of the race update after GO with no touch: the grid start stays straight.
    static constexpr long kStraightStartFrames = 22;

  private:
    void track(Vec2 p);
    Vec2 aimOnLine(const race::CarState& car);
    double clearOffset(double speed, double wanted, double lowest, double highest);
    void followOnLine(const race::CarState& car);
    void followInPits(const race::CarState& car);
    // Where q stands from the car: along the road (points ahead, from `around`) and across it
    // (left of the centre line); false when it is not within reach.
    bool placeOf(Vec2 q, double around, double& gap, double& across) const;
    Vec2 aimOnPit(const race::CarState& car);

    const RacingLine& line_;
    DriveStyle style_;
    PitRoute pit_;
    double s_ = 0;  // unwrapped arc length of the car's place on the centre line
    bool started_ = false;
    int pitIndex_ = -1;  // next point of the pit route; -1 off it
    bool pitTakenThisPass_ = false;
    std::vector<Neighbour> neighbours_;
    bool pitWanted_ = false;
    double shift_ = 0;  // the offset the car keeps from its line to stay clear of the others
    double speedCap_ = std::numeric_limits<double>::infinity();
    double aimOffset_ = 0;  // the offset from the centre line the car heads for
};

// Heading of a direction in the car's terms: degrees clockwise from up.
double headingOf(Vec2 v);
// a - b brought into -180..180.
double angleBetween(double a, double b);

}  // namespace lines
