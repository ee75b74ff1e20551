/*
 * Turns a closed ring of stations into a lap of evenly spaced samples, then looks places up on it.
 * build() first finds the turn at each station and checks that the arcs fit, then lays arcs and
 * straights end to end along a running length u that starts at station 0's arc. Once the start
 * line is found on one of the straights, sampling begins there, so the public arc length s is u
 * shifted by uStart and wrapped. The lookups read only the stored samples and the lap length, so
 * build() has to succeed before they mean anything.
 */
#include "tools/tracks/centre_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tracktools {

namespace {

constexpr double kKerbRunOn = 25;  // kerbs reach this far beyond both ends of an arc, points

// One piece of the lap, an arc or a straight, covering u0 to u0 + length. Pieces are stored in
// driving order with rising u0, which the binary search in build() depends on.
struct Primitive {
    bool arc = false;
    double u0 = 0, length = 0;
    Vec2 start, dir;     // straights: start and direction; arcs: start and entry direction
    Vec2 centre;         // arcs
    double turnRad = 0;  // arcs: signed turn, positive clockwise
    double radius = 0;
    int station = -1;  // arcs: their station
};

// Road measures pinned to one place on the lap. Between two anchors the values change linearly, so
// a road widens gradually and not in a step at a station.
struct Anchor {
    double u = 0;
    double halfWidth = 0, wallLeft = 0, wallRight = 0, verge = 0;
};

std::string where(const Station& st) {
    return "the station at line " + std::to_string(st.line);
}

// Gives the place, heading and curvature t points into a piece. On an arc the angle is t / radius:
// 100 points along a radius of 200 is 0.5 radians, about 28.6 degrees, and both the spoke from the
// centre and the entry direction turn by it. The radius must not be 0 there; build() drops arcs
// without length, which keeps such pieces out.
void evaluate(const Primitive& p, double t, Vec2& at, Vec2& dir, double& curvature) {
    if (!p.arc) {
        at = p.start + p.dir * t;
        dir = p.dir;
        curvature = 0;
        return;
    }
    const double sign = p.turnRad >= 0 ? 1 : -1;
    const double phi = sign * t / p.radius;  // radians turned so far
    const double deg = phi * 180 / M_PI;
    at = p.centre + rotated(p.start - p.centre, deg);
    dir = rotated(p.dir, deg);
    curvature = sign / p.radius;
}

}  // namespace

