// drovik_lines: drives the 400 stored racing lines with the autopilot and writes the racing-line
// modules of tracks/data/ (track<T>paths.txt, track<T>pathsx.txt), with a picture of every
// track and its lines for review.
//
//   drovik_lines --designs tracks/designs --data tracks/data --resources build/resources
//                --sheet build/lines-contact-sheet.png [--jobs N] [--tracks 1,3]
//
// The lines of one race-day condition are driven as a field: slot 1 first, and every later
// slot keeping clear of the lines already driven for the slots before it (in the dry both texts
// of every slot, since the race draws either). A kart holds its top speed all round, so a line
// is paced by lifting off: a drive alone at full speed gives the pace, and each drive in the
// field brings the median lap to its slot's target, in the session range of the place it
// qualified in, a few frames behind the slot before it, and, where the karts cannot keep to the
// ranges themselves, behind the conditions it is paced on: difficulty 1 12 frames behind
// difficulty 2 in the dry, rain 5 behind the dry and 8 behind its difficulty-2 line (so the
// conditions are driven in rounds). A drive counts when it keeps clear of the field, stops
// once from lap 6 in a pit box nobody else stands in, and keeps the car on the road with its
// whole body; each slot crosses the line in its own lane and, in the last lap, at the speed
// that brings it to rest in its own place past the line. Work is split by (track, condition),
// one forked worker each; every line's seed comes from its track, module and place alone, so
// the files are the same however the work is scheduled.
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "race/kart_tuning.h"
#include "race/race_config.h"
#include "race/tyres.h"
#include "screens/classification.h"
#include "tools/common/rng.h"
#include "tools/lines/autopilot.h"
#include "tools/lines/line_drive.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/checker.h"
#include "tools/tracks/design.h"
#include "tools/tracks/field_check.h"
#include "tracks/track_facts.h"

namespace fs = std::filesystem;
using namespace lines;

