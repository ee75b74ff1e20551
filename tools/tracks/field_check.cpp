/*
 * Replays stored racing lines against each other and measures how the cars get on. checkFields
 * works track by track: it sorts the lines by condition and slot, computes figures for each pair
 * of lines that can meet, then builds the possible fields and combines the stored pair figures for
 * each, so the costly frame by frame comparison isn't repeated per field. Lap times and pit stops
 * are judged per slot afterwards, and limits that are broken become problem texts beside the
 * summary. lapCharts is independent of that and picks one field per condition for drawing. Frames
 * count from 1 throughout, and lines are passed around as pointers into the caller's StoredLines.
 */
#include "tools/tracks/field_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

#include "race/replay.h"
#include "screens/classification.h"
#include "tools/common/rng.h"

namespace tracktools {

namespace {

constexpr int kSlots = tracks::kPathSlots;
// A lap lies between two crossings, so 11 crossings make 10 laps.
constexpr int kLaps = kLineCrossings - 1;
constexpr double kFramesPerSecond = 30;
constexpr double kDegrees = 3.14159265358979323846 / 180;

std::string number(double value, int decimals = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Takes a frame counted from 1. Past the end of the replay it keeps returning the last pose, so a
// shorter line can be compared with a longer one: with 500 poses, frame 620 gives poses[499]. The
// result is a reference into the replay, or to one shared default pose when there are no poses.
const ReplayPose& poseAt(const LineReplay& replay, long frame) {
    static const ReplayPose none;
    if (replay.poses.empty()) return none;
    const std::size_t i =
        static_cast<std::size_t>(std::min<long>(frame, static_cast<long>(replay.poses.size())) - 1);
    return replay.poses[i];
}

// The finish is the last of the kLineCrossings crossings. A replay with fewer crossings didn't get
// that far, so its whole length counts as its race.
long finishFrameOf(const LineReplay& replay) {
    return replay.crossingFrames.size() >= static_cast<std::size_t>(kLineCrossings)
               ? replay.crossingFrames[kLineCrossings - 1]
               : static_cast<long>(replay.poses.size());
}

// Frames as bits, frame f at bit f - 1.
struct FrameSet {
    std::vector<std::uint64_t> words;
    // Room for at least `frames` bits: 64 frames get two words, the second one spare. Frame 64 is
    // the top bit of word 0 and frame 65 the lowest bit of word 1.
    explicit FrameSet(long frames) : words(static_cast<std::size_t>(frames / 64 + 1), 0) {}
    void set(long frame) {
        const auto i = static_cast<std::size_t>(frame - 1);
        words[i / 64] |= std::uint64_t{1} << (i % 64);
    }
};

// What two lines of different slots do together.
struct PairFigures {
    // Only a placeholder, which pairFigures replaces with a set of the track's full length.
    FrameSet overlap{0};
    long longestRun = 0;     // frames
    double closestPit = -1;  // units, -1 for never together in the pits
};

// Compares two lines frame by frame. `frames` must be the same for all pairs of a track, because
// checkFields later merges their overlap sets word by word.
PairFigures pairFigures(const LineReplay& a, const LineReplay& b, long frames) {
    PairFigures out;
    out.overlap = FrameSet(frames);
    // The pair's own race ends when the later of the two finishes. Overlaps after that are still
    // marked, since a third car may keep the field's race going, but they don't lengthen the run.
    const long end = std::max(finishFrameOf(a), finishFrameOf(b));
    long run = 0;
    for (long f = 1; f <= frames; ++f) {
        const ReplayPose& pa = poseAt(a, f);
        const ReplayPose& pb = poseAt(b, f);
        if (bodiesOverlap(pa, pb)) {
            out.overlap.set(f);
            if (f <= end) out.longestRun = std::max(out.longestRun, ++run);
        } else {
            // One frame apart ends the run: overlaps of 10 and 15 frames with a gap between them
            // give a longest run of 15, not 25.
            run = 0;
        }
        // Both must be standing at the same frame; two cars that use the same spot at different
        // times don't count. The distance is between the centres of the cars, not their edges.
        if (pa.pitStanding && pb.pitStanding) {
            const double d = std::hypot(pa.x - pb.x, pa.y - pb.y);
            if (out.closestPit < 0 || d < out.closestPit) out.closestPit = d;
        }
    }
    return out;
}

struct LapStats {
    std::vector<double> laps;  // laps without a stop
};

// Lap n runs from crossing n - 1 to crossing n, so its length in frames is c[n] - c[n - 1]. A
// replay that breaks off yields only its completed laps, and laps with a pit stop are left out
// because the stop would distort the comparison with the session range.
LapStats lapsWithoutStops(const LineReplay& replay) {
    LapStats out;
    const auto& c = replay.crossingFrames;
    for (int lap = 1; lap <= kLaps && static_cast<std::size_t>(lap) < c.size(); ++lap) {
        const auto& pits = replay.pitStopLaps;
        if (std::find(pits.begin(), pits.end(), lap) != pits.end()) continue;
        out.laps.push_back(static_cast<double>(c[static_cast<std::size_t>(lap)] -
                                               c[static_cast<std::size_t>(lap - 1)]));
    }
    return out;
}

// Gives 0 for an empty list, which can't be told from a real mean of 0; lapsApart therefore tests
// for empty lists first.
double mean(const std::vector<double>& values) {
    return values.empty() ? 0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

// A field: per slot the line that drives it, null for the player's slot.
using Field = std::array<const StoredLine*, kSlots>;

}  // namespace

// Separating axes of both boxes.
bool bodiesOverlap(const ReplayPose& a, const ReplayPose& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Twice the distance from centre to corner. Centres that far apart can't belong to overlapping
    // boxes at any rotation, so most of the trigonometry is spared for distant cars. For an 18x36
    // box the reach is about 40.2 units.
    const double reach = 2 * std::hypot(kCarHalfWidth, kCarHalfLength);
    if (dx * dx + dy * dy >= reach * reach) return false;
    // The box's own x (across the car) and y (along it) on screen, rotation clockwise.
    auto axes = [](const ReplayPose& p, double out[4]) {
        const double r = p.rotation * kDegrees;
        out[0] = std::cos(r), out[1] = std::sin(r);
        out[2] = -std::sin(r), out[3] = std::cos(r);
    };
    double ea[4], eb[4];
    axes(a, ea);
    axes(b, eb);
    // Projects both boxes on the unit axis (ux, uy). They are apart on it when the distance of the
    // centres is at least the sum of the half extents. Two unrotated cars side by side at 18 units
    // have 9 + 9 = 18, which counts as apart; at 17 they overlap.
    auto separated = [&](double ux, double uy) {
        auto extent = [&](const double e[4]) {
            return kCarHalfWidth * std::abs(e[0] * ux + e[1] * uy) +
                   kCarHalfLength * std::abs(e[2] * ux + e[3] * uy);
        };
        return std::abs(dx * ux + dy * uy) >= extent(ea) + extent(eb);
    };
    // Two rectangles are disjoint exactly when one of their four edge directions separates them,
    // so testing the two axes of each box is enough.
    return !(separated(ea[0], ea[1]) || separated(ea[2], ea[3]) || separated(eb[0], eb[1]) ||
             separated(eb[2], eb[3]));
}

const char* conditionName(FieldCondition condition) {
    switch (condition) {
        case FieldCondition::Dry:
            return "dry";
        case FieldCondition::Rain:
            return "rain";
        case FieldCondition::RainHard:
            return "rain hard";
        case FieldCondition::DryHard:
            return "dry hard";
    }
    return "";
}

// Frames to add to both ends of a session range. The two effects add up: rain at difficulty 2
// gives 5 - 12 = -7, so both bounds move down by 7.
int conditionAdjustment(FieldCondition condition) {
    switch (condition) {
        case FieldCondition::Dry:
            return 0;
        case FieldCondition::Rain:
            return 5;
        case FieldCondition::RainHard:
            return 5 - 12;
        case FieldCondition::DryHard:
            return -12;
    }
    return 0;
}

// A `Paths` line serves the dry condition whatever its alternative, which is what gives a dry slot
// several lines to choose from. For the other kind the alternative names the condition. No line
// serves more than one condition, so a pair of lines turns up under one condition at most.
bool servesCondition(const StoredLine& line, FieldCondition condition) {
    if (line.kind == tracks::PathsKind::Paths) return condition == FieldCondition::Dry;
    switch (condition) {
        case FieldCondition::Dry:
            return false;
        case FieldCondition::Rain:
            return line.alternative == 1;
        case FieldCondition::RainHard:
            return line.alternative == 2;
        case FieldCondition::DryHard:
            return line.alternative == 3;
    }
    return false;
}

FieldReport checkFields(const StoredLines& lines, const FieldTargets& targets) {
    FieldReport report;
    for (int track : lines.tracks) {
        TrackFieldFigures figures;
        figures.track = track;
        // The track's lines by condition and slot.
        std::map<FieldCondition, std::array<std::vector<const StoredLine*>, kSlots>> bySlot;
        // The longest replay of the track sets the common length of all frame sets.
        long frames = 0;
        for (const StoredLine& line : lines.lines) {
            if (line.track != track) continue;
            frames = std::max(frames, static_cast<long>(line.replay.poses.size()));
            for (FieldCondition c : kFieldConditions)
                if (servesCondition(line, c))
                    bySlot[c][static_cast<std::size_t>(line.slot - 1)].push_back(&line);
        }
        // No poses means nothing to compare; such a track gets neither figures nor a summary line.
        if (frames == 0) continue;

        // Every pair of lines that can race together, once.
        std::map<std::pair<const StoredLine*, const StoredLine*>, PairFigures> pairs;
        // The line of the lower slot comes first in the key. The lookup for the fields below uses
        // the same order, and `at` would throw if the two differed.
        for (auto& [condition, slots] : bySlot)
            for (int p = 0; p < kSlots; ++p)
                for (int q = p + 1; q < kSlots; ++q)
                    for (const StoredLine* a : slots[static_cast<std::size_t>(p)])
                        for (const StoredLine* b : slots[static_cast<std::size_t>(q)])
                            pairs.emplace(std::pair{a, b},
                                          pairFigures(a->replay, b->replay, frames));

        // Every field: the dry one drawn slot by slot, the others one level for all slots.
        std::vector<Field> fields;
        for (auto& [condition, slots] : bySlot) {
            for (int player = 0; player < kSlots; ++player) {
                // Starts from one empty field and multiplies it by the lines of each slot in turn.
                // With two dry lines in all eight slots that makes 2 to the power of 7 = 128
                // fields for one player slot and 1024 for all eight; with one line per slot it is
                // 8.
                std::vector<Field> built{Field{}};
                for (int s = 0; s < kSlots; ++s) {
                    // The player's slot stays null, as does a slot without lines. Growing by an
                    // empty list would leave no fields at all.
                    if (s == player || slots[static_cast<std::size_t>(s)].empty()) continue;
                    std::vector<Field> grown;
                    for (const Field& f : built)
                        for (const StoredLine* line : slots[static_cast<std::size_t>(s)]) {
                            Field g = f;
                            g[static_cast<std::size_t>(s)] = line;
                            grown.push_back(g);
                        }
                    built = std::move(grown);
                }
                fields.insert(fields.end(), built.begin(), built.end());
            }
        }
        double shareSum = 0;
        for (const Field& field : fields) {
            long end = 0;
            for (const StoredLine* line : field)
                if (line) end = std::max(end, finishFrameOf(line->replay));
            // The union of the pairs' overlaps, so a frame counts once however many pairs touch in
            // it. Overlaps in frames 10 to 20 and 15 to 25 make 16 frames, not 22.
            FrameSet any(frames);
            for (int p = 0; p < kSlots; ++p)
                for (int q = p + 1; q < kSlots; ++q) {
                    const StoredLine* a = field[static_cast<std::size_t>(p)];
                    const StoredLine* b = field[static_cast<std::size_t>(q)];
                    if (!a || !b) continue;
                    const PairFigures& pair = pairs.at({a, b});
                    for (std::size_t w = 0; w < any.words.size(); ++w)
                        any.words[w] |= pair.overlap.words[w];
                }
            long overlapping = 0;
            // Counts up to the last finish in this field only, which is also the divisor; the sets
            // themselves run on to the longest replay of the track.
            for (long f = 1; f <= end; ++f) {
                const auto i = static_cast<std::size_t>(f - 1);
                overlapping += (any.words[i / 64] >> (i % 64)) & 1;
            }
            const double share = end > 0 ? static_cast<double>(overlapping) / end : 0;
            figures.worstOverlapShare = std::max(figures.worstOverlapShare, share);
            shareSum += share;
        }
        figures.fields = static_cast<int>(fields.size());
        figures.meanOverlapShare =
            fields.empty() ? 0 : shareSum / static_cast<double>(fields.size());
        // These extremes come straight from the pairs, since a pair behaves the same in whichever
        // field it appears.
        for (const auto& [key, pair] : pairs) {
            figures.longestOverlapSeconds =
                std::max(figures.longestOverlapSeconds, pair.longestRun / kFramesPerSecond);
            if (pair.closestPit >= 0 &&
                (figures.closestPitUnits < 0 || pair.closestPit < figures.closestPitUnits))
                figures.closestPitUnits = pair.closestPit;
        }

        // Pit stops, laps against the ranges and the conditions against each other.
        std::map<FieldCondition, std::vector<double>> lapsOf;
        const std::string trackName = "track " + std::to_string(track);
        for (auto& [condition, slots] : bySlot) {
            const int ci = static_cast<int>(condition);
            for (int s = 1; s <= kSlots; ++s) {
                // Bounds belong to the track and slot; the condition only shifts them. Both ends
                // count as inside the range.
                const screens::DrawBounds bounds = screens::sessionDrawBounds(track, s);
                const double lo = bounds.lowFrames + conditionAdjustment(condition);
                const double hi = bounds.highFrames + conditionAdjustment(condition);
                int inside = 0, all = 0;
                for (const StoredLine* line : slots[static_cast<std::size_t>(s - 1)]) {
                    const auto& pits = line->replay.pitStopLaps;
                    figures.mostPitStops =
                        std::max(figures.mostPitStops, static_cast<int>(pits.size()));
                    for (int lap : pits) {
                        // 0 stands for no stop so far, so the first stop found has to replace it
                        // without a comparison.
                        if (figures.firstPitLap == 0 || lap < figures.firstPitLap)
                            figures.firstPitLap = lap;
                        if (lap < targets.firstPitLap)
                            figures.problems.push_back(line->name + " pits in lap " +
                                                       std::to_string(lap));
                    }
                    if (static_cast<int>(pits.size()) > targets.maxPitStops)
                        figures.problems.push_back(line->name + " stops " +
                                                   std::to_string(pits.size()) + " times");
                    for (double lap : lapsWithoutStops(line->replay).laps) {
                        ++all;
                        inside += lap >= lo && lap <= hi;
                        lapsOf[condition].push_back(lap);
                    }
                }
                // A slot with no lap to judge gets a full share, so missing lines raise no problem
                // here.
                const double share = all > 0 ? static_cast<double>(inside) / all : 1;
                // The slot number 0 marks the condition as not yet filled, so slot 1 is taken even
                // at a full share. After that only a strictly lower share replaces it, and of
                // equal slots the first stays.
                if (figures.lapsInRangeSlot[ci] == 0 || share < figures.lapsInRange[ci]) {
                    figures.lapsInRange[ci] = share;
                    figures.lapsInRangeSlot[ci] = s;
                }
                if (share < targets.minLapsInRange)
                    figures.problems.push_back(std::string(conditionName(condition)) + " slot " +
                                               std::to_string(s) + ": " + number(100 * share) +
                                               "% of its laps in " + number(lo) + ".." +
                                               number(hi));
            }
        }
        // One condition against another, where the track has lines of both.
        auto lapsApart = [&](FieldCondition a, FieldCondition b) -> std::optional<double> {
            // No value, rather than 0, when either side has no laps, so that the range checks
            // below skip the comparison instead of failing it.
            if (lapsOf[a].empty() || lapsOf[b].empty()) return std::nullopt;
            return mean(lapsOf[a]) - mean(lapsOf[b]);
        };
        const auto rain = lapsApart(FieldCondition::Rain, FieldCondition::Dry);
        const auto dryHard = lapsApart(FieldCondition::DryHard, FieldCondition::Dry);
        const auto rainHard = lapsApart(FieldCondition::RainHard, FieldCondition::Rain);
        // In the figures and the summary a comparison that couldn't be made appears as 0.
        figures.rainMinusDry = rain.value_or(0);
        figures.hardMinusEasyDry = dryHard.value_or(0);
        figures.hardMinusEasyRain = rainHard.value_or(0);

        if (figures.worstOverlapShare > targets.maxOverlapShare)
            figures.problems.push_back("cars overlap for up to " +
                                       number(100 * figures.worstOverlapShare, 1) + "% of a race");
        if (figures.longestOverlapSeconds > targets.maxOverlapSeconds)
            figures.problems.push_back("two cars overlap for " +
                                       number(figures.longestOverlapSeconds, 1) + " s at a time");
        if (figures.closestPitUnits >= 0 && figures.closestPitUnits < targets.minPitGapUnits)
            figures.problems.push_back("two cars stand " + number(figures.closestPitUnits) +
                                       " units apart in the pits");
        auto between = [&](std::optional<double> v, double lo, double hi, const std::string& what) {
            if (v && (*v < lo || *v > hi))
                figures.problems.push_back(what + " " + number(*v, 1) + " frames a lap, not " +
                                           number(lo) + " to " + number(hi));
        };
        // The targets say how much faster difficulty 2 is, while the differences are hard minus
        // easy and so negative when it is faster. A difference of -12 becomes 12 and lies within
        // the default 6 to 18.
        auto negated = [](std::optional<double> v) { return v ? std::optional(-*v) : v; };
        between(rain, targets.rainSlowerLo, targets.rainSlowerHi, "rain laps are slower by");
        between(negated(dryHard), targets.hardFasterLo, targets.hardFasterHi,
                "dry difficulty 2 is faster by");
        between(negated(rainHard), targets.hardFasterLo, targets.hardFasterHi,
                "rain difficulty 2 is faster by");

        std::string summary =
            trackName + ": " + std::to_string(figures.fields) + " fields, overlap at most " +
            number(100 * figures.worstOverlapShare, 1) + "% of a race (mean " +
            number(100 * figures.meanOverlapShare, 1) + "%), longest " +
            number(figures.longestOverlapSeconds, 1) + " s; pits closest " +
            (figures.closestPitUnits < 0 ? std::string("never together")
                                         : number(figures.closestPitUnits) + " units") +
            ", first stop in lap " + std::to_string(figures.firstPitLap) + ", at most " +
            std::to_string(figures.mostPitStops) + " stops; slot laps in range at least";
        for (FieldCondition c : kFieldConditions) {
            const int ci = static_cast<int>(c);
            summary += std::string(ci ? ", " : " ") + conditionName(c) + " " +
                       number(100 * figures.lapsInRange[ci]) + "% (slot " +
                       std::to_string(figures.lapsInRangeSlot[ci]) + ")";
        }
        summary += "; rain " + number(figures.rainMinusDry, 1) + " frames a lap on dry, " +
                   "difficulty 2 " + number(figures.hardMinusEasyDry, 1) + " dry, " +
                   number(figures.hardMinusEasyRain, 1) + " rain";
        report.summary.push_back(summary);
        // The texts and the field count have to be copied out before `figures` is moved into the
        // report.
        for (const std::string& p : figures.problems)
            report.problems.push_back(trackName + ": " + p);
        report.fields += figures.fields;
        report.tracks.push_back(std::move(figures));
    }
    return report;
}

std::vector<LapChart> lapCharts(const StoredLines& lines) {
    std::vector<LapChart> charts;
    for (int track : lines.tracks) {
        // Seeded with the track number, so the same lines give the same charts on each run and a
        // track's draw doesn't depend on the other tracks. The generator runs on through the
        // conditions, so their order affects what is drawn.
        tools::Rng draw(static_cast<std::uint64_t>(track));
        for (FieldCondition condition : kFieldConditions) {
            std::array<std::vector<const StoredLine*>, kSlots> slots;
            for (const StoredLine& line : lines.lines)
                if (line.track == track && servesCondition(line, condition))
                    slots[static_cast<std::size_t>(line.slot - 1)].push_back(&line);
            LapChart chart;
            chart.track = track;
            chart.condition = condition;
            chart.field = "alternatives";
            std::vector<const StoredLine*> field;
            for (int s = 1; s < kSlots; ++s) {  // slot 8 is the player's
                const auto& choice = slots[static_cast<std::size_t>(s - 1)];
                if (choice.empty()) continue;
                // Picks an index into the lines of this slot; empty slots were skipped above, so
                // the upper bound isn't negative.
                const StoredLine* line = choice[static_cast<std::size_t>(
                    draw.integer(0, static_cast<int>(choice.size()) - 1))];
                // From here on an index into `field` is also the index into chart.cars, which is
                // filled in the same order. The places below rely on that.
                field.push_back(line);
                chart.field += " " + std::to_string(line->alternative);
            }
            chart.field += ", slot 8 the player's";
            if (field.empty()) continue;
            for (const StoredLine* line : field) {
                LapChartCar car;
                car.slot = line->slot;
                car.team = 13 - line->slot;  // the qualifying order a strong field gives
                chart.cars.push_back(car);
            }
            for (int c = 0; c < kLineCrossings; ++c) {
                std::vector<std::pair<long, std::size_t>> order;
                for (std::size_t i = 0; i < field.size(); ++i) {
                    const auto& crossings = field[i]->replay.crossingFrames;
                    // A car that didn't reach this crossing gets the largest frame number and so
                    // sorts behind those that did.
                    const long at = static_cast<std::size_t>(c) < crossings.size()
                                        ? crossings[static_cast<std::size_t>(c)]
                                        : std::numeric_limits<long>::max();
                    order.push_back({at, i});
                }
                // Sorts by frame and then by index, so cars level at a crossing are placed by
                // slot. Frames 900, 880 and 900 give places 2, 1 and 3.
                std::sort(order.begin(), order.end());
                // Each crossing adds one place to each car, so all cars of a chart end up with
                // kLineCrossings places, even those whose replay broke off.
                for (std::size_t place = 0; place < order.size(); ++place)
                    chart.cars[order[place].second].places.push_back(static_cast<int>(place) + 1);
            }
            charts.push_back(std::move(chart));
        }
    }
    return charts;
}

}  // namespace tracktools