// Needs a stepPoints above zero. After a false return the contents are not a usable lap: corners_
// may already be filled with positions that are not yet measured from the start line.
bool CentreLine::build(const TrackDesign& design, std::vector<std::string>& errors,
                       double stepPoints) {
    // Faults are counted from here, so messages the caller already had in the list do not make
    // this build fail.
    const std::size_t before = errors.size();
    samples_.clear();
    corners_.clear();
    length_ = 0;
    const std::vector<Station>& st = design.stations;
    const std::size_t n = st.size();
    if (n < 3) {
        errors.push_back("the centre line needs at least 3 stations");
        return false;
    }

    // Turn and tangent length at every station.
    std::vector<double> turn(n), tangent(n);
    std::vector<Vec2> dirIn(n), dirOut(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 prev = st[(i + n - 1) % n].at, here = st[i].at, next = st[(i + 1) % n].at;
        dirIn[i] = (here - prev).unit();
        dirOut[i] = (next - here).unit();
        if ((here - prev).length() < 1e-6) {
            errors.push_back(where(st[i]) + " repeats the station before it");
            return false;
        }
        // atan2 of cross and dot gives the signed angle between the two directions over the full
        // half turn either way; the sign later decides on which side the arc's centre lies.
        turn[i] = std::atan2(cross(dirIn[i], dirOut[i]), dot(dirIn[i], dirOut[i]));
        if (!st[i].corner) {
            if (std::abs(turn[i]) > 0.2 * M_PI / 180)
                errors.push_back(where(st[i]) + " is a point but the road turns there by " +
                                 numberText(std::round(turn[i] * 1800 / M_PI) / 10) +
                                 " degrees; make it a corner");
            tangent[i] = 0;
        } else {
            if (std::abs(turn[i]) > 175 * M_PI / 180)
                errors.push_back(where(st[i]) + " turns back on itself");
            // Distance from the station back to where the arc leaves the straight. A 90 degree
            // turn of radius 200 takes 200 points from each neighbouring straight, a 60 degree
            // turn about 115.
            tangent[i] = st[i].radius * std::tan(std::abs(turn[i]) / 2);
        }
    }
    // Each straight has to hold the tangent lengths of both its ends. With 200 and 150 points
    // needed between stations 300 apart, the message reports an overlap of 50.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const double room = distance(st[i].at, st[j].at);
        if (tangent[i] + tangent[j] > room + 1e-6)
            errors.push_back("the arcs round " + where(st[i]) + " and " + where(st[j]) +
                             " overlap by " +
                             numberText(std::ceil(tangent[i] + tangent[j] - room)) +
                             " points: lower a radius or move the stations apart");
    }
    // The geometry below relies on arcs that fit: an overlap would put a straight's end before its
    // start, and distance() would still give it a positive length.
    if (errors.size() > before) return false;

    // Primitives: arc of station 0, straight to station 1, arc of station 1, ...
    std::vector<Primitive> prims;
    std::vector<Anchor> anchors;
    double u = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Station& s = st[i];
        const Vec2 inPoint = s.at - dirIn[i] * tangent[i];
        Primitive arc;
        arc.arc = true;
        arc.u0 = u;
        arc.start = inPoint;
        arc.dir = dirIn[i];
        arc.radius = s.corner ? s.radius : 0;
        arc.turnRad = turn[i];
        arc.station = static_cast<int>(i);
        arc.length = s.corner ? s.radius * std::abs(turn[i]) : 0;
        const double sign = turn[i] >= 0 ? 1 : -1;
        // The centre lies to the right of the driver on a right turn.
        arc.centre = inPoint - dirIn[i].left() * (sign * arc.radius);
        // A point station, or a corner that does not turn, has no arc. Leaving it out avoids a
        // division by its zero radius in evaluate(); its anchor is still recorded.
        if (arc.length > 1e-9) prims.push_back(arc);
        Anchor a;
        // The station's own measures apply at the middle of its arc, or at the station itself when
        // there is no arc.
        a.u = u + arc.length / 2;
        a.halfWidth = s.width.value_or(design.roadWidth) / 2;
        a.wallLeft = s.wallLeft.value_or(design.wallLeft);
        a.wallRight = s.wallRight.value_or(design.wallRight);
        a.verge = s.verge.value_or(design.verge);
        anchors.push_back(a);
        if (s.corner && arc.length > 1e-9)
            corners_.push_back(
                {static_cast<int>(i), s.radius, turn[i] * 180 / M_PI, u, u + arc.length, s.drift});
        u += arc.length;

        const Vec2 outPoint = s.at + dirOut[i] * tangent[i];
        const Vec2 nextIn = st[(i + 1) % n].at - dirOut[i] * tangent[(i + 1) % n];
        Primitive line;
        line.u0 = u;
        line.start = outPoint;
        line.dir = dirOut[i];
        line.length = distance(outPoint, nextIn);
        if (line.length > 1e-9) prims.push_back(line);
        u += line.length;
    }
    const double total = u;
    // Set before the corners are shifted at the end, because wrap() works with length_.
    length_ = total;

    // The start line: the straight that crosses x 1320 nearest the line's centre, driven -x.
    double uStart = -1, bestGap = std::numeric_limits<double>::infinity();
    for (const Primitive& p : prims) {
        // Only straights within about 8 degrees of -x qualify, which also keeps the division by
        // dir.x below well away from zero.
        if (p.arc || p.dir.x > -0.99) continue;
        const Vec2 end = p.start + p.dir * p.length;
        if (!(p.start.x >= kStartLineCentre.x && end.x <= kStartLineCentre.x)) continue;
        const double t = (p.start.x - kStartLineCentre.x) / -p.dir.x;
        const double gap = std::abs(p.start.y + p.dir.y * t - kStartLineCentre.y);
        if (gap < bestGap) {
            bestGap = gap;
            uStart = p.u0 + t;
        }
    }
    if (uStart < 0 || bestGap > 100) {
        errors.push_back("no straight runs along -x across the start line at x 1320 near y 1435");
        return false;
    }

    // fmod keeps the sign of its input, so a negative remainder gets one lap added: -10 on a lap
    // of 5000 becomes 4990.
    const auto wrapU = [&](double v) {
        v = std::fmod(v, total);
        return v < 0 ? v + total : v;
    };
    const auto primitiveAt = [&](double uu) -> const Primitive& {
        // Finds the first piece that starts after uu; the one before it holds uu.
        auto it = std::upper_bound(prims.begin(), prims.end(), uu,
                                   [](double v, const Primitive& p) { return v < p.u0; });
        if (it == prims.begin()) return prims.back();
        return *(it - 1);
    };
    const auto anchorValues = [&](double uu, Anchor& out) {
        // Linear between the anchors on either side of uu, going round the lap.
        std::size_t k = 0;
        while (k < anchors.size() && anchors[k].u <= uu) ++k;
        const Anchor& a = anchors[(k + anchors.size() - 1) % anchors.size()];
        const Anchor& b = anchors[k % anchors.size()];
        double span = b.u - a.u;
        double into = uu - a.u;
        // Across the join of the lap the differences come out negative. With anchors at 4800 and
        // 100 on a lap of 5000, place 50 gives a span of 300 and 250 into it, so f is about 0.83.
        if (span <= 0) span += total;
        if (into < 0) into += total;
        const double f = span > 0 ? std::clamp(into / span, 0.0, 1.0) : 0;
        out.halfWidth = a.halfWidth + (b.halfWidth - a.halfWidth) * f;
        out.wallLeft = a.wallLeft + (b.wallLeft - a.wallLeft) * f;
        out.wallRight = a.wallRight + (b.wallRight - a.wallRight) * f;
        out.verge = a.verge + (b.verge - a.verge) * f;
    };

    // Rounding up keeps the spacing at or below stepPoints: 5001 points at a step of 2 make 2501
    // samples. The last one stands a step short of the line, so the start is not stored twice.
    const int count = std::max(8, static_cast<int>(std::ceil(total / stepPoints)));
    samples_.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Sample smp;
        smp.s = total * k / count;
        const double uu = wrapU(uStart + smp.s);
        const Primitive& p = primitiveAt(uu);
        evaluate(p, uu - p.u0, smp.at, smp.dir, smp.curvature);
        Anchor values;
        anchorValues(uu, values);
        smp.halfWidth = values.halfWidth;
        smp.wallLeft = values.wallLeft;
        smp.wallRight = values.wallRight;
        smp.verge = values.verge;
        if (p.arc) {
            smp.corner = p.station;
            smp.drift = st[static_cast<std::size_t>(p.station)].drift;
        }
        // Looks at the arcs of the whole lap and not just the current piece, since kerbs run on
        // into the straights. The flags are only ever switched on, so neighbouring arcs add their
        // kerbs together.
        for (const Primitive& q : prims) {
            if (!q.arc) continue;
            const Station& cs = st[static_cast<std::size_t>(q.station)];
            if (cs.kerbs == KerbSides::None) continue;
            double from = uu - (q.u0 - kKerbRunOn);
            if (from < 0) from += total;
            if (from > q.length + 2 * kKerbRunOn) continue;
            const bool right = q.turnRad > 0;
            const bool inside = cs.kerbs == KerbSides::Inside || cs.kerbs == KerbSides::Both;
            const bool outside = cs.kerbs == KerbSides::Outside || cs.kerbs == KerbSides::Both;
            if ((right && inside) || (!right && outside)) smp.kerbRight = true;
            if ((!right && inside) || (right && outside)) smp.kerbLeft = true;
        }
        samples_.push_back(smp);
    }
    for (CornerArc& c : corners_) {
        c.s0 = wrap(c.s0 - uStart);
        c.s1 = wrap(c.s1 - uStart);
    }
    return errors.size() == before;
}