namespace {

constexpr int kTracks = 10;
constexpr int kSlots = 8;
constexpr int kMaxAttempts = 20;  // driving styles tried for a line in its field
constexpr int kPaceTries = 5;     // drives of one style to bring its laps into the range
// A driven car's trajectory runs on this long after its finish, coasting, for the later slots.
constexpr long kTrajectoryTailRuns = 300;
// Every stored text is longer than this (a little above the 27,000 the store promises).
constexpr std::size_t kMinTextChars = 27300;

// `CarBands`: the karts a grid slot's line is driven with, both ends included.
struct Band {
    int lo, hi;
};
constexpr Band kCarBands[kSlots] = {{10, 12}, {8, 12}, {7, 10}, {5, 8},
                                    {4, 7},   {3, 6},  {2, 5},  {1, 4}};

// The five lines of a slot.
enum class Kind { DryFirst, DrySecond, RainEasy, RainHard, DryHard };
constexpr Kind kKinds[] = {Kind::DryFirst, Kind::DrySecond, Kind::RainEasy, Kind::RainHard,
                           Kind::DryHard};

struct KindInfo {
    const char* module;  // "paths" or "pathsx"
    int index;           // the text's place within the slot, 1-based
    bool raining;
    int difficulty;
};
KindInfo info(Kind k) {
    switch (k) {
        case Kind::DryFirst:
            return {"paths", 1, false, 1};
        case Kind::DrySecond:
            return {"paths", 2, false, 1};
        case Kind::RainEasy:
            return {"pathsx", 1, true, 1};
        case Kind::RainHard:
            return {"pathsx", 2, true, 2};
        case Kind::DryHard:
            return {"pathsx", 3, false, 2};
    }
    return {};
}

std::uint64_t lineSeed(int track, const KindInfo& k, int slot, int attempt) {
    // One stream per (track, module, line, attempt); nothing else goes in.
    std::uint64_t h = 0x6a09e667f3bcc909ull;
    auto mix = [&h](std::uint64_t v) {
        tools::Rng r(h ^ (v * 0x9e3779b97f4a7c15ull));
        h = r.next();
    };
    mix(static_cast<std::uint64_t>(track));
    mix(k.module[5] == 'x' ? 2 : 1);
    mix(static_cast<std::uint64_t>(slot * 4 + k.index));
    mix(static_cast<std::uint64_t>(attempt));
    return h;
}

// A condition's slots lap at least `frames` slower than the same slots of another, driven
// before it: what rain costs and what difficulty 2 gains, where the karts cannot keep to the
// ranges themselves.
struct Pacing {
    int condition;
    double frames;
};
// The race-day conditions, each driven as one field: the dry difficulty-1 field of both `paths`
// texts and the three `pathsx` levels.
struct Condition {
    const char* name;
    std::vector<Kind> kinds;
    int adjustment;  // on the session range: +5 in rain, -12 at difficulty 2
    int slowerThan;  // the condition whose lines each of this one's must finish after, or -1
    std::vector<Pacing> pacedOn;
    int round;  // conditions are driven round by round, each after those it is paced on
};
const std::vector<Condition>& conditions() {
    static const std::vector<Condition> all = {
        {"dry", {Kind::DryFirst, Kind::DrySecond}, 0, 3, {{3, 12}}, 2},
        {"rain", {Kind::RainEasy}, 5, 2, {{0, 5}, {2, 8}}, 3},
        {"rain hard", {Kind::RainHard}, 5 - 12, -1, {{3, 5}}, 2},
        {"dry hard", {Kind::DryHard}, -12, -1, {}, 1},
    };
    return all;
}
constexpr int kRounds = 3;
// Each slot laps at least this much slower than the one before it, so that the field spreads
// from the front where the faster karts are held back less than the range would allow.
constexpr double kSlotGapFrames = 4;
// A slot's pace stays this far inside the top of its range, so that the first lap from the grid
// (some 20 frames slower) lies inside it too.
constexpr double kFirstLapFrames = 25;

// The median lap of a drive, pit laps aside; 0 without laps.
double medianLap(const std::vector<int>& lapFrames, const std::vector<int>& pitLaps) {
    std::vector<int> laps;
    for (std::size_t i = 0; i < lapFrames.size(); ++i)
        if (!pitLaps[i]) laps.push_back(lapFrames[i]);
    if (laps.empty()) return 0;
    std::sort(laps.begin(), laps.end());
    return laps[laps.size() / 2];
}

// The laps a slot's line must keep to: the session range of its place, adjusted.
struct LapWindow {
    double lo, hi, target;
};
LapWindow lapWindow(int track, int slot, int adjustment) {
    const screens::DrawBounds b = screens::sessionDrawBounds(track, slot);
    const double lo = b.lowFrames + adjustment, hi = b.highFrames + adjustment;
    // Aimed low in the range, so that the field is as quick as its qualifying, yet clear of
    // the lower bound.
    return {lo, hi, lo + std::max(8.0, 0.3 * (hi - lo))};
}

// The pit stop of a slot: the front half of the grid stops in lap 6, the rear half in lap 7
// (sooner only when the tyres ask for it), each slot of a half in its own box across the lane.
constexpr int kFirstPitLap = 6;
// Above this track wear factor (track 1's 2.7; in the rain counted at 1.6 times, for the
// steering the lower grip takes) the hard lines steer gently.
constexpr double kHardWearFactor = 2.2, kRainWearShare = 1.6;
int pitLapOf(int slot) {
    return slot <= 4 ? kFirstPitLap : kFirstPitLap + 1;
}
constexpr double kPitBoxSpacing = 28;
constexpr int kPitBoxes = 4;
double pitBoxOf(int slot, int turn) {
    // Slots k and 9 - k share a box: they stand there laps apart. Where that box is taken when
    // the car comes in, the next one across the lane.
    const int box = (std::min(slot, kSlots + 1 - slot) - 1 + turn) % kPitBoxes;
    return kPitBoxSpacing * (box - (kPitBoxes - 1) / 2.0);
}

// Every slot's place past the finish, where it comes to rest coasting: one of three lanes
// across the road (held over the start line every lap, so that cars crossing together stand
// apart) and one of three distances, set by the speed it crosses the line at in the last lap.
// In each lane the car that finishes first stops furthest on, so no later one coasts into it.
constexpr double kLaneSpacing = 30;
double laneOf(const tracktools::CentreLine& centre, int slot) {
    const double spacing = std::min(kLaneSpacing, centre.at(0).halfWidth - 19);
    return spacing * ((slot - 1) % 3 - 1);
}
// The speed at the line in the last lap (none: full speed), points a frame: a coasting car
// runs on about 3 v^2 / 2 points, so 230-250, 150 and 70 points.
double finishSpeedOf(int slot) {
    constexpr double kSpeeds[3] = {0, 10, 6.8};
    return kSpeeds[(slot - 1) / 3];
}

// The kart and the driving style of a line. Harder lines take the stronger half of the band,
// hug the inside, aim closer and correct sooner; every attempt after a failed one drives a
// little more carefully. `widen` slows a line down: its apexes move out towards the middle of
// the road and past it.
struct LinePlan {
    int kart = 1;
    DriveStyle style;
};
LinePlan plan(int track, Kind kind, int slot, int attempt, double widen, int kartBias = 0) {
    const KindInfo k = info(kind);
    tools::Rng rng(lineSeed(track, k, slot, attempt));
    const Band band = kCarBands[slot - 1];
    LinePlan p;
    const bool hard = k.difficulty == 2;
    if (hard) {
        const int mid = (band.lo + band.hi + 1) / 2;
        p.kart = rng.integer(std::max(band.lo, mid), band.hi);
    } else {
        p.kart = rng.integer(band.lo, band.hi);
    }
    // A line that came out too quick (or too slow) for its slot takes the band's slowest (or
    // quickest) kart: the one of the lowest (or highest) top speed.
    if (kartBias != 0) {
        int pick = band.lo;
        for (int kart = band.lo; kart <= band.hi; ++kart) {
            const double speed = race::kartFactors(kart).speed,
                         best = race::kartFactors(pick).speed;
            if (kartBias > 0 ? speed > best : speed < best) pick = kart;
        }
        p.kart = pick;
    }
    DriveStyle& s = p.style;
    s.seed = rng.next();
    const double care = attempt * 0.06;
    if (hard) {
        s.marginPoints = 20 + 3 * attempt;
        s.outsideShare = rng.range(0.82, 1.0) * (1 - care);
        s.insideShare = rng.range(0.85, 1.0) * (1 - care);
        s.apexSpread = rng.range(0.03, 0.08);
        s.entryPoints = rng.range(110, 170);
        s.exitPoints = rng.range(130, 190);
        s.weavePoints = rng.range(0.5, 2.5);
        s.lookAheadFrames = rng.range(5.0, 6.5);
        s.deadBandDeg = rng.range(1.5, 2.5);
        // Where the tyres wear fastest the hard lines steer with the easier hand, or their tyres
        // would not last the five laps to the stop; in the rain, with less grip, the car steers
        // more often for the same corners.
        if (race::trackWearFactor(track) * (k.raining ? kRainWearShare : 1) > kHardWearFactor) {
            s.lookAheadFrames = rng.range(6.0, 8.0);
            s.deadBandDeg = rng.range(2.5, 4.0);
        }
    } else {
        s.marginPoints = 26 + 3 * attempt;
        s.outsideShare = rng.range(0.45, 0.85) * (1 - care);
        s.insideShare = rng.range(0.45, 0.85) * (1 - care);
        s.apexSpread = rng.range(0.06, 0.16);
        s.entryPoints = rng.range(90, 190);
        s.exitPoints = rng.range(110, 210);
        s.weavePoints = rng.range(2, 7);
        s.lookAheadFrames = rng.range(6.0, 8.5);
        s.deadBandDeg = rng.range(2.5, 4.5);
    }
    s.weaveWavelength = rng.range(600, 1400);
    // ... and steers less often, which spares the tyres.
    s.deadBandDeg += 0.15 * attempt;
    s.lookAheadFrames += 0.08 * attempt;
    s.insideShare = std::max(-1.0, s.insideShare - 0.22 * widen);
    // Tightened, the line also keeps nearer the inside before and after each apex: the car's
    // speed is the same all round, so the shorter way is the quicker one.
    if (widen < 0) s.outsideShare *= std::max(0.0, 1 + 0.2 * widen);
    if (k.raining) s.lookAheadFrames += 0.8;

    return p;
}

struct Args {
    fs::path designs, data, resources, sheet;
    int jobs = 0;
    std::vector<int> tracks;
    // A single drive for trying the autopilot out: --try T SLOT KIND ATTEMPT
    bool single = false;
    int tryTrack = 1, trySlot = 1, tryKind = 0, tryAttempt = 0;
    double tryWiden = 0, tryPace = 1;
    // With --data, the try drives among the stored lines of the slots before it.
};

bool parseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](fs::path& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--designs") {
            if (!value(a.designs)) return false;
        } else if (arg == "--data") {
            if (!value(a.data)) return false;
        } else if (arg == "--resources") {
            if (!value(a.resources)) return false;
        } else if (arg == "--sheet") {
            if (!value(a.sheet)) return false;
        } else if (arg == "--jobs" && i + 1 < argc) {
            a.jobs = std::atoi(argv[++i]);
        } else if (arg == "--tracks" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            std::string t;
            while (std::getline(list, t, ',')) a.tracks.push_back(std::atoi(t.c_str()));
        } else if (arg == "--widen" && i + 1 < argc) {
            a.tryWiden = std::atof(argv[++i]);
        } else if (arg == "--pace" && i + 1 < argc) {
            a.tryPace = std::atof(argv[++i]);
        } else if (arg == "--try" && i + 4 < argc) {
            a.single = true;
            a.tryTrack = std::atoi(argv[++i]);
            a.trySlot = std::atoi(argv[++i]);
            a.tryKind = std::atoi(argv[++i]);
            a.tryAttempt = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    if (a.tracks.empty())
        for (int t = 1; t <= kTracks; ++t) a.tracks.push_back(t);
    for (int t : a.tracks)
        if (t < 1 || t > kTracks) return false;
    return !a.designs.empty() && !a.resources.empty() && (a.single || !a.data.empty());
}

