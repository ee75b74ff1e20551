#include "tools/lines/autopilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "tools/common/rng.h"
#include "tracks/track_facts.h"

namespace lines {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// Released, the drawn and the travel heading meet this share of their gap along the travel
// heading (slide / (slide + grip)): where the car will point once it stops steering.
constexpr double kSettleShare = race::kSlideFraction / (race::kSlideFraction + race::kGripFraction);

// A wall this close to the road edge (the pit wall) is given extra room.
constexpr double kNearWallPoints = 20;
constexpr double kNearWallExtraMargin = 12;
// The pit lane is taken no later than this before the line, or the car meets the pit wall.
constexpr double kLatestTurnIn = 150;
// Drift beyond a steer step held back when pumping, degrees.
constexpr double kPumpSlackDeg = 1;

// A car keeps to its own lane across the road from here before the start line to here after
// it, blending in and out over the ramps.
constexpr double kLaneFromBeforeLine = 170, kLaneRampIn = 220;
constexpr double kLaneToAfterLine = 40, kLaneRampOut = 120;

// Another car is in the way while it is alongside or just ahead or behind: along the road
// within these points of the car (now, or both a few frames on).
constexpr double kNearBehind = 50, kNearAhead = 80;
// Centre to centre across the road: a car's width (18) between the two bodies.
constexpr double kClearPoints = 36;
// How close to the road edge the car's centre may come while keeping clear of another.
constexpr double kClearEdgePoints = 16;
// The sideways shift from the line moves at most this much a frame.
constexpr double kShiftPerFrame = 3;
// Neighbours farther than this, or off the road by more than this, are not in the way.
constexpr double kNeighbourRange = 260, kOffRoadSlack = 25;
// A car ahead within this many points along the road and closer than this across is followed:
// its speed is held, less once the gap, centre to centre, is down to kFollowGap (a car's
// length of 36 and a little).
constexpr double kFollowAhead = 95, kFollowWidth = 32, kFollowGap = 55;
constexpr double kCloseInSpeed = 0.4;
// In the pits a car standing still within this many points across is in the car's own box.
constexpr double kStandingSpeed = 0.05, kOwnBoxWidth = 14;
// A car slower than this share of the car's own speed has finished: it is passed, not followed.
constexpr double kFollowMinShare = 0.5, kFollowMinSpeed = 1;

double smoothStep(double t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

double headingOf(Vec2 v) {
    return std::atan2(v.x, -v.y) * kDegrees;
}

double angleBetween(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// --- RacingLine ---

RacingLine::RacingLine(const tracktools::CentreLine& centre, const DriveStyle& style)
    : centre_(centre), style_(style) {
    tools::Rng rng(style.seed);
    const double length = centre.length();
    struct Key {
        double s;
        double share;  // of the usable half width, + left
        int corner;
        bool apex;
    };
    std::vector<Key> keys;
    const auto& corners = centre.corners();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& c = corners[i];
        const double outside = c.turnDeg > 0 ? 1 : -1;  // a right turn's outside is on the left
        const double arc = c.s1 - c.s0;
        const int corner = static_cast<int>(i);
        const double entryShare = std::min(1.0, style.outsideShare * rng.range(0.75, 1.15));
        const double exitShare = std::min(1.0, style.outsideShare * rng.range(0.75, 1.15));
        const double inShare = std::clamp(style.insideShare * rng.range(0.8, 1.12), -1.0, 1.0);
        keys.push_back(
            {c.s0 - style.entryPoints * rng.range(0.7, 1.3), outside * entryShare, corner, false});
        if (std::abs(c.turnDeg) > 110) {
            const double a = 0.3 + style.apexSpread * rng.bipolar();
            const double b = 0.7 + style.apexSpread * rng.bipolar();
            keys.push_back({c.s0 + arc * a, -outside * inShare, corner, true});
            keys.push_back({c.s0 + arc * b, -outside * inShare, corner, true});
        } else {
            const double f = 0.5 + style.apexSpread * rng.bipolar();
            keys.push_back({c.s0 + arc * f, -outside * inShare, corner, true});
        }

        keys.push_back(
            {c.s1 + style.exitPoints * rng.range(0.7, 1.3), outside * exitShare, corner, false});
    }
    for (auto& k : keys) k.s = centre.wrap(k.s);
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.s < b.s; });