double CentreLine::wrap(double s) const {
    if (length_ <= 0) return 0;
    s = std::fmod(s, length_);
    return s < 0 ? s + length_ : s;
}

// Blends the two samples round s. Curvature, kerbs, drift and corner cannot be blended sensibly
// and come from the sample at or before s. Without samples it returns a default one.
Sample CentreLine::at(double s) const {
    if (samples_.empty()) return {};
    s = wrap(s);
    const double step = length_ / static_cast<double>(samples_.size());
    // The division can round up to the sample count just before the lap ends; the min keeps the
    // index valid.
    const std::size_t i = std::min(samples_.size() - 1, static_cast<std::size_t>(s / step));
    const Sample& a = samples_[i];
    const Sample& b = samples_[(i + 1) % samples_.size()];
    // Uses only a.s, because after the last sample b is the first one, whose s is 0.
    const double f = std::clamp((s - a.s) / step, 0.0, 1.0);
    Sample r = a;
    r.s = s;
    r.at = a.at + (b.at - a.at) * f;
    r.dir = (a.dir + (b.dir - a.dir) * f).unit();
    r.halfWidth = a.halfWidth + (b.halfWidth - a.halfWidth) * f;
    r.wallLeft = a.wallLeft + (b.wallLeft - a.wallLeft) * f;
    r.wallRight = a.wallRight + (b.wallRight - a.wallRight) * f;
    r.verge = a.verge + (b.verge - a.verge) * f;
    return r;
}

// Scans the stored samples and returns the s of the closest, without interpolating, so the answer
// is as coarse as the sample spacing. The earliest sample wins a tie, and an empty line gives 0.
double CentreLine::nearestS(Vec2 p) const {
    double best = std::numeric_limits<double>::infinity(), s = 0;
    for (const Sample& smp : samples_) {
        const double d = distance(p, smp.at);
        if (d < best) {
            best = d;
            s = smp.s;
        }
    }
    return s;
}

}  // namespace tracktools