// What a worker hands back for one line.
struct LineRecord {
    int track = 0, slot = 0, kind = 0, kart = 0, attempt = 0;
    int raceFrames = 0, pitStops = 0, offTrackFrames = 0;
    double pace = 1;                         // not kept in the worker's file
    std::vector<std::string> checkProblems;  // ... nor these: what the line check finds
    long cornerOffFrames = 0;                // ... and frames with a corner off the road
    bool finished = false;
    long updateRuns = 0, finishRun = 0;
    bool clean = false;
    std::vector<int> lapFrames;
    std::vector<int> pitLaps;
    std::vector<Vec2> trail;
    std::string text;
};

void writeRecord(std::ostream& out, const LineRecord& r) {
    out << r.track << ' ' << r.slot << ' ' << r.kind << ' ' << r.kart << ' ' << r.attempt << ' '
        << r.raceFrames << ' ' << r.pitStops << ' ' << r.offTrackFrames << ' ' << r.updateRuns
        << ' ' << r.finishRun << ' ' << r.clean << ' ' << r.lapFrames.size();
    for (std::size_t i = 0; i < r.lapFrames.size(); ++i)
        out << ' ' << r.lapFrames[i] << ' ' << r.pitLaps[i];
    out << ' ' << r.trail.size();
    for (const Vec2& p : r.trail)
        out << ' ' << static_cast<int>(p.x) << ' ' << static_cast<int>(p.y);
    out << '\n' << r.text << '\n';
}

bool readRecord(std::istream& in, LineRecord& r) {
    std::size_t laps = 0, trail = 0;
    if (!(in >> r.track >> r.slot >> r.kind >> r.kart >> r.attempt >> r.raceFrames >> r.pitStops >>
          r.offTrackFrames >> r.updateRuns >> r.finishRun >> r.clean >> laps))
        return false;
    r.lapFrames.resize(laps);
    r.pitLaps.resize(laps);
    for (std::size_t i = 0; i < laps; ++i) in >> r.lapFrames[i] >> r.pitLaps[i];
    in >> trail;
    r.trail.resize(trail);
    for (auto& p : r.trail) in >> p.x >> p.y;
    in.ignore(1, '\n');
    return static_cast<bool>(std::getline(in, r.text));
}

std::string lapList(const LineRecord& r) {
    std::string s;
    for (std::size_t i = 0; i < r.lapFrames.size(); ++i) {
        if (!s.empty()) s += ' ';
        s += std::to_string(r.lapFrames[i]);
        if (r.pitLaps[i]) s += 'p';
    }
    return s;
}

void say(const std::string& line) {
    // One write per line, so the workers' lines never interleave.
    std::string out = line + "\n";
    [[maybe_unused]] auto n = ::write(1, out.data(), out.size());
}

struct TrackLine {
    tracktools::TrackDesign design;
    tracktools::CentreLine centre;
    tracktools::LineSensors sensors;  // what the stored line is replayed over
};

bool loadTrack(const fs::path& designs, int track, TrackLine& out) {
    std::vector<tracktools::TrackDesign> list;
    std::vector<std::string> errors;
    if (!tracktools::loadDesigns(designs.string(), list, errors, {track}) || list.empty() ||
        !out.centre.build(list.front(), errors)) {
        for (const auto& e : errors) std::cerr << "drovik_lines: " << e << "\n";
        return false;
    }
    out.design = list.front();
    out.sensors = tracktools::lineSensors(track);
    return true;
}

// How one drive of a line is set up: its style, its pace and its pit stop.
struct DriveChoice {
    int attempt = 0;
    double widen = 0;
    double pace = 1;
    int kartBias = 0;
    bool earliestStop = false;
    int boxTurn = 0;  // the pit box: the slot's own, or the next ones across the lane
};