    // An entry or exit point that falls past the apex of a neighbouring corner, or too close to
    // it, would pull the line across the road between two apexes: drop it, and merge an exit with
    // the next entry when they stand close.
    auto gap = [length](double from, double to) {  // forward distance from -> to
        double d = to - from;
        while (d < 0) d += length;
        while (d >= length) d -= length;
        return d;
    };
    std::vector<Key> kept;
    const std::size_t n = keys.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Key& k = keys[i];
        if (k.apex) {
            kept.push_back(k);
            continue;
        }
        bool drop = false;
        for (std::size_t j = 0; j < n && !drop; ++j) {
            const Key& o = keys[j];
            if (!o.apex || o.corner == k.corner) continue;
            // The other corner's apex between this key and its own corner, or within 90 points.
            const double toOther = std::min(gap(k.s, o.s), gap(o.s, k.s));
            if (toOther < 90) drop = true;
            for (std::size_t m = 0; m < n && !drop; ++m) {
                const Key& own = keys[m];
                if (!own.apex || own.corner != k.corner) continue;
                const double kToOwn = gap(k.s, own.s), kToOther = gap(k.s, o.s);
                const double ownToK = gap(own.s, k.s), otherToK = gap(o.s, k.s);
                if (kToOther < kToOwn && kToOwn < length / 2) drop = true;  // entry beyond it
                if (otherToK < ownToK && ownToK < length / 2) drop = true;  // exit beyond it
            }
        }
        if (!drop) kept.push_back(k);
    }
    // Same-side neighbours closer than 120 points become one key.
    std::vector<Key> merged;
    for (const Key& k : kept) {
        if (!merged.empty() && !k.apex && !merged.back().apex && gap(merged.back().s, k.s) < 120) {
            Key& m = merged.back();
            if ((m.share > 0) == (k.share > 0)) {
                m.s = m.s + gap(m.s, k.s) / 2;
                m.share = (m.share + k.share) / 2;
            } else {
                merged.pop_back();
            }
            continue;
        }
        merged.push_back(k);
    }
    for (const Key& k : merged) {
        const tracktools::Sample at = centre.at(k.s);
        keys_.push_back({centre.wrap(k.s), k.share * (at.halfWidth - style.marginPoints)});
    }
    std::sort(keys_.begin(), keys_.end(),
              [](const OffsetKey& a, const OffsetKey& b) { return a.s < b.s; });
    weavePhase_ = rng.range(0, 2 * std::numbers::pi);
}

double RacingLine::offsetAt(double s) const {
    const double length = centre_.length();
    s = centre_.wrap(s);
    double offset = 0;
    if (!keys_.empty()) {
        auto next = std::upper_bound(keys_.begin(), keys_.end(), s,
                                     [](double v, const OffsetKey& k) { return v < k.s; });
        const OffsetKey& b = next == keys_.end() ? keys_.front() : *next;
        const OffsetKey& a = next == keys_.begin() ? keys_.back() : *(next - 1);
        double span = b.s - a.s, along = s - a.s;
        if (span <= 0) span += length;
        if (along < 0) along += length;
        const double t = span > 0 ? std::clamp(along / span, 0.0, 1.0) : 0;
        offset = a.offset + (b.offset - a.offset) * smoothStep(t);
    }
    offset += style_.weavePoints *
              std::sin(2 * std::numbers::pi * s / style_.weaveWavelength + weavePhase_);
    const tracktools::Sample at = centre_.at(s);
    double maxLeft = at.halfWidth - style_.marginPoints;
    double maxRight = maxLeft;
    if (at.wallLeft < kNearWallPoints) maxLeft -= kNearWallExtraMargin;
    if (at.wallRight < kNearWallPoints) maxRight -= kNearWallExtraMargin;
    return std::clamp(offset, -std::max(0.0, maxRight), std::max(0.0, maxLeft));
}

