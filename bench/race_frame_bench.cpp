// One drawn race frame on the headless software path: race day on track 1 with seven replayed
// opponents, dry and in rain, at 480x320 and 960x640, with the player's kart standing on the grid
// and driven by the racing-line autopilot (touches as a player's: the camera zooms while it
// steers, the world slides under the view). Each iteration is one frame of the real scene
// (update, draw, present), drawn the way a headless run of the app draws. Counters: the resident
// memory after 600 drawn frames, the time from building the app to the first frame on screen,
// the worst timed frame (wall and CPU time, so a frame the machine took away shows as such), and
// how many timed frames a contact shook. The race is opened again every 900 frames, untimed, so a
// long run stays in a race.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_app.h"
#include "engine/app/app.h"
#include "engine/display/software_canvas.h"
#include "race/loaders.h"
#include "race/race_config.h"
#include "race/race_scene.h"
#include "race/register.h"
#include "startup/settings_table.h"
#include "startup/startup.h"
#include "tools/lines/autopilot.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"

namespace {

constexpr engine::FrameNumber kLoaderFrames = 400;  // the loading screen, then `game` opens
constexpr int kFramesForRss = 600;
constexpr int kFramesPerRace = 900;
// Every case draws the same frames: enough for the autopilot's contacts to shake the camera.
constexpr int kTimedFrames = 1200;

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The window of a headless run, opened as App::run opens it: hidden, with the software canvas.
struct HeadlessCanvas {
    SDL_Window* window = nullptr;
    std::unique_ptr<engine::SoftwareCanvas> canvas;

    bool open(const engine::AppOptions& options) {
        engine::selectHeadlessVideo();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.windowWidth, options.windowHeight, SDL_WINDOW_HIDDEN);
        canvas =
            std::make_unique<engine::SoftwareCanvas>(options.windowWidth, options.windowHeight);
        return window && canvas->ok();
    }
    void draw(engine::Stage& stage) { canvas->render(stage); }
    void close() {
        canvas.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

// The player's touches: the autopilot of track 1 on a careful line.
struct Pilot {
    tracktools::CentreLine centre;
    std::unique_ptr<lines::RacingLine> line;
    std::unique_ptr<lines::Autopilot> autopilot;
    lines::DriveStyle style;

    explicit Pilot(int track) {
        std::vector<tracktools::TrackDesign> designs;
        std::vector<std::string> errors;
        if (!tracktools::loadDesigns(DROVIK_SOURCE_DIR "/tracks/designs", designs, errors,
                                     {track}) ||
            !centre.build(designs.front(), errors))
            throw std::runtime_error("no centre line for the autopilot");
        style.marginPoints = 30;
        line = std::make_unique<lines::RacingLine>(centre, style);
        autopilot = std::make_unique<lines::Autopilot>(*line, style, track);
    }
};

struct RaceFrame {
    bench::ScratchDir dir;  // first made, last gone
    std::unique_ptr<engine::App> app;
    std::unique_ptr<startup::GameState> game;
    HeadlessCanvas canvas;
    bool raining;
    bool steered;
    std::unique_ptr<Pilot> pilot;      // of the race on screen; null: the kart stands on the grid
    race::RaceScene* scene = nullptr;  // the race on screen

    RaceFrame(int width, int height, bool rain, bool steer) : raining(rain), steered(steer) {
        engine::AppOptions options = bench::headlessOptions(dir);
        options.windowWidth = width;
        options.windowHeight = height;
        app = std::make_unique<engine::App>(options, startup::settingsDefaults());
        if (!canvas.open(options)) throw std::runtime_error("no headless canvas");
        startup::StartupOptions startupOptions;
        startupOptions.registerScenes = [this](startup::GameState& state) {
            race::registerRaceScenes(state);
            // The race day's scene again, held so the autopilot can steer it.
            app->scenes().registerScene(race::kWeekendRaceScene, [this, &state] {
                auto made = std::make_unique<race::RaceScene>(state, [](startup::GameState& s) {
                    return race::weekendRaceConfig(s.scores(), s.globals);
                });
                scene = made.get();
                return made;
            });
        };
        game = startup::runStartup(*app, std::move(startupOptions));
        app->loop().hooks.render = [this] { canvas.draw(app->stage()); };
    }
    ~RaceFrame() {
        app->loop().hooks.render = nullptr;
        game.reset();
        app.reset();
        canvas.close();
    }

    void openRace() {
        engine::Box& scores = game->scores();
        scores.store("CurrentTrack", 1);
        scores.store("Session", 1);
        scores.store("IsRaining", raining);
        scores.store("GhostMode", false);
        scores.store("MyPosition", 1);
        for (int p = 1; p <= 8; ++p) scores.store("Car" + std::to_string(p) + "Qualify", p);
        for (int k = 2; k <= 8; ++k) game->globals.OpKart[static_cast<std::size_t>(k)] = k;
        app->scenes().gotoScene(race::kLoadRaceScene, {engine::SceneEffect::None, 0});
        app->runFrames(kLoaderFrames);
        if (app->scenes().currentName() != race::kWeekendRaceScene || !scene)
            throw std::runtime_error("the race did not open: " + app->scenes().currentName());
        // A new race gets a new autopilot, which starts from the grid.
        if (steered) pilot = std::make_unique<Pilot>(1);
    }

    // One frame; the autopilot touches first, as a player would.
    void frame() {
        if (pilot && scene->updateRuns() > 0)
            scene->car().steerInput =
                pilot->autopilot->steer(scene->car(), scene->updateRuns(), false);
        app->runFrames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Whether a contact's shake has the world turned (or moved) this frame.
    bool shaken() const {
        const race::RaceWorld& world = scene->world();
        return world.shakeGroup->rotation != 0 || world.cameraGroup->rotation != 0;
    }
};

void BM_RaceFrame(benchmark::State& state) {
    int width = static_cast<int>(state.range(0));
    int height = static_cast<int>(state.range(1));
    bool rain = state.range(2) != 0;
    bool steered = state.range(3) != 0;
    auto built = std::chrono::steady_clock::now();
    RaceFrame race(width, height, rain, steered);
    race.app->runFrames(1);
    double startupMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - built).count();
    race.openRace();
    race.frames(kFramesForRss);
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["startup_ms"] = startupMs;
    int frames = 0, shakenFrames = 0;
    double worstMs = 0, worstCpuMs = 0;
    for (auto _ : state) {
        if (++frames % kFramesPerRace == 0) {
            state.PauseTiming();
            race.openRace();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuMs();
        race.frame();
        worstCpuMs = std::max(worstCpuMs, threadCpuMs() - startCpu);
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        if (race.shaken()) ++shakenFrames;
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_cpu_ms"] = worstCpuMs;
    state.counters["shaken_frames"] = shakenFrames;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"w", "h", "rain", "steered"})
    ->ArgsProduct({{480}, {320}, {0, 1}, {0, 1}})
    ->ArgsProduct({{960}, {640}, {0, 1}, {0, 1}})
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
