// One frame of a race-sized display list drawn by the software renderer: 300 objects (tiles,
// pooled particle images, karts from a sheet, HUD texts and panels, some turned, in nested
// groups), at the phone's 480x320 and in a 960x640 window. Also the hit list under a finger.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/display/renderer.h"
#include "engine/display/stage.h"

namespace {

using namespace engine;

// Writes an opaque w by h PNG, creating its folder first because IMG_SavePNG makes none. The XOR
// of x and y textures the red channel so the picture is not one flat colour: at x=5, y=3 it gives
// 6, adding 3 to r. The shade adds at most 31, so r must stay at or below 224 to fit a Uint8.
void writeImage(const std::filesystem::path& file, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint8 shade = static_cast<Uint8>((x ^ y) & 0x3f);
            // pitch counts bytes, so the row offset is added on a Uint8 pointer before the cast to
            // 32-bit pixels.
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                SDL_MapRGBA(s->format, r + shade / 2, g, b, 255);
        }
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
}

// The race's layers: scene > camera > shake > world > (tiles, particles, cars), HUD on top.
struct RaceLikeStage {
    std::filesystem::path dir;
    std::unique_ptr<Stage> stage;
    // Kept by hand beside each creation, since it steers the filler loops below and is reported as
    // a counter.
    int objects = 0;

    RaceLikeStage() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "drovik-bench-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern's own buffer, so the string has to be mutable.
        dir = mkdtemp(pattern.data());
        writeImage(dir / "images/tile.png", 500, 500, 40, 120, 40);
        writeImage(dir / "images/smoke.png", 32, 40, 200, 200, 200);
        writeImage(dir / "images/skidmark.png", 32, 40, 20, 20, 20);
        writeImage(dir / "images/kart.png", 150, 100, 200, 30, 30);
        writeImage(dir / "images/button.png", 125, 125, 90, 90, 200);
        stage = std::make_unique<Stage>(dir.string());
        Stage& s = *stage;

        auto scene = s.newGroup(s.root());
        auto camera = s.newGroup(*scene);
        auto shake = s.newGroup(*camera);
        auto world = s.newGroup(*shake);
        world->x = -300;
        world->y = -250;
        auto tiles = s.newGroup(*world);
        auto particles = s.newGroup(*world);
        objects += 7;

        // A 4 by 4 grid of 500-point tiles. With the world's offset, tile 0 covers x -350 to 150
        // and tile 5 is centred on 400, 500, so most of the grid lies outside a 480x320 view.
        for (int i = 0; i < 16; ++i, ++objects)
            s.newImage(*tiles, "images/tile.png", 200 + 500 * (i % 4), 250 + 500 * (i / 4), 500,
                       500);
        // Every fifth mark is smoke, 20 of the 100, and all but the first are turned.
        for (int i = 0; i < 100; ++i, ++objects) {
            auto mark = s.newImage(*particles, i % 5 ? "images/skidmark.png" : "images/smoke.png",
                                   300 + 4 * i, 250 + 3 * (i % 40), 32, 40);
            mark->rotation = 7.0 * i;
            mark->alpha = 0.6;
        }
        for (int i = 0; i < 5; ++i, ++objects)
            s.newRect(*particles, 420 + 3 * i, 330, 2, 1)->fill = {0, 0, 0, 1};
        for (int i = 0; i < 8; ++i, ++objects) {
            // Three 50x100 frames fill the 150x100 picture exactly; each sequence is a single
            // frame.
            auto kart = s.newSprite(*world, "images/kart.png", SheetOptions{50, 100, 3},
                                    {{"driving", 1, 1}, {"turnleft", 2, 1}, {"turnright", 3, 1}},
                                    500 + 40 * i, 400 + 80 * (i % 2));
            kart->xScale = kart->yScale = 0.5;
            kart->rotation = 270 + 5 * i;
        }
        // Ten columns 20 apart hold bars 28 wide, so unturned neighbours overlap and blend.
        for (int i = 0; i < 60; ++i, ++objects) {
            auto marker = s.newRect(*world, 480 + 20 * (i % 10), 380 + 30 * (i / 10), 28, 8);
            marker->alpha = 0.3;
            marker->rotation = i % 3 ? 0 : 270;
        }

        // HUD: top bar, leaderboard, texts, controls.
        auto hud = s.newGroup(*scene);
        auto bar = s.newRect(*hud, 240, 20, 800, 40);
        bar->fill = {0, 0, 0, 0.6};
        auto board = s.newGroup(*hud);
        auto panel = s.newRect(*board, 25, 172, 50, 125);
        panel->fill = {0, 0, 0, 0.6};
        objects += 4;
        for (int i = 0; i < 8; ++i, objects += 2) {
            TextOptions row;
            row.text = std::to_string(i + 1) + ". ";
            row.x = 15;
            row.y = 120 + 15 * i;
            row.fontSize = 9;
            s.newText(*board, row);
            s.newImage(*board, "images/kart.png", 30, 120 + 15 * i, 26, 13);
        }
        const char* labels[] = {"Lap: 1/5",           "Position: 1st", "Last Lap: -m --.-s",
                                "Best Lap: -m --.-s", "Time: 0m 0.0s", "FUEL:"};
        // Fills up to 290: the count stands at 216 here, so 74 texts are made, every seventh
        // embossed.
        for (int i = 0; objects < 290; ++i, ++objects) {
            TextOptions t;
            t.text = labels[i % 6];
            t.x = 60 + (i * 37) % 360;
            t.y = 12 + (i * 16) % 60;
            t.fontSize = 9;
            t.embossed = i % 7 == 0;
            s.newText(*hud, t);
        }
        for (int i = 0; i < 2; ++i, ++objects) {
            auto button = s.newImage(*hud, "images/button.png", i ? 400 : 80, 270, 250, 250);
            button->alpha = 0.7;
            button->addTouchListener([](const TouchEvent&) { return false; });
        }
        // Tops the count up from 292 to exactly 300 with eight dots.
        while (objects < 300) {
            auto dot = s.newCircle(*hud, 40 + objects % 10, 90, 5);
            dot->fill = {1, 1, 0, 1};
            ++objects;
        }
    }
    ~RaceLikeStage() {
        // The stage uses dir as its resource root, so it goes before the files do.
        stage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void renderFrames(benchmark::State& state, int w, int h) {
    RaceLikeStage race;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner scope destroys this Renderer while the SDL renderer it draws through still
        // exists.
        Renderer renderer(sdl);
        renderer.render(*race.stage);  // textures made once, outside the timing
        SDL_RenderFlush(sdl);
        for (auto _ : state) {
            renderer.render(*race.stage);
            // SDL may queue draw commands; with no present here, the flush makes the rasterising
            // happen inside the timed frame.
            SDL_RenderFlush(sdl);
        }
        state.counters["objects"] = race.objects;
    }
    // The software renderer draws into surface, so it must be destroyed first.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

void BM_RaceFrame480x320(benchmark::State& state) {
    renderFrames(state, 480, 320);
}
// Four times the pixels for the same objects, which separates fill cost from per-object cost.
void BM_RaceFrame960x640(benchmark::State& state) {
    renderFrames(state, 960, 640);
}

// The point 80, 270 is the centre of the left button, where HUD and world objects can overlap. The
// stage is built once, outside the timing.
void BM_ObjectsUnderFinger(benchmark::State& state) {
    RaceLikeStage race;
    for (auto _ : state) benchmark::DoNotOptimize(race.stage->objectsAt(80, 270));
}

BENCHMARK(BM_RaceFrame480x320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFrame960x640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsUnderFinger)->Unit(benchmark::kMicrosecond);

}  // namespace
