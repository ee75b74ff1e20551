#include "tools/lines/line_drive.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "engine/app/app.h"
#include "race/race_config.h"
#include "race/race_scene.h"
#include "race/replay.h"
#include "startup/settings_table.h"
#include "startup/split.h"
#include "startup/startup.h"
#include "tracks/track_facts.h"

namespace lines {

namespace {

constexpr const char* kLineScene = "linedrive";
constexpr int kLaps = 10;
// After the finish the car coasts on; the drive ends this many runs later, so the replayed car
// stands beyond the line rather than on it.
constexpr long kRunsAfterFinish = 60;
// Far more than any race of ten laps with its pit stops.
constexpr long kMaxRuns = 30 * 60 * 10;
// Counted in app frames, not update runs: it bounds the wait for the first race update.
constexpr engine::FrameNumber kMaxFramesToGo = 2000;
constexpr long kTrailEveryRuns = 3;
// A car that loses this much speed in one frame outside a pit stop met a wall.
constexpr double kWallSpeedDrop = 2;

// Lifting off, the car loses at most this much speed a frame (what it loses coasting).
constexpr double kLiftLossPerFrame = 0.3;

// Worn tyres blow above 0.9; a car stops unless they would finish below this.
constexpr double kWearToFinish = 0.8;
// ... and stops a lap sooner than planned unless they would reach the stop below this.
constexpr double kWearToReachStop = 0.84;

}  // namespace

Trajectory replayTrajectory(const std::string& text, int gridSlot, long finishRun, long extraRuns) {
    const startup::ReplayList list = startup::splitit(text, ",");
    const tracks::Point spot = tracks::gridSlot(gridSlot);
    race::ReplayedCar car;
    car.list = &list;
    car.x = spot.x;
    car.y = spot.y;
    race::PathReplay replay;
    auto pose = [&car](bool standing) {
        return tracktools::ReplayPose{static_cast<float>(car.x), static_cast<float>(car.y),
                                      static_cast<float>(car.rotation), standing};
    };
    Trajectory out{pose(false)};
    const long runs = finishRun + extraRuns;
    for (long run = 1; run <= runs; ++run) {
        const double x = car.x, y = car.y;
        replay.step(std::span<race::ReplayedCar>(&car, 1));
        if (run == finishRun) race::PathReplay::finish(car);
        // Before the finish a car stands still only in its pit stop.
        out.push_back(pose(run < finishRun && car.x == x && car.y == y));
    }
    return out;
}

LineDriver::LineDriver(const std::filesystem::path& resourceDir,
                       const std::filesystem::path& scratchDir) {
    engine::AppOptions options;
    options.dataDir = scratchDir;
    options.resourceDir = resourceDir;
    options.headless = true;
    options.seed = 1;
    app_ = std::make_unique<engine::App>(options, startup::settingsDefaults());
    startup::StartupOptions startupOptions;
    // The callbacks capture `this`, so the driver has to stay at one address while the app lives;
    // the class is not copyable for that reason too.
    startupOptions.registerScenes = [this](startup::GameState& state) {
        state.app().scenes().registerScene(kLineScene, [this, &state] {
            auto scene = std::make_unique<race::RaceScene>(state, [this](startup::GameState& g) {
                // The path recorder's race: ten laps alone from the chosen slot.
                race::RaceConfig config = race::weekendRaceConfig(g.scores(), g.globals);
                config.variant = race::RaceVariant::Recorder;
                config.sceneName = kLineScene;
                config.track = spec_.track;
                config.session = race::kQualifying;
                config.laps = kLaps;
                config.raining = spec_.raining;
                config.opponentsRace = false;
                config.ghostMode = true;
                config.soundOn = false;
                config.vibeOn = false;
                config.kartId = spec_.kart;
                config.team = spec_.kart;
                config.gridSlot = spec_.gridSlot;
                const tracks::Point spot = tracks::gridSlot(spec_.gridSlot);
                config.start = {spot.x, spot.y};
                config.gridOrdinal = race::ordinal(spec_.gridSlot);
                config.qualifiedSlot = 1;
                config.sessionLabel = "Qualifying";
                config.recording = false;
                config.endOfRaceDelayMs = 1e9;  // the drive ends long before
                return config;
            });
            // A borrowed pointer: ownership goes to the caller with the return below.
            scene_ = scene.get();
            return scene;
        });
    };
    game_ = startup::runStartup(*app_, std::move(startupOptions));
    // The base config reads these before ours replaces them; qualifying keeps it from asking
    // for a race-day grid slot.
    game_->scores().store("Session", race::kQualifying);
    game_->scores().store("SoundOn", false);
}

LineDriver::~LineDriver() {
    // The scene was built on the game state and the app, so it has to go first, then the state,
    // then the app. Member destruction alone would drop the state while the scene still stood.
    if (app_) app_->scenes().leaveCurrent();
    game_.reset();
    app_.reset();
}

DriveResult LineDriver::drive(const LineSpec& spec, const RacingLine& line,
                              const DriveStyle& style) {
    spec_ = spec;
    scene_ = nullptr;
    engine::SceneOptions now;
    now.effect = engine::SceneEffect::None;
    app_->scenes().gotoScene(kLineScene, now);
    if (!scene_) throw std::runtime_error("the race scene was not built");
    race::RaceScene& scene = *scene_;

    DriveResult result;
    for (engine::FrameNumber f = 0; f < kMaxFramesToGo && scene.updateRuns() == 0; ++f)
        app_->runFrames(1);
    if (scene.updateRuns() == 0) return result;

    // The first update already ran in the frame of GO: it was not touched, nor will the next
    // few be.
    race::CarState& car = scene.car();
    const double kartTopSpeed = car.topSpeed;
    const tracks::Point spot = tracks::gridSlot(spec.gridSlot);
    race::PathSampler sampler(race::SamplerMode::FollowReplay, spot.x, spot.y);
    result.text.reserve(64 * 1024);
    Autopilot pilot(line, style, spec.track);

    const bool trace = std::getenv("DROVIK_LINES_TRACE") != nullptr;
    long runs = 0;
    long finishedAt = -1;
    int crossings = 0;
    bool pitting = false;
    double lastSpeed = 0;
    int lapWithPit = -1;
    auto record = [&] {
        ++runs;
        sampler.step(car.x, car.y, car.drawnHeading, car.carSpeed, result.text);
        if (runs % kTrailEveryRuns == 0) result.trail.push_back({car.x, car.y});
        const bool off = car.onTrackCount <= 0 && car.pitLaneCount <= 0;
        const bool wall = car.blockedFlag || (car.drivingEnabled && !pitting && !car.finishedFlag &&
                                              lastSpeed - car.carSpeed > kWallSpeedDrop);
        if (off) ++result.offTrackFrames;
        if (wall) ++result.wallHits;
        if (trace && (off || wall))
            std::fprintf(stderr, "%s at run %ld (%.0f, %.0f) heading %.0f\n", off ? "off" : "wall",
                         runs, car.x, car.y, car.travelHeading);
        if (car.tyreBlown) result.blownTyre = true;
        if (!car.drivingEnabled && !pitting) {
            pitting = true;
            ++result.pitStops;
            lapWithPit = crossings;
        }
        if (car.drivingEnabled) pitting = false;
        lastSpeed = car.carSpeed;
        race::LapBook& book = scene.lapBook();
        if (book.crossings() != crossings) {
            crossings = book.crossings();
            if (crossings >= 2) {
                result.lapFrames.push_back(book.lastLapFrames());
                result.pitLaps.push_back(lapWithPit == crossings - 1);
            }
        }
        if (book.finished() && finishedAt < 0) {
            finishedAt = runs;
            result.finished = true;
            result.raceFrames = book.finalTimeFrames();
            result.finishRun = runs;
        }
    };
    record();
    // At the line before the lap of its stop the car decides, by the wear a lap so far, whether
    // its tyres last to the finish; if not, it turns into the pit lane at the end of that lap
    // and stops in the next, the lane lying past the line. Tyres that would not last to that
    // stop bring it forward, though never into the first laps.
    bool pitThisLap = false;
    auto decidePit = [&](int lap) {
        const int planned = std::max(spec.pitLap, spec.firstPitLap);
        if (result.pitStops > 0 || lap < 2 || lap + 1 < spec.firstPitLap || lap + 1 > planned)
            return false;
        const double wear = scene.tyres().state().wear;
        const double perLap = wear / (lap - 1);
        if (lap + 1 < planned) return wear + perLap * (planned - lap) > kWearToReachStop;
        return wear + perLap * (kLaps + 1 - lap) > kWearToFinish;
    };
    while (runs < kMaxRuns && (finishedAt < 0 || runs < finishedAt + kRunsAfterFinish)) {
        const int lapsBefore = scene.lapBook().crossings();
        if (!spec.neighbours.empty()) {
            std::vector<Neighbour> near;
            for (const Trajectory* t : spec.neighbours) {
                if (t->empty()) continue;
                auto at = [t](long run) {
                    const tracktools::ReplayPose& p = (*t)[static_cast<std::size_t>(
                        std::min<long>(run, static_cast<long>(t->size()) - 1))];
                    return Vec2{p.x, p.y};
                };
                near.push_back({at(runs), at(runs + Autopilot::kSoonFrames),
                                tracktools::distance(at(runs + 1), at(runs))});
            }
            pilot.setNeighbours(std::move(near));
        }
        const bool lastLap = scene.lapBook().crossings() == kLaps;
        car.steerInput = pilot.steer(car, runs, pitThisLap && result.pitStops == 0, lastLap);
        // The line's pace, and the car ahead where it follows one: lifting off sheds speed as
        // coasting does.
        if (!car.tyreBlown) {
            const double cap = std::max(0.0, std::min(kartTopSpeed * spec.pace, pilot.speedCap()));
            car.topSpeed = std::max(cap, 0.1);
            if (car.drivingEnabled && car.carSpeed > cap)
                car.carSpeed = std::max(cap, car.carSpeed - kLiftLossPerFrame);
        }
        const long before = scene.updateRuns();
        app_->runFrames(1);
        if (scene.updateRuns() != before) record();
        const int lapsNow = scene.lapBook().crossings();
        if (lapsNow != lapsBefore) pitThisLap = decidePit(lapsNow);
        if (trace && runs % 5 == 0)
            std::fprintf(stderr,
                         "%ld x %.1f y %.1f v %.2f h %.1f d %.1f steer %d track %d pit %d wear "
                         "%.3f drive %d route %d s %.0f cap %.2f\n",
                         runs, car.x, car.y, car.carSpeed, car.travelHeading, car.drawnHeading,
                         car.steerInput, car.onTrackCount, car.pitLaneCount,
                         scene.tyres().state().wear, car.drivingEnabled ? 1 : 0,
                         pilot.inPitRoute() ? 1 : 0, pilot.progress(), pilot.speedCap());
    }
    result.updateRuns = runs;
    result.text += "/";
    app_->scenes().gotoScene(engine::App::kBlankScene, now);
    return result;
}

}  // namespace lines
