// The race frame after GO for the player and seven opponents standing on the grid (race day, the
// opponents solid): the race update, the physics step and the contact handler, the tweens of its
// effects. Each iteration is one frame of the real scene on the virtual clock, without drawing.
// The player drives off the grid, through the first bend and into what stops it, as a player who
// does not steer would; every 300 frames the race is built again, untimed, so the run repeats.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_app.h"
#include "engine/app/app.h"
#include "race/register.h"
#include "startup/settings_table.h"
#include "startup/startup.h"

namespace {

constexpr engine::FrameNumber kGoFrames = 327;
constexpr int kFramesPerRace = 300;

struct Race {
    bench::ScratchDir dir;  // first made, last gone
    std::unique_ptr<engine::App> app;
    std::unique_ptr<startup::GameState> game;

    Race() {
        app =
            std::make_unique<engine::App>(bench::headlessOptions(dir), startup::settingsDefaults());
        startup::StartupOptions startupOptions;
        startupOptions.registerScenes = [](startup::GameState& state) {
            race::registerRaceScenes(state);
        };
        game = startup::runStartup(*app, std::move(startupOptions));
        engine::Box& scores = game->scores();
        scores.store("CurrentTrack", 1);
        scores.store("Session", 1);
        scores.store("GhostMode", false);
        scores.store("MyPosition", 1);
        for (int p = 1; p <= 8; ++p) scores.store("Car" + std::to_string(p) + "Qualify", p);
        scores.store("SoundOn", true);
    }
    ~Race() {
        game.reset();
        app.reset();
    }

    void startAgain() {
        app->scenes().gotoScene(race::kWeekendRaceScene, {engine::SceneEffect::None, 0});
        app->runFrames(kGoFrames);
    }
};

void BM_RaceFrameAfterGo(benchmark::State& state) {
    Race race;
    race.startAgain();
    int frames = 0;
    for (auto _ : state) {
        if (++frames % kFramesPerRace == 0) {
            state.PauseTiming();
            race.startAgain();
            state.ResumeTiming();
        }
        race.app->runFrames(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaceFrameAfterGo)->Unit(benchmark::kMicrosecond);

}  // namespace
