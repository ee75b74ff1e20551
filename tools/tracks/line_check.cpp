/*
 * Replays each recorded drive frame by frame through a physics world of sensors and reports where
 * it breaks the rules a race line has to keep. A line is a comma-separated text of samples of four
 * values: dx, dy, rotation and speed. lineSensors gathers a track's shapes, replayLine drives one
 * text over them and collects the contacts, and lineFormProblems judges the text alone.
 * replayStoredLines loads the modules on one thread, then runs both checks on a pool of threads.
 * checkLines works from its results, comparing the lines with one another (openings, duplicate
 * texts, averages) and writing a summary for each track that has lines.
 */
#include "tools/tracks/line_check.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>

#include "race/contacts.h"
#include "race/replay.h"
#include "startup/split.h"
#include "tools/tracks/checker.h"
#include "tracks/paths.h"

namespace tracktools {

namespace {

// The first crossing opens lap 1 and does not complete one, so lap n lies between crossings n and
// n + 1: eleven crossings make ten laps.
constexpr int kLaps = kLineCrossings - 1;
constexpr std::size_t kMinLineCharacters = 27000;
constexpr int kSharedSamples = 4;       // the same in every line
constexpr int kOpeningRunSamples = 19;  // the straight run off the grid
constexpr int kFirstMovingSample = 5;   // the first with speed 1
// A car stands still while it moves less than this a frame with speed 0: a drive recorded
// against its own replay may carry a stray -0.01 in a stopped sample.
constexpr double kStandingUnits = 0.01;
// A finished car coasts at most this long after its text has ended before the replay is given
// up: a held dx of -30 stops in 30 frames, so only a broken text gets near it.
constexpr long kMaxCoastFrames = 1000;

std::string number(double value, int decimals = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string at(double x, double y) {
    return "(" + number(x) + ", " + number(y) + ")";
}

// The rectangle has no size: it gives a body its place, while the shape comes from the fixtures
// passed along with it.
std::shared_ptr<engine::Rect> placed(tracks::Point centre) {
    auto rect = std::make_shared<engine::Rect>(0, 0);
    rect->x = centre.x;
    rect->y = centre.y;
    return rect;
}

// What the replay saw of the pit sensor during one touch.
struct PitTouch {
    // Counted from 1, as replayLine raises the frame number before it steps the physics.
    long beganFrame = 0;
    // Set once the car overlaps the pit lane in some frame of the touch; it picks which of the two
    // messages a touch without a stop gets.
    bool inPitLane = false;
    bool stood = false;  // stood still in the pit lane while touching: a pit stop
};

std::string pitTouchProblem(const PitTouch& touch) {
    return "touches the PitSensor at frame " + std::to_string(touch.beganFrame) +
           " without a pit stop (" +
           (touch.inPitLane ? "it never stands still on it" : "outside the pit lane") + ")";
}

// Event sequence of a replay: 0 a line crossing, 1..9 a checkpoint touched.
std::vector<std::string> checkpointProblems(const std::vector<int>& events) {
    std::vector<std::string> problems;
    std::vector<int> lap;
    int crossings = 0;
    auto list = [](const std::vector<int>& ids) {
        std::string text;
        for (int id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
        return text.empty() ? std::string("none") : text;
    };
    // `lap` gathers checkpoints until a crossing closes it. Events 9 0 1 2 3 4 5 6 7 8 9 0 give no
    // problem: the lone 9 precedes the first crossing, and the second 0 closes lap 1 complete and
    // in order. Checkpoints after the list's last crossing are not judged, because only a crossing
    // closes a lap.
    for (int event : events) {
        if (crossings >= kLineCrossings) break;  // finished: nothing more is asked
        if (event != 0) {
            lap.push_back(event);
            continue;
        }
        // The grid lies at the end of a lap, where the rear slots may reach into checkpoint 9;
        // any other checkpoint before the first crossing is the lap begun the wrong way.
        if (crossings == 0 &&
            std::any_of(lap.begin(), lap.end(), [](int id) { return id != race::kCheckpoints; }))
            problems.push_back("touches checkpoints " + list(lap) + " before its first crossing");
        if (crossings > 0) {
            // The size is tested as well as the order, so a repeated checkpoint fails (1 2 2 3 up
            // to 9 has ten entries) and so does a lap that stops short at 8.
            bool inOrder = lap.size() == race::kCheckpoints;
            for (std::size_t i = 0; inOrder && i < lap.size(); ++i)
                inOrder = lap[i] == static_cast<int>(i) + 1;
            if (!inOrder)
                problems.push_back("lap " + std::to_string(crossings) + " touches checkpoints " +
                                   list(lap) + ", not 1 to 9 once each in order");
        }
        lap.clear();
        ++crossings;
    }
    return problems;
}

// The road and the pit lane as convex pieces in world points, bucketed on a grid, to ask
// whether each corner of a car's box lies on one of them: a car is whole on the road only then.
class SurfaceCover {
  public:
    explicit SurfaceCover(const LineSensors& sensors) {
        // Road and pit lane go into one list, so a car straddling the two, with corners on each,
        // still counts as covered.
        for (const auto* list : {&sensors.surface, &sensors.pitLane})
            for (const engine::FixtureDef& f : *list) {
                Piece piece;
                // The shape is a flat x, y list relative to the outline's centre, so the centre is
                // added here once and lookups can work in world points.
                for (std::size_t i = 0; i + 1 < f.shape.size(); i += 2)
                    piece.points.push_back({f.shape[i] + sensors.outlineCentre.x,
                                            f.shape[i + 1] + sensors.outlineCentre.y});
                // Fewer than three points enclose nothing, and the side test in covered() would
                // accept far too much for them.
                if (piece.points.size() < 3) continue;
                const std::size_t index = pieces_.size();
                pieces_.push_back(std::move(piece));
                double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
                for (const tracks::Point& q : pieces_.back().points) {
                    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
                    y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
                }
                // The piece is entered in every cell its bounding box meets, so a lookup reads
                // just the one cell its point falls in. A box from x 40 to x 120 goes into columns
                // 0, 1 and 2.
                for (long gx = cell(x0); gx <= cell(x1); ++gx)
                    for (long gy = cell(y0); gy <= cell(y1); ++gy)
                        grid_[key(gx, gy)].push_back(index);
            }
    }

    // Whether the 18x36 box at (x, y), turned `rotation` degrees, lies wholly on the pieces.
    bool holds(double x, double y, double rotation) const {
        // Each corner is the centre plus `across` along the car's turned width axis and `along`
        // along its turned length axis. At 270 degrees the cosine is 0 and the sine -1, so the
        // length lies along x: a car at (100, 100) has corners at x 82 and 118, y 91 and 109. The
        // corners may lie on different pieces.
        const double r = rotation * std::numbers::pi / 180;
        const double c = std::cos(r), s = std::sin(r);
        for (const double across : {-kCarHalfWidth, kCarHalfWidth})
            for (const double along : {-kCarHalfLength, kCarHalfLength})
                if (!covered(x + across * c - along * s, y + across * s + along * c)) return false;
        return true;
    }

  private:
    struct Piece {
        std::vector<tracks::Point> points;
    };
    static constexpr double kCell = 50;
    // A point this close to a piece's edge counts as on it (pieces meet edge to edge).
    static constexpr double kEdgeSlack = 0.5;
    // Rounds down and not towards zero, so that -10 falls in cell -1 and does not share cell 0
    // with +10.
    static long cell(double v) { return static_cast<long>(std::floor(v / kCell)); }
    // Column in the high 32 bits, row in the low 32. The mask keeps a negative row's sign bits
    // from spilling into the column half.
    static long long key(long gx, long gy) {
        return (static_cast<long long>(gx) << 32) ^ (gy & 0xffffffff);
    }

    // A point is inside a convex piece when it lies on the same side of every edge. The side is
    // taken from the first edge that gives a clear answer, so pieces of either winding work.
    bool covered(double x, double y) const {
        const auto it = grid_.find(key(cell(x), cell(y)));
        if (it == grid_.end()) return false;
        for (std::size_t index : it->second) {
            const auto& points = pieces_[index].points;
            int side = 0;
            bool inside = true;
            for (std::size_t i = 0; i < points.size() && inside; ++i) {
                const tracks::Point a = points[i], b = points[(i + 1) % points.size()];
                const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
                // The cross product divided by the edge's length is the distance to the edge's
                // line, so this asks for at most 0.5 points without a division. On a 40-point edge
                // a cross of up to 20 passes. Such an edge has no say, and the other edges decide;
                // an edge of zero length drops out the same way.
                if (std::abs(cross) <= kEdgeSlack * std::hypot(b.x - a.x, b.y - a.y)) continue;
                const int sign = cross > 0 ? 1 : -1;
                if (side == 0) side = sign;
                inside = sign == side;
            }
            if (inside) return true;
        }
        return false;
    }

    std::vector<Piece> pieces_;
    std::unordered_map<long long, std::vector<std::size_t>> grid_;
};

}  // namespace

// The outlines stay in their own frames with their centres beside them; replayLine puts the two
// together when it places the bodies. Everything that has to be looked up for a track is gathered
// here, so a replay needs nothing but this struct, the start point and the text.
LineSensors lineSensors(int track) {
    LineSensors sensors;
    sensors.track = track;
    race::TrackFixtures fixtures = race::trackFixtures(track);
    sensors.surface = std::move(fixtures.surface);
    sensors.pitLane = std::move(fixtures.pitLane);
    sensors.checkpoints = std::move(fixtures.checkpoints);
    sensors.pitSensorCentre = tracks::pitSensorCentre(track);
    sensors.startFinishCentre = tracks::kStartFinishCentre;
    sensors.pitSensor = race::pitSensorFixtures();
    sensors.startFinish = race::startFinishFixtures(track);
    sensors.car = race::opponentFixtures();
    return sensors;
}

// Plays one text from `start` in a physics world of its own, so no replay can affect another. Each
// frame moves the car, copies its pose to the display object and steps the physics; the contact
// listener then updates the counters that the rest of the loop reads. Problems are gathered as
// they arise and the drive goes on, so one call can report several.
LineReplay replayLine(const LineSensors& sensors, tracks::Point start, std::string_view text,
                      bool keepPoses) {
    namespace body = race::body;
    LineReplay out;
    const startup::ReplayList list = startup::splitit(text, ",");

    engine::Physics physics;
    physics.start();
    const engine::OwnerId owner = engine::kAppOwner;
    auto addStatic = [&](tracks::Point centre, const std::vector<engine::FixtureDef>& fixtures,
                         std::string_view name, int id = 0) {
        // A track may lack one of the shapes; then no body is made and the replay gets no contacts
        // from it.
        if (fixtures.empty()) return;
        auto sensor = physics.addBody(owner, placed(centre), engine::BodyType::Static, fixtures,
                                      std::string(name));
        // The id tells the checkpoints apart in the listener, since they all share one body name.
        // The other sensors keep 0 and are told apart by name.
        if (sensor) sensor->id = id;
    };
    addStatic(sensors.outlineCentre, sensors.surface, body::kTrack);
    addStatic(sensors.outlineCentre, sensors.pitLane, body::kPit);
    addStatic(sensors.pitSensorCentre, sensors.pitSensor, body::kPitSensor);
    for (int i = 1; i <= race::kCheckpoints; ++i)
        addStatic(sensors.outlineCentre, sensors.checkpoints[static_cast<std::size_t>(i - 1)],
                  body::kCheckPoint, i);
    addStatic(sensors.startFinishCentre, sensors.startFinish, body::kStartFinish);

    race::ReplayedCar car;
    // The car points at the list and does not own it, so `list` has to live as long as the replay
    // loop.
    car.list = &list;
    car.x = start.x;
    car.y = start.y;
    auto carDisplay = placed(start);
    carDisplay->rotation = car.rotation;
    const engine::BodyPtr carBody = physics.addBody(owner, carDisplay, engine::BodyType::Dynamic,
                                                    sensors.car, std::string(body::kOtherCar));
    // Without a body there would be no contacts, and every later check would report a misleading
    // fault, so the replay ends here with this one problem.
    if (!carBody) {
        out.problems.push_back("no car body could be built");
        return out;
    }

    // The car is the race's own opponent box (18x36), and it is off the road once no part of it
    // overlaps `Track` or `Pit`: those are the contacts the race itself gets, and a car with a
    // wheel on the kerb is still racing, while one wholly on the grass has cut. Counting fixture
    // pairs (every began before any ended within a step) keeps the count above zero from piece
    // to piece.
    int roadTouches = 0, pitLaneTouches = 0;
    bool onPitSensor = false;
    PitTouch pitTouch;
    std::vector<int> events;
    long frame = 0;
    physics.addCollisionListener(owner, [&](const engine::Contact& contact) {
        if (contact.bodyA != carBody && contact.bodyB != carBody) return;
        const engine::Body& other = contact.bodyA == carBody ? *contact.bodyB : *contact.bodyA;
        const bool began = contact.phase == engine::ContactPhase::Began;
        const int change = began ? 1 : -1;
        if (other.name == body::kTrack) {
            // A car can overlap several pieces at once, so this is a count. Passing from one piece
            // to the next goes 1, 2, 1 and does not reach 0.
            roadTouches += change;
        } else if (other.name == body::kPit) {
            // The pit lane counts as road as well, so driving into it does not open an off-track
            // stretch; its own count is what pit stops are judged by.
            roadTouches += change;
            pitLaneTouches += change;
        } else if (other.name == body::kPitSensor) {
            if (began) {
                onPitSensor = true;
                // A fresh record for each touch: a stop made during an earlier touch does not
                // excuse this one.
                pitTouch = PitTouch{frame};
            } else {
                onPitSensor = false;
                if (!pitTouch.stood) out.problems.push_back(pitTouchProblem(pitTouch));
            }
        } else if (other.name == body::kCheckPoint && began) {
            events.push_back(other.id);
        } else if (other.name == body::kStartFinish && began) {
            // Checkpoints and crossings go into one list in the order they happen, which is what
            // lets checkpointProblems cut it into laps.
            events.push_back(0);
            out.crossingFrames.push_back(frame);
            // True at the eleventh crossing alone (11 - 1 = 10). From then on the car is finished,
            // and the loop below lets it coast after its text has run out.
            if (static_cast<int>(out.crossingFrames.size()) - 1 == kLaps)
                race::PathReplay::finish(car);
        }
    });

    race::PathReplay replay;
    const SurfaceCover cover(sensors);
    long cornerRun = 0;
    long offFrom = 0;  // first frame of the stretch off the road now running, 0 for none
    double offX = 0, offY = 0;
    // Reports the running stretch, if there is one, and clears it, so a long excursion gives one
    // problem and not one for each frame.
    auto closeOffStretch = [&](long lastFrame) {
        if (offFrom == 0) return;
        out.problems.push_back("off the track and pit lane in frames " + std::to_string(offFrom) +
                               ".." + std::to_string(lastFrame) + ", from " + at(offX, offY));
        offFrom = 0;
    };
    long textEndFrame = 0;
    while (true) {
        const bool textLeft = replay.readPosition() <= list.size();
        if (!textLeft && textEndFrame == 0) textEndFrame = frame;
        // An unfinished car stops being replayed as soon as its text ends; a finished one goes on
        // until its coasting step reaches 0.
        if (!textLeft && !(car.finished && car.coastStep != 0)) break;
        if (!textLeft && frame - textEndFrame >= kMaxCoastFrames) {
            out.problems.push_back("still coasting " + std::to_string(kMaxCoastFrames) +
                                   " frames after its text ends");
            break;
        }
        // Raised before the physics step, so the frame numbers the listener records belong to the
        // step that caused the contact.
        ++frame;
        const double previousX = car.x, previousY = car.y;
        replay.step(std::span<race::ReplayedCar>(&car, 1));
        // The display object has to be moved before physics.step(), or the contacts would be those
        // of the previous frame's position.
        carDisplay->x = car.x;
        carDisplay->y = car.y;
        carDisplay->rotation = car.rotation;
        physics.step();

        // Racing, the whole car keeps to the road or the pit lane; coasting home it may not.
        if (!car.finished && !cover.holds(car.x, car.y, car.rotation)) {
            // Corner frames are counted, not reported as problems; checkLines puts them in its
            // summary alone.
            ++out.cornerOffFrames;
            out.longestCornerOff = std::max(out.longestCornerOff, ++cornerRun);
        } else {
            cornerRun = 0;
        }
        // Unlike the corner count above, this also runs after the finish: a car that coasts wholly
        // off the road is reported.
        if (roadTouches <= 0) {
            if (offFrom == 0) {
                offFrom = frame;
                offX = car.x;
                offY = car.y;
            }
        } else {
            // The car is back on the road in this frame, so the stretch ended one frame earlier.
            // Off from frame 120 and touching again in 135 is reported as 120..134.
            closeOffStretch(frame - 1);
        }
        if (onPitSensor) {
            if (pitLaneTouches > 0) pitTouch.inPitLane = true;
            // Both tests are needed: a sample can have speed 0 and still move the car, and a tiny
            // movement alone does not show that the text meant a stop.
            const bool standing = std::abs(car.x - previousX) <= kStandingUnits &&
                                  std::abs(car.y - previousY) <= kStandingUnits && car.speed == 0;
            if (pitLaneTouches > 0 && standing && !pitTouch.stood) {
                pitTouch.stood = true;
                // The number of crossings so far is the number of the lap being driven: a stop
                // after three crossings belongs to lap 3, and one before the first crossing gets
                // 0, which matches no timed lap. `stood` limits this to one entry for each touch.
                out.pitStopLaps.push_back(static_cast<int>(out.crossingFrames.size()));
            }
        }
        if (keepPoses) {
            // The pose's last value marks standing in the pit lane whether or not the sensor is
            // touched, so it can be true in frames that record no stop above.
            const bool standing = std::abs(car.x - previousX) <= kStandingUnits &&
                                  std::abs(car.y - previousY) <= kStandingUnits;
            out.poses.push_back({static_cast<float>(car.x), static_cast<float>(car.y),
                                 static_cast<float>(car.rotation),
                                 pitLaneTouches > 0 && standing && car.speed == 0});
        }
    }
    // A car still off the road when the replay ends has no later frame to close its stretch, so
    // the last frame does.
    closeOffStretch(frame);
    // The same holds for a touch still open at the end: no contact will end it, so the listener
    // never judges it.
    if (onPitSensor && !pitTouch.stood) out.problems.push_back(pitTouchProblem(pitTouch));
    out.frames = frame;

    if (static_cast<int>(out.crossingFrames.size()) != kLineCrossings)
        out.problems.push_back(std::to_string(out.crossingFrames.size()) + " line crossings, " +
                               std::to_string(kLineCrossings) + " wanted");
    for (std::string& problem : checkpointProblems(events)) out.problems.push_back(problem);
    return out;
}

namespace {

// A piece as the recorder writes a stored value: its own number text, with at most
// `maxDecimals` decimals (2 for dx, dy and rotation, none for the speed).
bool storedForm(std::string_view piece, int maxDecimals) {
    // The piece has to be exactly the text its value is written as, so two spellings of one number
    // cannot both pass.
    const std::optional<double> value = race::pathNumber(piece);
    if (!value || race::pathNumberText(*value) != piece) return false;
    const std::size_t dot = piece.find('.');
    // For -3.25 the dot is at index 2 of 5 characters, leaving 2 decimals: allowed for dx, dy and
    // rotation, refused for a speed.
    const std::size_t decimals = dot == std::string_view::npos ? 0 : piece.size() - dot - 1;
    return decimals <= static_cast<std::size_t>(maxDecimals);
}

// The text up to and with the comma that closes sample `samples`; shorter when the text is.
std::string_view openingOf(std::string_view text, int samples) {
    // Four commas close a sample, so 4 samples end at the 16th comma and 19 at the 76th. The
    // result is a view into `text` and is valid only as long as the text is.
    std::size_t end = 0;
    for (int commas = 0; commas < 4 * samples; ++commas) {
        const std::size_t comma = text.find(',', end);
        // A text that is too short comes back whole, so it differs from a full opening and is
        // reported as a mismatch.
        if (comma == std::string_view::npos) return text;
        end = comma + 1;
    }
    return text.substr(0, end);
}

// The most common of `openings`, the one the others are held to.
std::string_view mostCommon(const std::vector<std::string_view>& openings) {
    std::map<std::string_view, int> counts;
    std::string_view best;
    int bestCount = 0;
    for (std::string_view opening : openings) {
        const int count = ++counts[opening];
        // Only a higher count replaces the best, so on a tie the opening that reached the count
        // first stays: A B B A gives B. An empty list gives an empty view.
        if (count > bestCount) best = opening, bestCount = count;
    }
    return best;
}

}  // namespace

// Judges the text without driving it. The faults are independent, so the checks carry on after one
// is found; only a text too short for the opening ends them early.
std::vector<std::string> lineFormProblems(std::string_view text) {
    std::vector<std::string> problems;
    if (text.size() <= kMinLineCharacters)
        problems.push_back("only " + std::to_string(text.size()) + " characters, more than " +
                           std::to_string(kMinLineCharacters) + " wanted");

    const std::vector<std::string> pieces = startup::splitit(text, ",");
    std::size_t values = pieces.size();
    // A closing "/" is an end mark and not a value, so it is left out of the sample count and the
    // number check.
    if (values > 0 && pieces.back() == "/") --values;
    if (values % 4 != 0)
        problems.push_back(std::to_string(values) + " values, not whole samples of four");
    std::size_t bad = 0, firstBad = 0;
    for (std::size_t i = 0; i < values; ++i) {
        // The fourth value of each sample is the speed, which must be whole; the other three may
        // have two decimals.
        if (storedForm(pieces[i], i % 4 == 3 ? 0 : 2)) continue;
        // Only the first bad value is named and the rest are counted, so a badly damaged text
        // still gives one problem. The message counts from 1.
        if (bad++ == 0) firstBad = i;
    }
    if (bad > 0)
        problems.push_back("value " + std::to_string(firstBad + 1) + " \"" + pieces[firstBad] +
                           "\" is not a stored number" +
                           (bad > 1 ? " (and " + std::to_string(bad - 1) + " more)" : ""));

    // Rounds down: 4003 values make 1000 samples, and the three left over were reported above.
    const std::size_t samples = values / 4;
    if (samples < static_cast<std::size_t>(kOpeningRunSamples)) {
        problems.push_back("only " + std::to_string(samples) + " samples, not even the " +
                           std::to_string(kOpeningRunSamples) + " of the opening");
        // The rules below read up to index 4 * 18 + 3 = 75, which a text with fewer than 19
        // samples does not have.
        return problems;
    }
    // Samples count from 1, values within a sample from 0. An unreadable value becomes NaN, for
    // which each comparison below is false, so it breaks the rules that use it and does not pass
    // as 0.
    auto field = [&](int sample, int which) {
        return race::pathNumber(pieces[static_cast<std::size_t>(4 * (sample - 1) + which)])
            .value_or(std::nan(""));
    };
    // One sentence per rule, naming the first sample that breaks it.
    std::map<std::string, int> broken;
    auto breaks = [&](bool ok, const char* rule, int sample) {
        // try_emplace leaves an existing entry alone, so the first sample that breaks a rule is
        // the one kept.
        if (!ok) broken.try_emplace(rule, sample);
    };
    for (int k = 1; k <= kOpeningRunSamples; ++k) {
        const double dx = field(k, 0), dy = field(k, 1), rotation = field(k, 2),
                     speed = field(k, 3);
        if (k < kFirstMovingSample) breaks(speed == 0, "speed 0 in the first four samples", k);
        if (k == kFirstMovingSample) breaks(speed == 1, "speed 1 at the fifth sample", k);
        // Equal speeds are allowed here, while dx below has to change at every sample.
        if (k > 1) breaks(speed >= field(k - 1, 3), "speed never falling in the opening", k);
        breaks(rotation == race::kGridHeading, "rotation 270 through the opening", k);
        breaks(dy == 0, "dy 0 through the opening", k);
        breaks(dx < 0, "dx negative through the opening", k);
        // dx is negative, so growing in size means falling: -1, -1.2, -1.5 passes, and -1, -1.2,
        // -1.2 breaks at the third sample.
        if (k > 1) breaks(dx < field(k - 1, 0), "dx growing in size at every opening sample", k);
    }
    // The map is ordered by the rule's wording, so the problems come out in that order and not by
    // sample.
    for (const auto& [rule, sample] : broken)
        problems.push_back("breaks \"" + rule + "\" at sample " + std::to_string(sample));
    return problems;
}

namespace {

// Race frames to the finish, the eleventh crossing; nothing for a line that never gets there.
std::optional<double> finishFrame(const StoredLine& result) {
    if (result.replay.crossingFrames.size() < static_cast<std::size_t>(kLineCrossings))
        return std::nullopt;
    return static_cast<double>(result.replay.crossingFrames[kLineCrossings - 1]);
}

struct Average {
    double sum = 0;
    int count = 0;
    void add(double value) { sum += value, ++count; }
    // An empty average gives 0, not a division by zero; where averages are compared, `count` is
    // checked first so that this 0 is not taken for a result.
    double value() const { return count > 0 ? sum / count : 0; }
};

}  // namespace

StoredLines replayStoredLines(const std::filesystem::path& dir, const std::vector<int>& only,
                              unsigned threads, bool keepPoses) {
    StoredLines out;
    out.tracks = only;
    // An empty `only` means every track.
    if (out.tracks.empty())
        for (int t = 1; t <= tracks::kTrackCount; ++t) out.tracks.push_back(t);

    // Modules and sensors are read here, on one thread; the replays only read them.
    out.modules.reserve(out.tracks.size() * 2);
    // Two modules are reserved for each track, so the vector does not reallocate while references
    // and text views taken from its modules are in use.
    std::map<int, LineSensors> sensors;
    for (int track : out.tracks) {
        sensors.emplace(track, lineSensors(track));
        for (tracks::PathsKind kind : {tracks::PathsKind::Paths, tracks::PathsKind::PathsX}) {
            out.modules.push_back(tracks::loadPathsModule(dir, track, kind));
            const tracks::PathsModule& module = out.modules.back();
            const std::string name = tracks::pathsModuleName(track, kind);
            // A damaged module still hands out its good lines; those are checked too.
            if (!module.valid())
                out.moduleFaults[track].push_back("track " + std::to_string(track) + ", " + name +
                                                  ": " + module.fault);
            const int perSlot = tracks::textsPerSlot(kind);
            for (int slot = 1; slot <= tracks::kPathSlots; ++slot)
                for (int alternative = 1; alternative <= perSlot; ++alternative) {
                    const std::string_view text = module.text(slot, alternative);
                    // An empty text gives no job, so it is neither checked nor counted.
                    if (text.empty()) continue;
                    const int line = (slot - 1) * perSlot + alternative;
                    StoredLine stored;
                    stored.track = track;
                    stored.kind = kind;
                    stored.slot = slot;
                    stored.alternative = alternative;
                    stored.name = name + " line " + std::to_string(line);
                    stored.text = text;
                    out.lines.push_back(std::move(stored));
                }
        }
    }

    std::vector<StoredLine>& jobs = out.lines;
    // hardware_concurrency() may return 0 when it cannot tell, hence the floor of 1. The cap below
    // avoids starting threads that would find no job.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads =
        std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, jobs.size())));
    // Each replay has its own physics world and display objects; the threads share only what
    // they read. Results stay in line order, so the report is the same on any count.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands out each index once, so no two threads write to the same job.
        // `jobs` must not grow while they run, since each holds a reference into it.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            StoredLine& job = jobs[i];
            job.form = lineFormProblems(job.text);
            job.replay =
                replayLine(sensors.at(job.track), tracks::gridSlot(job.slot), job.text, keepPoses);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: four threads are three in the pool and
    // this one.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // All threads have to be joined before returning, as they use `next`, `sensors` and `out` by
    // reference.
    for (std::thread& thread : pool) thread.join();
    return out;
}