LineRecord driveLine(LineDriver& driver, const TrackLine& t, int track, int slot, Kind kind,
                     const DriveChoice& c, const std::vector<const Trajectory*>& neighbours = {}) {
    const KindInfo k = info(kind);
    LinePlan p = plan(track, kind, slot, c.attempt, c.widen, c.kartBias);
    p.style.lanePoints = laneOf(t.centre, slot);
    p.style.finishSpeed = finishSpeedOf(slot);
    p.style.pitBoxPoints = pitBoxOf(slot, c.boxTurn);
    const RacingLine line(t.centre, p.style);
    LineSpec spec;
    spec.track = track;
    spec.gridSlot = slot;
    spec.kart = p.kart;
    spec.raining = k.raining;
    spec.neighbours = neighbours;
    spec.firstPitLap = kFirstPitLap;
    spec.pitLap = c.earliestStop ? kFirstPitLap : pitLapOf(slot);
    spec.pace = c.pace;
    const DriveResult d = driver.drive(spec, line, p.style);
    LineRecord r;
    r.track = track;
    r.slot = slot;
    r.kind = static_cast<int>(kind);
    r.kart = p.kart;
    r.attempt = c.attempt;
    r.pace = c.pace;
    r.raceFrames = d.raceFrames;
    r.pitStops = d.pitStops;
    r.updateRuns = d.updateRuns;
    r.finishRun = d.finishRun;
    r.offTrackFrames = d.offTrackFrames;
    r.finished = d.finished;
    // Clean as the race drove it, and as the content checker replays it: the whole car on the
    // road or in the pit lane, the sensors met in order.
    if (d.finished) {
        const tracktools::LineReplay back =
            tracktools::replayLine(t.sensors, tracks::gridSlot(slot), d.text, false);
        r.checkProblems = back.problems;
        r.cornerOffFrames = back.cornerOffFrames;
    }
    r.clean = d.clean() && r.checkProblems.empty();
    r.lapFrames = d.lapFrames;
    for (bool b : d.pitLaps) r.pitLaps.push_back(b ? 1 : 0);
    r.trail = d.trail;
    r.text = d.text;
    return r;
}

std::string describe(const LineRecord& r, const std::string& note) {
    const KindInfo k = info(static_cast<Kind>(r.kind));
    char head[160];
    std::snprintf(head, sizeof head, "track %d %s slot %d line %d (%s, difficulty %d): kart %d,",
                  r.track, k.module, r.slot, k.index, k.raining ? "rain" : "dry", k.difficulty,
                  r.kart);
    return std::string(head) + " laps " + lapList(r) + ", race " + std::to_string(r.raceFrames) +
           " frames, " + std::to_string(r.pitStops) + " pit stops, " +
           std::to_string(r.text.size()) + " chars, attempt " + std::to_string(r.attempt) +
           ", pace " + std::to_string(static_cast<int>(std::lround(1000 * r.pace))) + "/1000" +
           (r.offTrackFrames > 0 ? ", " + std::to_string(r.offTrackFrames) + " frames off the road"
                                 : "") +
           note;
}

// A stop costs about 260 to 310 frames on the lap that holds it; more, and the car queued behind
// another in the pits.
constexpr double kLongestStopLoss = 330;

// How a drive's laps sit in its window: the share inside, and the median lap, pit laps aside.
struct LapFit {
    double inside = 0, median = 0;
    // ... and for the dry difficulty-1 lines no lap outside the track's times, and the race
    // within what it must beat
    bool pitsOk = true;
    bool queued = false;  // the stop waited for another car
};
LapFit lapFit(const LineRecord& r, const LapWindow& w) {
    LapFit fit;
    // The dry difficulty-1 lines keep every lap but the pit lap inside the track's times.
    const KindInfo k = info(static_cast<Kind>(r.kind));
    const tracktools::LapRange track = tracktools::kLapRanges[r.track - 1];
    const bool wholeTrack = !k.raining && k.difficulty == 1;
    int laps = 0;
    for (std::size_t i = 0; i < r.lapFrames.size(); ++i) {
        if (r.pitLaps[i]) {
            // Lap i + 1 held the stop.
            fit.pitsOk = fit.pitsOk && static_cast<int>(i) + 1 >= kFirstPitLap;
            continue;
        }
        ++laps;
        fit.inside += r.lapFrames[i] >= w.lo && r.lapFrames[i] <= w.hi;
        if (wholeTrack && (r.lapFrames[i] < track.lo || r.lapFrames[i] > track.hi))
            fit.pitsOk = false;
    }
    fit.pitsOk = fit.pitsOk && r.pitStops <= 1;
    if (laps == 0) return fit;
    fit.inside /= laps;
    fit.median = medianLap(r.lapFrames, r.pitLaps);
    // A stop that waited for a car before it in the pits is one too long.
    for (std::size_t i = 0; i < r.lapFrames.size(); ++i)
        if (r.pitLaps[i] && r.lapFrames[i] > fit.median + kLongestStopLoss) fit.queued = true;
    fit.pitsOk = fit.pitsOk && !fit.queued;
    return fit;
}

constexpr double kMinInside = 0.9;
// How far a line's median lap may stand from its slot's pace: the slots' paces lie 4 to 10
// frames apart, so the field spreads lap by lap in grid order.
constexpr double kPaceSlack = 2;
// What a line may do to the cars already driven: overlap them this many frames in all and at a
// time, and stand this close to one in the pits (centre to centre).
constexpr long kMaxOverlapFrames = 12, kMaxOverlapRun = 10;
constexpr double kMinPitGap = 27;
// The pit boxes: where along the lane the cars stand (by the pit sensor), for about this long; a
// box is free when no car stands in it from a little before the car comes in.
constexpr double kBoxesFromX = 650, kBoxesToX = 1010;
constexpr long kStopFrames = 200, kBoxMarginFrames = 30;
// Frames a line may put a corner of the car off the road and pit lane: track 7's lane meets the
// road across a strip of verge that the car cannot cross with its whole body.
constexpr long kMaxCornerFrames = 4;
// How far a line too slow at full speed is tightened: its apexes this far inside (see `plan`).
constexpr double kTightest = -4;
// A kart too slow for its range even so is driven up to this share of its top speed.
constexpr double kStrongestPace = 1.03;

// How a drive sits among the lines already driven.
struct FieldFit {
    long overlapFrames = 0, longestRun = 0;
    double closestPit = 1e9;
    std::string where;     // the longer overlaps, for the verbose log
    int freeBoxTurn = -1;  // a pit box no other car stands in when this one comes in, -1: none
    bool ok() const {
        return overlapFrames <= kMaxOverlapFrames && longestRun <= kMaxOverlapRun &&
               closestPit >= kMinPitGap;
    }
};
// Where a car stands in the pits, across the lane, in box `turn` of its slot.
double pitBoxY(int track, int slot, int turn) {
    // Away from the road is up for the lanes above the main straight (y 1446), down below it.
    const double box = pitBoxOf(slot, turn), sensor = tracks::pitSensorCentre(track).y;
    return sensor > 1446 ? sensor + box : sensor - box;
}