Vec2 RacingLine::pointAt(double s) const {
    const tracktools::Sample at = centre_.at(s);
    return at.at + at.left() * offsetAt(s);
}

// --- The pit lane ---

PitRoute pitRoute(int track, double boxPoints) {
    // Drawn for the lane above the straight (y 1446); the lanes below it (tracks 4 and 7, road
    // at y 1427) are its mirror image. The points along the pit sensor move across the lane to
    // the car's box.
    static const std::vector<Vec2> kAbove = {
        {1340, 1405}, {1245, 1362}, {1150, 1300}, {1050, 1282}, {1000, 1281}, {880, 1280},
        {700, 1285},  {620, 1300},  {550, 1330},  {505, 1365},  {440, 1415},
    };
    PitRoute route;
    const tracks::Point sensor = tracks::pitSensorCentre(track);
    const bool below = sensor.y > 1446;
    for (Vec2 p : kAbove) {
        if (p.x > 650 && p.x < 1010) p.y -= boxPoints;
        route.points.push_back(below ? Vec2{p.x, 2865 - p.y} : p);
    }
    route.turnInBeforeLine = 260;
    return route;
}

// --- Autopilot ---

Autopilot::Autopilot(const RacingLine& line, const DriveStyle& style, int track)
    : line_(line), style_(style), pit_(pitRoute(track, style.pitBoxPoints)) {}

void Autopilot::track(Vec2 p) {
    const auto& centre = line_.centre();
    if (!started_) {
        started_ = true;
        s_ = centre.nearestS(p);
        if (s_ > centre.length() / 2) s_ -= centre.length();
    }
    // A local search only: where the road crosses itself the nearest place may be on the other
    // level.
    double best = 1e18, bestS = s_;
    for (double ds = -24; ds <= 48; ds += 2) {
        const double d = tracktools::distance(p, centre.at(s_ + ds).at);
        if (d < best) {
            best = d;
            bestS = s_ + ds;
        }
    }
    for (double ds = -1.5; ds <= 1.5; ds += 0.5) {
        const double d = tracktools::distance(p, centre.at(bestS + ds).at);
        if (d < best) {
            best = d;
            bestS = bestS + ds;
        }
    }
    s_ = bestS;
}

Vec2 Autopilot::aimOnLine(const race::CarState& car) {
    const double ahead = std::max(40.0, style_.lookAheadFrames * std::max(0.0, car.carSpeed));
    const double s = s_ + ahead;
    const tracktools::Sample at = line_.centre().at(s);
    double wanted = line_.offsetAt(s);
    // The car's own lane across the start line, unless it turns into the pits this lap.
    if (!std::isnan(style_.lanePoints) && !pitWanted_) {
        const double length = line_.centre().length();
        const double lapS = line_.centre().wrap(s), before = length - lapS;
        double w = 0;
        if (lapS <= kLaneToAfterLine || before <= kLaneFromBeforeLine)
            w = 1;
        else if (lapS < kLaneToAfterLine + kLaneRampOut)
            w = 1 - (lapS - kLaneToAfterLine) / kLaneRampOut;
        else if (before < kLaneFromBeforeLine + kLaneRampIn)
            w = 1 - (before - kLaneFromBeforeLine) / kLaneRampIn;
        wanted += (style_.lanePoints - wanted) * smoothStep(std::clamp(w, 0.0, 1.0));
    }
    aimOffset_ = wanted;
    if (neighbours_.empty() && shift_ == 0) return at.at + at.left() * wanted;
    // To keep clear the car may use the road to a few points from its edge, less beside a wall.
    const double left = at.halfWidth - kClearEdgePoints -
                        (at.wallLeft < kNearWallPoints ? kNearWallExtraMargin : 0);
    const double right = at.halfWidth - kClearEdgePoints -
                         (at.wallRight < kNearWallPoints ? kNearWallExtraMargin : 0);
    const double clear = clearOffset(car.carSpeed, wanted, -right, left);
    shift_ += std::clamp(clear - wanted - shift_, -kShiftPerFrame, kShiftPerFrame);
    aimOffset_ = std::clamp(wanted + shift_, std::min(-right, wanted), std::max(left, wanted));
    return at.at + at.left() * aimOffset_;
}

