// The road's centre line built from a design's stations: straights between the stations and
// circular arcs round the corners, sampled every couple of points with everything the outline
// generator, the checker and the renderer need at each place.
//
// Arc length s is measured along the driving direction from the start line (the centre line's
// crossing of x 1320 on the main straight), so s = 0 is the line and s = length() is the line
// again one lap on.
#pragma once

#include <string>
#include <vector>

#include "tools/tracks/design.h"
#include "tools/tracks/geometry.h"

namespace tracktools {

// The start line's centre: the `StartFinish` sensor and the drawn line stand here (world).
inline constexpr Vec2 kStartLineCentre{1320, 1435};

struct Sample {
    double s = 0;          // arc length from the start line, points
    Vec2 at;               // world points
    Vec2 dir;              // unit driving direction
    double curvature = 0;  // 1 / radius; positive where the road turns right (clockwise)
    double halfWidth = 0;  // half the road width, points
    double wallLeft = 0;   // gap from the road edge to the wall, left of the driver
    double wallRight = 0;
    double verge = 0;
    bool kerbLeft = false;  // the road edge on this side carries a kerb here
    bool kerbRight = false;
    bool drift = false;  // on the arc of a drift corner
    int corner = -1;     // index of the station whose arc this is, -1 on a straight

    Vec2 left() const { return dir.left(); }
    Vec2 leftEdge(double extra = 0) const { return at + left() * (halfWidth + extra); }
    Vec2 rightEdge(double extra = 0) const { return at - left() * (halfWidth + extra); }
};

// One corner as built: where its arc lies along the lap.
struct CornerArc {
    int station = 0;  // index into the design's stations
    double radius = 0;
    double turnDeg = 0;     // signed, positive turning right
    double s0 = 0, s1 = 0;  // arc length of its start and end
    bool drift = false;
};

class CentreLine {
  public:
    // Builds the line; faults (corners whose arcs overlap, a point that is not on a straight,
    // no crossing of the start line) go to `errors`.
    bool build(const TrackDesign& design, std::vector<std::string>& errors,
               double stepPoints = 2.0);

    double length() const { return length_; }
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<CornerArc>& corners() const { return corners_; }
    // The sample at arc length s (wrapped into the lap), interpolated between neighbours.
    Sample at(double s) const;
    // Arc length of the centre-line place nearest to `p`.
    double nearestS(Vec2 p) const;
    // Wraps s into 0..length().
    double wrap(double s) const;

  private:
    double length_ = 0;
    std::vector<Sample> samples_;
    std::vector<CornerArc> corners_;
};

}  // namespace tracktools