// The first box of the slot's turn order that no car already driven stands in from the frame
// the car comes to its box (or to a halt behind another) for the length of a stop.
int freeBoxTurn(const LineRecord& r, const Trajectory& mine,
                const std::vector<const Trajectory*>& others, int turnNow) {
    long arrive = -1;
    for (std::size_t f = 1; f < mine.size() && static_cast<long>(f) < r.finishRun; ++f) {
        const auto& a = mine[f];
        const auto& b = mine[f - 1];
        if (a.x > kBoxesFromX && a.x < kBoxesToX && std::hypot(a.x - b.x, a.y - b.y) < 0.5) {
            arrive = static_cast<long>(f);
            break;
        }
    }
    if (arrive < 0) return -1;
    for (int k = 1; k <= kPitBoxes; ++k) {
        const int turn = (turnNow + k) % kPitBoxes;
        const double y = pitBoxY(r.track, r.slot, turn);
        bool taken = false;
        for (const Trajectory* other : others)
            for (long f = arrive - kBoxMarginFrames; f <= arrive + kStopFrames && !taken; ++f) {
                if (f < 1 || f >= static_cast<long>(other->size())) continue;
                const auto& b = (*other)[static_cast<std::size_t>(f)];
                taken = b.pitStanding && std::abs(b.y - y) < kMinPitGap;
            }
        if (!taken) return turn;
    }
    return -1;
}

FieldFit fieldFit(const LineRecord& r, const std::vector<const Trajectory*>& others,
                  int boxTurn = 0) {
    FieldFit fit;
    const Trajectory mine = replayTrajectory(r.text, r.slot, r.finishRun, kTrajectoryTailRuns);
    const long myEnd = static_cast<long>(mine.size()) - 1 - kTrajectoryTailRuns;
    for (std::size_t n = 0; n < others.size(); ++n) {
        const Trajectory* other = others[n];
        const long theirEnd = static_cast<long>(other->size()) - 1 - kTrajectoryTailRuns;
        const long end = std::min<long>(
            std::max(myEnd, theirEnd), static_cast<long>(std::min(mine.size(), other->size())) - 1);
        long run = 0;
        for (long f = 1; f <= end; ++f) {
            const auto& a = mine[static_cast<std::size_t>(f)];
            const auto& b = (*other)[static_cast<std::size_t>(f)];
            if (tracktools::bodiesOverlap(a, b)) {
                ++fit.overlapFrames;
                fit.longestRun = std::max(fit.longestRun, ++run);
            } else {
                if (run >= 8 && fit.where.size() < 300)
                    fit.where += " n" + std::to_string(n) + "@" + std::to_string(f - run) + "+" +
                                 std::to_string(run) + "(" + std::to_string(int(a.x)) + "," +
                                 std::to_string(int(a.y)) + ")";
                run = 0;
            }
            if (a.pitStanding && b.pitStanding)
                fit.closestPit =
                    std::min(fit.closestPit, static_cast<double>(std::hypot(a.x - b.x, a.y - b.y)));
        }
    }
    fit.freeBoxTurn = freeBoxTurn(r, mine, others, boxTurn);
    return fit;
}

// Drives one line of a field: style after style, each brought to the slot's pace by lifting
// off, until a drive is clean, long enough, pits as planned, laps in the window and keeps clear
// of the cars already driven.
LineRecord driveFieldLine(LineDriver& driver, const TrackLine& t, int track, int slot, Kind kind,
                          const LapWindow& window, const std::vector<const Trajectory*>& neighbours,
                          int slowerThan, int& boxTurn) {
    auto usable = [](const LineRecord& r) { return r.clean && r.text.size() >= kMinTextChars; };
    LineRecord best;
    bool haveBest = false, bestOk = false;
    double bestScore = -1e9;
    LapFit bestFit;
    // In the field with the slot's own stop; where the tyres do not last to it, stopping in the
    // first lap allowed. Should no drive keep clear, the one that comes closest.
    struct Pass {
        bool earliestStop;
        int attempts;
    };
    const std::vector<const Trajectory*>& field = neighbours;
    const std::vector<const Trajectory*> alone;
    double pace = 1;  // carried from style to style: the karts' speeds differ little
    bool calibrated = false;
    const bool verbose = std::getenv("DROVIK_LINES_VERBOSE") != nullptr;
    for (const Pass& pass : {Pass{false, kMaxAttempts}, Pass{true, kMaxAttempts / 2}}) {
        if (bestOk) break;
        DriveChoice c;
        c.earliestStop = pass.earliestStop;
        for (int attempt = 0; attempt < pass.attempts; ++attempt) {
            c.attempt = attempt;
            c.widen = 0;
            if (!calibrated) {
                // The pace first, from a drive alone at full speed: a car far too quick for its
                // place only runs into the field.
                c.pace = 1;
                const LineRecord r = driveLine(driver, t, track, slot, kind, c, alone);
                if (verbose) say(describe(r, " [calibration]"));
                // A drive that met a wall still tells the pace: slower, the car may keep clear.
                const LapFit fit = lapFit(r, window);
                if (!r.finished || fit.median <= 0) continue;
                pace = std::min(1.0, fit.median / window.target);
                calibrated = true;
            }
            c.pace = pace;
            c.boxTurn = boxTurn;
            for (int tryNo = 0; tryNo < kPaceTries; ++tryNo) {
                LineRecord r = driveLine(driver, t, track, slot, kind, c, field);
                const bool isUsable = usable(r);
                const LapFit fit = isUsable ? lapFit(r, window) : LapFit{};
                const FieldFit ff = isUsable ? fieldFit(r, field, c.boxTurn) : FieldFit{};
                if (verbose)
                    say(describe(r, " [pace " + std::to_string(c.pace) + " widen " +
                                        std::to_string(c.widen) + " box " +
                                        std::to_string(c.boxTurn) + (isUsable ? "" : " NOT CLEAN") +
                                        " overlap " + std::to_string(ff.overlapFrames) + "/" +
                                        std::to_string(ff.longestRun) + " pit " +
                                        std::to_string(static_cast<int>(ff.closestPit)) +
                                        (fit.queued ? " queued" : "") + "]" + ff.where));
                if (!isUsable) break;  // this style does not get round: the next one
                // Laps in the window first, then the median nearest the slot's pace, then clear
                // of the field.
                const double score = fit.inside - std::abs(fit.median - window.target) / 1000 -
                                     static_cast<double>(ff.overlapFrames) / 50 -
                                     (ff.closestPit < kMinPitGap || fit.queued ? 1 : 0) -
                                     static_cast<double>(r.cornerOffFrames) / 100;
                const bool ok = fit.pitsOk && r.raceFrames > slowerThan && ff.ok() &&
                                r.cornerOffFrames <= kMaxCornerFrames;
                if ((ok && !bestOk) || (ok == bestOk && score > bestScore))
                    best = r, bestScore = score, bestFit = fit, bestOk = ok, haveBest = true;
                if (ok && fit.inside >= kMinInside &&
                    std::abs(fit.median - window.target) <= kPaceSlack)
                    return r;
                // Its box taken when it comes in: the next free one, at the same pace.
                if ((fit.queued || ff.closestPit < kMinPitGap) && ff.freeBoxTurn >= 0 &&
                    ff.freeBoxTurn != c.boxTurn) {
                    c.boxTurn = boxTurn = ff.freeBoxTurn;
                    continue;
                }
                if (fit.median <= 0) break;
                // Lap time goes as one over the speed: the pace that meets the target, if the
                // kart has it.
                double next = std::min(1.0, c.pace * fit.median / window.target);
                if (next >= 1 && c.pace >= 1) {
                    // Too slow at full speed: a tighter line, as far as it goes; and past that
                    // an engine a little stronger than the kart's, as the rain or the tyres'
                    // care would otherwise hold the car back from its place.
                    if (c.widen > kTightest) {
                        c.widen = std::max(kTightest, c.widen - 1);
                        continue;
                    }
                    if (c.pace >= kStrongestPace) break;
                    next = std::min(kStrongestPace, c.pace * fit.median / window.target);
                }
                if (std::abs(next - c.pace) < 0.001) break;
                c.pace = next;
                pace = next;
            }
            // A kart too slow at full speed: the quickest of the band.
            if (haveBest) c.kartBias = bestFit.median > window.target + kPaceSlack && c.pace >= 1;
        }
    }
    if (!haveBest) {
        DriveChoice c;
        c.earliestStop = true;
        c.pace = pace;
        best = driveLine(driver, t, track, slot, kind, c);
        say(describe(best, ", NOT USABLE after every attempt"));
    } else if (!bestOk) {
        say(describe(best,
                     ", NOT clear of the field, slower than the harder line or pitting as "
                     "planned"));
    } else if (bestFit.inside < kMinInside) {
        say(describe(best, ", laps NOT IN " + std::to_string(static_cast<int>(window.lo)) + ".." +
                               std::to_string(static_cast<int>(window.hi))));
    }
    return best;
}

