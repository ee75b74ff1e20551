// The software renderer's own stretch and turn draw the race frame SDL draws: race day on track 1
// in the rain, the player's car steered by the autopilot (the camera zooms, sprays fade and turn,
// dirt and skid marks come and go), drawn every few frames and, at a few moments, once more with
// every copy handed to SDL as asked, as it stands and shaken by a contact (the world turned and
// moved). At four window sizes the two frames differ by at most 2 levels per channel on average,
// and no pixel between the tiles lets what lies under the world show through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/software_canvas.h"
#include "race/loaders.h"
#include "tests/e2e/race_driver.h"
#include "tests/engine/display/display_support.h"

namespace {

using engine::Renderer;
using engine::SoftwareCanvas;

// The most a frame may differ from SDL's, levels of 255 per channel on average.
constexpr double kMostMeanDifference = 2.0;

TEST(RaceFramePixels, OwnStretchAndTurnDrawTheFrameSdlDraws) {
    screens::test::ScreenRig rig;
    e2e::Driver driver;
    driver.watch(rig);
    engine::Box& scores = rig.scores();
    scores.store("CurrentTrack", 1);
    scores.store("Session", race::kRaceDay);
    scores.store("CurrentKart", 1);
    scores.store("NumLaps", 10);
    scores.store("GhostMode", false);
    scores.store("IsRaining", true);
    scores.store("SoundOn", false);
    scores.store("ShowAds", false);
    for (int p = 1; p <= 8; ++p) scores.store("Car" + std::to_string(p) + "Qualify", p);
    scores.store("MyPosition", 1);
    for (int k = 2; k <= 8; ++k) rig.game().globals.OpKart[static_cast<std::size_t>(k)] = k;
    scores.save();
    rig.open(race::kLoadRaceScene);
    ASSERT_TRUE(driver.until(rig, "game"));
    engine::Stage& stage = rig.app().stage();
    const auto shake = engine::findByName(stage.root(), "shake");
    ASSERT_TRUE(shake);

    struct Size {
        int w, h;
    };
    const std::vector<Size> sizes = {{480, 320}, {960, 640}, {800, 600}, {1200, 700}};
    std::vector<std::unique_ptr<SoftwareCanvas>> own;
    for (Size size : sizes) {
        own.push_back(std::make_unique<SoftwareCanvas>(size.w, size.h));
        ASSERT_TRUE(own.back()->ok());
    }
    // The offsets of a contact's shake: rest, then the world turned by degrees and moved by
    // points, as the shake's steps leave it.
    struct Shake {
        double rotation, x, y;
    };
    const std::vector<Shake> shakes = {{0, 0, 0}, {1.6, 1.2, -0.7}, {-2, -2, 1.5}};
    // The start lights and the intro zoom, the first corners, a stretch of racing further on.
    const std::vector<int> checks = {45, 200, 420};
    int checked = 0;
    for (int frame = 1; frame <= checks.back(); ++frame) {
        driver.frame(rig);
        const bool check = frame == checks[static_cast<std::size_t>(checked)];
        // Every third frame is enough for the copies to be kept, moved and let go.
        if (frame % 3 == 0 && !check)
            for (auto& canvas : own) canvas->render(stage);
        if (!check) continue;
        ++checked;
        const Shake rest{shake->rotation, shake->x, shake->y};
        for (const Shake& offset : shakes) {
            shake->rotation = rest.rotation + offset.rotation;
            shake->x = rest.x + offset.x;
            shake->y = rest.y + offset.y;
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                SoftwareCanvas sdl(sizes[s].w, sizes[s].h, engine::kSystemFontDir,
                                   Renderer::SoftwareCopies::Direct);
                ASSERT_TRUE(sdl.ok());
                const engine::Letterbox box = sdl.renderer().outputLetterbox(stage);
                // The window pixels wholly inside the content area.
                const int x0 = static_cast<int>(std::ceil(box.offsetX));
                const int y0 = static_cast<int>(std::ceil(box.offsetY));
                const int x1 =
                    static_cast<int>(std::floor(box.offsetX + box.scale * stage.contentWidth()));
                const int y1 =
                    static_cast<int>(std::floor(box.offsetY + box.scale * stage.contentHeight()));
                const SDL_Rect content{x0, y0, x1 - x0, y1 - y0};
                const int ownThrough = engine::testing::showThrough(*own[s], stage, content);
                const int sdlThrough = engine::testing::showThrough(sdl, stage, content);
                own[s]->render(stage);
                sdl.render(stage);
                const auto d =
                    engine::testing::frameDifference(*own[s]->surface(), *sdl.surface(), content);
                std::printf(
                    "%4dx%-4d race frame %3d, world turned %+4.1f deg: mean difference "
                    "%.3f levels per channel (largest %3d); background showing through: "
                    "%d pixels (SDL's frame: %d)\n",
                    sizes[s].w, sizes[s].h, frame, offset.rotation, d.mean, d.largest, ownThrough,
                    sdlThrough);
                EXPECT_LE(d.mean, kMostMeanDifference)
                    << sizes[s].w << "x" << sizes[s].h << " at race frame " << frame << ", turned "
                    << offset.rotation;
                EXPECT_EQ(ownThrough, 0)
                    << "a seam at " << sizes[s].w << "x" << sizes[s].h << ", race frame " << frame
                    << ", turned " << offset.rotation;
            }
        }
        shake->rotation = rest.rotation;
        shake->x = rest.x;
        shake->y = rest.y;
    }
}

}  // namespace