bool Autopilot::placeOf(Vec2 q, double around, double& gap, double& across) const {
    const auto& centre = line_.centre();
    double best = 1e18, bestS = around;
    for (double ds = -kNearBehind - 60; ds <= kNearAhead + 60; ds += 4) {
        const double d = tracktools::distance(q, centre.at(around + ds).at);
        if (d < best) best = d, bestS = around + ds;
    }
    const tracktools::Sample at = centre.at(bestS);
    gap = bestS - around;
    across = tracktools::dot(q - at.at, at.left());
    return best <= at.halfWidth + kOffRoadSlack;
}

// The offset nearest `wanted` that keeps a car's width from every car in the way, within
// `lowest`..`highest` of the centre line; `wanted` itself when no such place is free.
double Autopilot::clearOffset(double speed, double wanted, double lowest, double highest) {
    const Vec2 here = line_.centre().at(s_).at;
    std::vector<std::pair<double, double>> blocked;
    for (const Neighbour& n : neighbours_) {
        // Now against the car now, and a few frames on against where the car will be then.
        const double mine[2] = {s_, s_ + std::max(0.0, speed) * kSoonFrames};
        const Vec2 theirs[2] = {n.now, n.soon};
        for (int k = 0; k < 2; ++k) {
            const Vec2 q = theirs[k];
            if (tracktools::distance(q, here) > kNeighbourRange + 130 * k) continue;
            double gap = 0, d = 0;
            if (!placeOf(q, mine[k], gap, d) || gap < -kNearBehind || gap > kNearAhead) continue;
            blocked.push_back({d - kClearPoints, d + kClearPoints});
        }
    }
    auto isFree = [&](double o) {
        if (o < lowest || o > highest) return false;
        for (const auto& [lo, hi] : blocked)
            if (o > lo && o < hi) return false;
        return true;
    };
    if (isFree(wanted)) return wanted;
    double chosen = wanted, nearest = 1e18;
    for (const auto& [lo, hi] : blocked)
        for (double o : {lo, hi})
            if (isFree(o) && std::abs(o - wanted) < nearest)
                chosen = o, nearest = std::abs(o - wanted);
    return chosen;
}

// A car close ahead in the car's own lane, still racing: hold its speed, and a little less once
// the gap is down to a few points, until the way beside it opens.
void Autopilot::followOnLine(const race::CarState& car) {
    const Vec2 p{car.x, car.y};
    const tracktools::Sample here = line_.centre().at(s_);
    const double mine = tracktools::dot(p - here.at, here.left());
    const double speed = std::max(0.0, car.carSpeed);
    const double soonS = s_ + speed * kSoonFrames;
    for (const Neighbour& n : neighbours_) {
        // A car that has finished, coasting or at rest, is passed, never waited for.
        if (n.speed < kFollowMinShare * car.carSpeed || n.speed < kFollowMinSpeed) continue;
        if (tracktools::distance(n.now, p) > kFollowAhead + 40) continue;
        double gap = 0, across = 0;
        if (!placeOf(n.now, s_, gap, across) || gap <= 0 || gap > kFollowAhead) continue;
        double soonGap = 0, soonAcross = 0;
        const bool soonKnown = placeOf(n.soon, soonS, soonGap, soonAcross);
        // In the lane the car is in or the one it is heading for, now or a few frames on.
        const bool inLane =
            std::min(std::abs(across - mine), std::abs(across - aimOffset_)) < kFollowWidth ||
            (soonKnown && std::abs(soonAcross - aimOffset_) < kFollowWidth);
        if (!inLane) continue;
        // Its speed, less what keeps the gap a few frames on, as the two lines differ in length.
        double cap = n.speed - (gap < kFollowGap ? kCloseInSpeed : 0);
        if (soonKnown && soonGap < kFollowGap)
            cap = std::min(cap, speed - (kFollowGap - soonGap) / kSoonFrames);
        speedCap_ = std::min(speedCap_, cap);
    }
}