// Drives the lines of one condition on one track as a field, slot by slot; `slowerThan`: per
// slot the race frames each line must stay above (the slot's line of the harder difficulty);
// `paceFloor`: per slot the median lap it must not beat (from the conditions it is paced on).
std::vector<LineRecord> driveField(LineDriver& driver, const TrackLine& t, int track,
                                   const Condition& condition, const std::map<int, int>& slowerThan,
                                   const std::map<int, double>& paceFloor) {
    std::vector<LineRecord> out;
    std::vector<Trajectory> driven;
    driven.reserve(kSlots * condition.kinds.size());
    for (int slot = 1; slot <= kSlots; ++slot) {
        std::vector<const Trajectory*> neighbours;
        for (const Trajectory& d : driven) neighbours.push_back(&d);
        LapWindow window = lapWindow(track, slot, condition.adjustment);
        double floor = 0;
        if (const auto f = paceFloor.find(slot); f != paceFloor.end()) floor = f->second;
        for (const LineRecord& r : out)  // the slot before
            if (r.slot == slot - 1)
                floor = std::max(floor, medianLap(r.lapFrames, r.pitLaps) + kSlotGapFrames);
        window.target = std::max(window.target, std::min(floor, window.hi - kFirstLapFrames));
        int boxTurn = 0;  // both texts of a slot stop in one box, so that they leave three free
        for (Kind kind : condition.kinds) {
            const auto beat = slowerThan.find(slot);
            LineRecord r = driveFieldLine(driver, t, track, slot, kind, window, neighbours,
                                          beat == slowerThan.end() ? 0 : beat->second, boxTurn);
            say(describe(r, ""));
            out.push_back(std::move(r));
        }
        for (std::size_t i = out.size() - condition.kinds.size(); i < out.size(); ++i)
            driven.push_back(
                replayTrajectory(out[i].text, slot, out[i].finishRun, kTrajectoryTailRuns));
    }
    return out;
}

// --- The picture ---

constexpr double kTile = 400;  // a track's square on the sheet, pixels
constexpr double kWorld = 2000;
constexpr double kSlotColours[kSlots][3] = {
    {0.95, 0.16, 0.18}, {1.0, 0.54, 0.0}, {1.0, 0.85, 0.1}, {0.3, 0.85, 0.3},
    {0.12, 0.78, 1.0},  {0.15, 0.4, 1.0}, {0.6, 0.3, 1.0},  {1.0, 0.3, 0.7},
};