LineCheckReport checkLines(const std::filesystem::path& dir, const std::vector<int>& only,
                           unsigned threads) {
    LineCheckReport report;
    // Has to live to the end of the function: the openings and the duplicate map below hold views
    // of its texts.
    const StoredLines stored = replayStoredLines(dir, only, threads, false);
    const std::vector<int>& trackList = stored.tracks;
    const std::vector<StoredLine>& jobs = stored.lines;
    const std::vector<StoredLine>& results = jobs;
    // A copy, because the operator[] used below adds an empty entry for a track without faults and
    // needs a map it can change.
    std::map<int, std::vector<std::string>> moduleFaults = stored.moduleFaults;
    report.checked = static_cast<int>(jobs.size());

    // What the lines are held to: the opening most of them share.
    std::vector<std::string_view> shared, difficultyOne;
    // This pass covers every track of the run before any line is judged, so the openings are
    // compared across tracks. With `only` set, the tracks named are the whole sample.
    for (const StoredLine& job : jobs) {
        shared.push_back(openingOf(job.text, kSharedSamples));
        if (job.difficultyOne()) difficultyOne.push_back(openingOf(job.text, kOpeningRunSamples));
    }
    const std::string_view sharedOpening = mostCommon(shared);
    const std::string_view difficultyOneOpening = mostCommon(difficultyOne);
    // Also kept across tracks, so a text copied from one track to another is found. The later line
    // is the one reported, naming the first.
    std::unordered_map<std::string_view, std::size_t> firstWithText;

    for (int track : trackList) {
        const std::string trackName = "track " + std::to_string(track);
        for (const std::string& fault : moduleFaults[track]) report.problems.push_back(fault);
        const LapRange range = kLapRanges[track - 1];
        // Starting values that the first timed lap replaces; a slowestLap still at 0 tells the
        // summary that no lap was timed.
        double fastestLap = 1e9, slowestLap = 0;
        Average dryOne, rainOne, rainTwo, dryTwo, slotOneLength, slotEightLength;
        int lines = 0, pitStops = 0, cornerLines = 0;
        long cornerFrames = 0, longestCorner = 0;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const StoredLine& job = jobs[i];
            if (job.track != track) continue;
            ++lines;
            const StoredLine& result = results[i];
            std::vector<std::string> problems = result.form;
            if (openingOf(job.text, kSharedSamples) != sharedOpening)
                problems.push_back("its first four samples are not the ones the other lines share");
            if (job.difficultyOne() &&
                openingOf(job.text, kOpeningRunSamples) != difficultyOneOpening)
                problems.push_back("its opening of " + std::to_string(kOpeningRunSamples) +
                                   " samples is not the one the other difficulty-1 lines share");
            const auto [first, fresh] = firstWithText.try_emplace(job.text, i);
            if (!fresh) problems.push_back("the same text as " + jobs[first->second].name);
            for (const std::string& p : result.replay.problems) problems.push_back(p);
            if (result.replay.cornerOffFrames > 0) {
                ++cornerLines;
                cornerFrames += result.replay.cornerOffFrames;
                longestCorner = std::max(longestCorner, result.replay.longestCornerOff);
            }

            const std::optional<double> finish = finishFrame(result);
            // A finished line has all eleven crossings, which makes the indexing by lap below
            // valid.
            if (job.kind == tracks::PathsKind::Paths && finish) {
                // A lap with a pit stop is the stop, not a slow drive: it is not timed.
                std::string slowOrFast;
                const std::vector<long>& crossings = result.replay.crossingFrames;
                const std::vector<int>& pitLaps = result.replay.pitStopLaps;
                for (int lap = 1; lap <= kLaps; ++lap) {
                    if (std::find(pitLaps.begin(), pitLaps.end(), lap) != pitLaps.end()) {
                        // Counts laps with a stop, so two stops in one lap add one.
                        ++pitStops;
                        continue;
                    }
                    // Lap 1 runs from crossings[0] to crossings[1]: crossings at frames 40 and 940
                    // make a lap of 900.
                    const double lapFrames =
                        static_cast<double>(crossings[static_cast<std::size_t>(lap)] -
                                            crossings[static_cast<std::size_t>(lap - 1)]);
                    fastestLap = std::min(fastestLap, lapFrames);
                    slowestLap = std::max(slowestLap, lapFrames);
                    if (lapFrames < range.lo || lapFrames > range.hi)
                        slowOrFast += (slowOrFast.empty() ? "" : ", ") + std::string("lap ") +
                                      std::to_string(lap) + " " + number(lapFrames);
                }
                if (!slowOrFast.empty())
                    problems.push_back("lap frames outside " + number(range.lo) + ".." +
                                       number(range.hi) + ": " + slowOrFast);
            }
            // Lines with other problems still enter the averages, provided they reach the finish.
            if (finish) {
                if (job.kind == tracks::PathsKind::Paths)
                    dryOne.add(*finish);
                else if (job.alternative == 1)
                    rainOne.add(*finish);
                else if (job.alternative == 2)
                    rainTwo.add(*finish);
                else
                    dryTwo.add(*finish);
            }
            if (job.slot == 1) slotOneLength.add(static_cast<double>(job.text.size()));
            if (job.slot == tracks::kPathSlots)
                slotEightLength.add(static_cast<double>(job.text.size()));
            for (const std::string& p : problems)
                report.problems.push_back(trackName + ", " + job.name + ": " + p);
        }
        // A track without lines gets no summary; its module faults have already been reported.
        if (lines == 0) continue;

        const std::string pathsName = tracks::pathsModuleName(track, tracks::PathsKind::Paths);
        const std::string pathsxName = tracks::pathsModuleName(track, tracks::PathsKind::PathsX);
        // Equal averages are reported too, since the harder lines have to be strictly faster. With
        // either group empty there is nothing to compare.
        auto notFaster = [&](const Average& hard, const Average& normal, const std::string& what) {
            if (hard.count > 0 && normal.count > 0 && hard.value() >= normal.value())
                report.problems.push_back(
                    trackName + ", " + pathsxName + ": " + what + " take " + number(hard.value()) +
                    " frames to the finish on average, not fewer than " + number(normal.value()));
        };
        notFaster(rainTwo, rainOne, "the second texts (rain, difficulty 2)");
        notFaster(dryTwo, dryOne, "the third texts (dry, difficulty 2)");
        if (slotOneLength.count > 0 && slotEightLength.count > 0 &&
            slotEightLength.value() <= slotOneLength.value())
            report.problems.push_back(
                trackName + ", " + pathsName + " and " + pathsxName + ": slot 8's texts average " +
                number(slotEightLength.value()) + " characters, not more than slot 1's " +
                number(slotOneLength.value()));

        std::string summary = trackName + ": " + std::to_string(lines) + " lines";
        if (slowestLap > 0)
            summary += ", dry difficulty-1 laps " + number(fastestLap) + ".." + number(slowestLap) +
                       " frames (" + number(range.lo) + ".." + number(range.hi) + "; " +
                       std::to_string(pitStops) + " laps with a pit stop not timed)";
        // One group with finished lines is enough to print all four; a group without any shows as
        // 0.
        if (dryOne.count + rainOne.count + rainTwo.count + dryTwo.count > 0)
            summary += ", finish on average at frame " + number(dryOne.value()) + " dry, " +
                       number(rainOne.value()) + " rain, " + number(rainTwo.value()) +
                       " rain hard, " + number(dryTwo.value()) + " dry hard";
        if (slotOneLength.count > 0 && slotEightLength.count > 0)
            summary += "; slot 8 " +
                       number(100 * (slotEightLength.value() / slotOneLength.value() - 1), 1) +
                       "% longer than slot 1";
        summary += "; " + std::to_string(cornerLines) + " lines put a corner of the car off the " +
                   "road and pit lane, " + std::to_string(cornerFrames) +
                   " frames in all, at most " + std::to_string(longestCorner) + " running";
        report.summary.push_back(summary);
    }
    return report;
}

}  // namespace tracktools