// In the pit lane the same, by the lane's own direction.
void Autopilot::followInPits(const race::CarState& car) {
    const Vec2 p{car.x, car.y};
    const double r = car.travelHeading / kDegrees;
    const Vec2 ahead{std::sin(r), -std::cos(r)};
    for (const Neighbour& n : neighbours_) {
        const Vec2 v = n.now - p;
        const double along = tracktools::dot(v, ahead);
        const double across = std::abs(v.x * ahead.y - v.y * ahead.x);
        // One standing in the box beside the car's own is not in its way.
        const double width = n.speed > kStandingSpeed ? kFollowWidth : kOwnBoxWidth;
        if (along <= 0 || along > kFollowAhead || across >= width) continue;
        speedCap_ = std::min(speedCap_, n.speed - (along < kFollowGap ? kCloseInSpeed : 0));
    }
}

Vec2 Autopilot::aimOnPit(const race::CarState& car) {
    const Vec2 p{car.x, car.y};
    const auto& pts = pit_.points;
    // Move on past points the car has gone by.
    while (pitIndex_ < static_cast<int>(pts.size())) {
        const Vec2 a = pitIndex_ == 0 ? p : pts[static_cast<std::size_t>(pitIndex_ - 1)];
        const Vec2 b = pts[static_cast<std::size_t>(pitIndex_)];
        const Vec2 ab = b - a;
        const double len2 = tracktools::dot(ab, ab);
        const double t = len2 > 0 ? tracktools::dot(p - a, ab) / len2 : 1;
        if (t < 1 && tracktools::distance(p, b) > 14) break;
        ++pitIndex_;
    }
    if (pitIndex_ >= static_cast<int>(pts.size())) {
        pitIndex_ = -1;
        return aimOnLine(car);
    }
    // Walk the look-ahead along the route from the car.
    double left = std::max(30.0, 5 * std::max(0.0, car.carSpeed));
    Vec2 from = p;
    for (std::size_t i = static_cast<std::size_t>(pitIndex_); i < pts.size(); ++i) {
        const double d = tracktools::distance(from, pts[i]);
        if (d >= left) return from + (pts[i] - from).unit() * left;
        left -= d;
        from = pts[i];
    }
    return pts.back();
}

int Autopilot::steer(const race::CarState& car, long updateRuns, bool wantPit, bool lastLap) {
    const Vec2 p{car.x, car.y};
    track(p);
    if (updateRuns < kStraightStartFrames) return 0;

    const double length = line_.centre().length();
    const double lapS = line_.centre().wrap(s_);
    // On the main straight, before the line: the last few hundred points of the lap.
    const bool nearLine = lapS > length - pit_.turnInBeforeLine && lapS < length - kLatestTurnIn &&
                          car.x > 1330 && std::abs(angleBetween(car.travelHeading, 270)) < 30;
    if (!nearLine) pitTakenThisPass_ = false;
    pitWanted_ = wantPit;
    if (wantPit && pitIndex_ < 0 && nearLine && !pitTakenThisPass_ && car.drivingEnabled) {
        pitIndex_ = 0;
        pitTakenThisPass_ = true;
    }
    const Vec2 aim = pitIndex_ >= 0 ? aimOnPit(car) : aimOnLine(car);
    speedCap_ = std::numeric_limits<double>::infinity();
    if (pitIndex_ >= 0)
        followInPits(car);
    else
        followOnLine(car);
    if (lastLap && style_.finishSpeed > 0 && pitIndex_ < 0 && lapS > length - kFinishLiftPoints)
        speedCap_ = std::min(speedCap_, style_.finishSpeed);

    const double gapDeg = car.drawnHeading - car.travelHeading;
    const double settled =
        car.travelHeading + (std::abs(gapDeg) >= car.steerRate ? kSettleShare * gapDeg : 0);
    const double error = angleBetween(headingOf(aim - p), settled);
    const int want = error > style_.deadBandDeg ? +1 : error < -style_.deadBandDeg ? -1 : 0;
    // Once the drawn car is a whole steer step ahead, letting go turns the travel heading on at
    // the slide rate, faster than steering does and with no tyre wear: pump the drift.
    if (want != 0 && gapDeg * want >= car.steerRate + kPumpSlackDeg) return 0;
    return want;
}

}  // namespace lines