void drawSheet(const fs::path& path, const std::map<int, TrackLine>& tracks,
               const std::vector<LineRecord>& records, const tracktools::TrackDesign* pitOwner) {
    const int columns = 5;
    const int rows = (static_cast<int>(tracks.size()) + columns - 1) / columns;
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(kTile * columns), static_cast<int>(kTile * rows));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.14, 0.3, 0.16);
    cairo_paint(cr);
    int index = 0;
    for (const auto& [track, t] : tracks) {
        cairo_save(cr);
        cairo_translate(cr, kTile * (index % columns), kTile * (index / columns));
        cairo_rectangle(cr, 0, 0, kTile, kTile);
        cairo_clip(cr);
        const double scale = kTile / kWorld;
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, 50, 0);  // the background spans x -50..1950
        // The road: the centre line stroked at the road's width, edges a little lighter.
        const auto& samples = t.centre.samples();
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto& a = samples[i];
            const auto& b = samples[(i + 1) % samples.size()];
            cairo_move_to(cr, a.at.x, a.at.y);
            cairo_line_to(cr, b.at.x, b.at.y);
            cairo_set_line_width(cr, 2 * a.halfWidth);
            cairo_set_source_rgb(cr, 0.36, 0.36, 0.4);
            cairo_stroke(cr);
        }
        // Tracks on a shared pit lane draw the pieces of the design that holds them.
        const auto& owner = t.design.pitPieces.empty() && pitOwner ? *pitOwner : t.design;
        for (const auto& piece : owner.pitPieces) {
            if (piece.empty()) continue;
            cairo_move_to(cr, piece[0].x, piece[0].y);
            for (const auto& v : piece) cairo_line_to(cr, v.x, v.y);
            cairo_close_path(cr);
        }
        cairo_set_source_rgb(cr, 0.28, 0.46, 0.55);
        cairo_fill(cr);
        cairo_set_line_width(cr, 2.5);
        for (const LineRecord& r : records) {
            if (r.track != track || r.trail.empty()) continue;
            const double* c = kSlotColours[r.slot - 1];
            cairo_set_source_rgba(cr, c[0], c[1], c[2], 0.55);
            cairo_move_to(cr, r.trail[0].x, r.trail[0].y);
            for (const Vec2& p : r.trail) cairo_line_to(cr, p.x, p.y);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, kTile * (index % columns), kTile * (index / columns));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 16);
        cairo_move_to(cr, 10, 22);
        cairo_show_text(cr, ("track " + std::to_string(track)).c_str());
        for (int s = 0; s < kSlots; ++s) {
            cairo_set_source_rgb(cr, kSlotColours[s][0], kSlotColours[s][1], kSlotColours[s][2]);
            cairo_rectangle(cr, kTile - 170 + s * 20, 10, 14, 14);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, kTile - 1, kTile - 1);
        cairo_stroke(cr);
        cairo_restore(cr);
        ++index;
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(surface, path.string().c_str()) != CAIRO_STATUS_SUCCESS)
        std::cerr << "drovik_lines: could not write " << path << "\n";
    cairo_surface_destroy(surface);
}

fs::path scratchDir(const std::string& tag) {
    std::string pattern =
        (fs::temp_directory_path() / ("drovik-lines-" + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

int trySingle(const Args& a) {
    TrackLine t;
    if (!loadTrack(a.designs, a.tryTrack, t)) return 1;
    const fs::path dir = scratchDir("try");
    int status = 0;
    {
        LineDriver driver(a.resources, dir);
        DriveChoice c;
        c.attempt = a.tryAttempt;
        c.widen = a.tryWiden;
        c.pace = a.tryPace;
        // The field: every stored line of the same condition for the slots before this one.
        std::vector<Trajectory> field;
        const Kind kind = kKinds[a.tryKind];
        if (!a.data.empty()) {
            const KindInfo k = info(kind);
            std::ifstream in(a.data / ("track" + std::to_string(a.tryTrack) + k.module + ".txt"));
            const int perSlot = k.module[5] == 'x' ? 3 : 2;
            std::string text;
            for (int i = 0; std::getline(in, text); ++i) {
                const int slot = i / perSlot + 1, index = i % perSlot + 1;
                const bool same = perSlot == 2 || index == k.index;
                if (slot >= a.trySlot || !same) continue;
                const tracktools::LineReplay back =
                    tracktools::replayLine(t.sensors, tracks::gridSlot(slot), text, false);
                if (back.crossingFrames.size() < 11) continue;
                const long finish = back.crossingFrames[10];
                field.push_back(replayTrajectory(text, slot, finish, kTrajectoryTailRuns));
            }
        }
        std::vector<const Trajectory*> neighbours;
        for (const Trajectory& f : field) neighbours.push_back(&f);
        LineRecord r = driveLine(driver, t, a.tryTrack, a.trySlot, kind, c, neighbours);
        const FieldFit ff = fieldFit(r, neighbours);
        for (const std::string& problem : r.checkProblems) say("  " + problem);
        say(describe(r, std::string(r.clean ? " clean" : " NOT CLEAN") + ", overlap " +
                            std::to_string(ff.overlapFrames) + "/" + std::to_string(ff.longestRun) +
                            ff.where));
        if (!a.sheet.empty()) drawSheet(a.sheet, {{a.tryTrack, t}}, {r}, nullptr);
        status = r.clean ? 0 : 2;
    }
    fs::remove_all(dir);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parseArgs(argc, argv, args)) {
        std::cerr << "usage: drovik_lines --designs DIR --data DIR --resources DIR [--sheet PNG]"
                     " [--jobs N] [--tracks 1,2,...]\n"
                     "       drovik_lines --designs DIR --resources DIR --try TRACK SLOT KIND "
                     "ATTEMPT [--widen W] [--sheet PNG]\n";
        return 1;
    }
    if (args.single) return trySingle(args);

    std::map<int, TrackLine> tracks;
    for (int t : args.tracks)
        if (!loadTrack(args.designs, t, tracks[t])) return 1;

    struct Job {
        int track, condition;
    };
    std::vector<Job> jobs;
    for (int t : args.tracks)
        for (int c = 0; c < static_cast<int>(conditions().size()); ++c) jobs.push_back({t, c});
    int workers =
        args.jobs > 0 ? args.jobs : static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    const fs::path results = scratchDir("results");
    say("drovik_lines: " + std::to_string(args.tracks.size() * kSlots * 5) + " lines on " +
        std::to_string(std::min<int>(workers, static_cast<int>(jobs.size() / 2))) + " workers");
    auto resultFile = [&](const Job& job) {
        return results /
               ("t" + std::to_string(job.track) + "c" + std::to_string(job.condition) + ".txt");
    };

    // The fields round by round: the dry difficulty-2 ones first, then those paced on them
    // (the dry difficulty-1 and the rain difficulty-2 fields), then the rain difficulty-1 ones.
    // Each worker of a round takes every workers-th field; its results go to one file per field.
    std::vector<LineRecord> records;
    std::map<std::pair<int, int>, std::map<int, int>> finishes;    // (track, condition) -> slot
    std::map<std::pair<int, int>, std::map<int, double>> medians;  // ... slowest median lap
    for (int roundNo = 1; roundNo <= kRounds; ++roundNo) {
        std::vector<Job> round;
        for (const Job& job : jobs)
            if (conditions()[static_cast<std::size_t>(job.condition)].round == roundNo)
                round.push_back(job);
        // What each field of the round is paced on.
        std::map<std::pair<int, int>, std::map<int, double>> floors;
        for (const Job& job : round)
            for (const Pacing& on : conditions()[static_cast<std::size_t>(job.condition)].pacedOn)
                for (const auto& [slot, lap] : medians[{job.track, on.condition}]) {
                    double& f = floors[{job.track, job.condition}][slot];
                    f = std::max(f, lap + on.frames);
                }
        const int roundWorkers = std::min<int>(workers, static_cast<int>(round.size()));
        std::vector<pid_t> children;
        for (int w = 0; w < roundWorkers; ++w) {
            const pid_t pid = ::fork();
            if (pid < 0) {
                std::cerr << "drovik_lines: fork failed\n";
                return 1;
            }
            if (pid == 0) {
                int status = 0;
                try {
                    const fs::path dir = scratchDir("w" + std::to_string(w));
                    {
                        LineDriver driver(args.resources, dir);
                        for (std::size_t j = static_cast<std::size_t>(w); j < round.size();
                             j += static_cast<std::size_t>(roundWorkers)) {
                            const Job& job = round[j];
                            const Condition& c =
                                conditions()[static_cast<std::size_t>(job.condition)];
                            auto lines = driveField(driver, tracks.at(job.track), job.track, c,
                                                    finishes[{job.track, c.slowerThan}],
                                                    floors[{job.track, job.condition}]);
                            std::ofstream out(resultFile(job));
                            for (const auto& r : lines) writeRecord(out, r);
                        }
                    }
                    fs::remove_all(dir);
                } catch (const std::exception& e) {
                    std::cerr << "drovik_lines: worker " << w << ": " << e.what() << "\n";
                    status = 1;
                }
                std::fflush(nullptr);
                ::_exit(status);
            }
            children.push_back(pid);
        }
        bool workersOk = true;
        for (pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) workersOk = false;
        }
        if (!workersOk) {
            std::cerr << "drovik_lines: a worker failed; nothing written\n";
            return 1;
        }
        for (const Job& job : round) {
            std::ifstream in(resultFile(job));
            LineRecord r;
            std::size_t count = 0;
            while (readRecord(in, r)) {
                int& slowest = finishes[{job.track, job.condition}][r.slot];
                slowest = std::max(slowest, r.raceFrames);
                double& median = medians[{job.track, job.condition}][r.slot];
                median = std::max(median, medianLap(r.lapFrames, r.pitLaps));
                records.push_back(r);
                ++count;
            }
            const Condition& condition = conditions()[static_cast<std::size_t>(job.condition)];
            if (count != kSlots * condition.kinds.size()) {
                std::cerr << "drovik_lines: the " << condition.name << " field of track "
                          << job.track << " came back incomplete; nothing written\n";
                return 1;
            }
        }
    }
    fs::remove_all(results);

    // The modules: paths holds slot by slot the two dry difficulty-1 lines; pathsx the rain
    // difficulty-1, rain difficulty-2 and dry difficulty-2 lines.
    auto find = [&](int track, int slot, Kind kind) -> const LineRecord& {
        for (const auto& r : records)
            if (r.track == track && r.slot == slot && r.kind == static_cast<int>(kind)) return r;
        throw std::runtime_error("missing line");
    };
    int faults = 0;
    for (int t : args.tracks) {
        std::string paths, pathsx;
        for (int p = 1; p <= kSlots; ++p) {
            for (Kind k : {Kind::DryFirst, Kind::DrySecond}) paths += find(t, p, k).text + "\n";
            for (Kind k : {Kind::RainEasy, Kind::RainHard, Kind::DryHard})
                pathsx += find(t, p, k).text + "\n";
        }
        for (const auto& [name, text] :
             {std::pair{"paths", &paths}, std::pair{"pathsx", &pathsx}}) {
            const fs::path file = args.data / ("track" + std::to_string(t) + name + ".txt");
            std::ofstream out(file, std::ios::binary);
            out << *text;
            if (!out) {
                std::cerr << "drovik_lines: could not write " << file << "\n";
                return 1;
            }
        }
    }

    // The summary a reviewer reads.
    for (int t : args.tracks) {
        int lo = 1 << 30, hi = 0;
        std::size_t shortest = SIZE_MAX, longest = 0;
        double front = 0, rear = 0;
        int frontN = 0, rearN = 0;
        int hardFaster = 0, hardPairs = 0;
        for (const auto& r : records) {
            if (r.track != t) continue;
            if (!r.clean || r.text.size() < kMinTextChars) ++faults;
            const KindInfo k = info(static_cast<Kind>(r.kind));
            if (k.difficulty == 1 && !k.raining)
                for (std::size_t i = 0; i < r.lapFrames.size(); ++i)
                    if (!r.pitLaps[i])
                        lo = std::min(lo, r.lapFrames[i]), hi = std::max(hi, r.lapFrames[i]);
            shortest = std::min(shortest, r.text.size());
            longest = std::max(longest, r.text.size());
            if (r.slot == 1) front += static_cast<double>(r.text.size()), ++frontN;
            if (r.slot == kSlots) rear += static_cast<double>(r.text.size()), ++rearN;
        }
        for (int p = 1; p <= kSlots; ++p) {
            const int dry = std::min(find(t, p, Kind::DryFirst).raceFrames,
                                     find(t, p, Kind::DrySecond).raceFrames);
            hardPairs += 2;
            hardFaster += find(t, p, Kind::DryHard).raceFrames < dry;
            hardFaster +=
                find(t, p, Kind::RainHard).raceFrames < find(t, p, Kind::RainEasy).raceFrames;
        }
        char line[256];
        std::snprintf(
            line, sizeof line,
            "track %d: dry difficulty-1 laps %d..%d frames (pit laps aside), texts %zu..%zu "
            "chars, slot 8 %+.1f%% on slot 1, difficulty 2 faster in %d of %d",
            t, lo, hi, shortest, longest, 100 * (rear / rearN / (front / frontN) - 1), hardFaster,
            hardPairs);
        say(line);
    }
    if (!args.sheet.empty()) {
        TrackLine first;
        const bool haveFirst = loadTrack(args.designs, 1, first);
        drawSheet(args.sheet, tracks, records, haveFirst ? &first.design : nullptr);
    }
    if (faults > 0) {
        say("drovik_lines: " + std::to_string(faults) + " lines left the road or met a wall");
        return 1;
    }
    return 0;
}
