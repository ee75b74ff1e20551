// The prepared copies of the software renderer draw the race frame SDL draws: race day on track 1
// in the rain, the player's car steered by the autopilot (the camera zooms, sprays fade and turn,
// dirt and skid marks come and go), drawn every frame with the prepared copies and, at a few
// moments, once more with every copy handed to SDL as asked. The two frames agree to the pixel at
// twice the content size and at a window that scales by a fraction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/display/software_canvas.h"
#include "race/loaders.h"
#include "tests/e2e/race_driver.h"

namespace {

using engine::Renderer;
using engine::SoftwareCanvas;

// The first row and column where two canvases differ, or an empty string.
std::string firstDifference(const SDL_Surface& a, const SDL_Surface& b) {
    for (int y = 0; y < a.h; ++y) {
        const auto* rowA =
            static_cast<const Uint8*>(a.pixels) + static_cast<std::ptrdiff_t>(y) * a.pitch;
        const auto* rowB =
            static_cast<const Uint8*>(b.pixels) + static_cast<std::ptrdiff_t>(y) * b.pitch;
        if (std::memcmp(rowA, rowB, static_cast<std::size_t>(a.w) * 4) == 0) continue;
        for (int x = 0; x < a.w; ++x)
            if (std::memcmp(rowA + 4 * x, rowB + 4 * x, 4) != 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
    return {};
}

std::size_t distinctColours(const SDL_Surface& s) {
    std::set<Uint32> seen;
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * s.pitch);
        seen.insert(row, row + s.w);
    }
    return seen.size();
}

TEST(RaceFramePixels, PreparedCopiesDrawTheFrameSdlDraws) {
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

    struct Size {
        int w, h;
    };
    const std::vector<Size> sizes = {{960, 640}, {800, 600}};
    std::vector<std::unique_ptr<SoftwareCanvas>> prepared;
    for (Size size : sizes) {
        prepared.push_back(std::make_unique<SoftwareCanvas>(size.w, size.h));
        ASSERT_TRUE(prepared.back()->ok());
    }
    // The start lights and the intro zoom, the first corners, a stretch of racing further on.
    const std::vector<int> checks = {45, 200, 420};
    int checked = 0;
    for (int frame = 1; frame <= checks.back(); ++frame) {
        driver.frame(rig);
        const bool check = frame == checks[static_cast<std::size_t>(checked)];
        // Every third frame is enough for the copies to be kept, remade and let go.
        if (frame % 3 == 0 || check)
            for (auto& canvas : prepared) canvas->render(rig.app().stage());
        if (!check) continue;
        ++checked;
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            SoftwareCanvas direct(sizes[s].w, sizes[s].h, engine::kSystemFontDir,
                                  Renderer::SoftwareCopies::Direct);
            ASSERT_TRUE(direct.ok());
            direct.render(rig.app().stage());
            ASSERT_GT(distinctColours(*direct.surface()), 1000u) << "the race is drawn";
            EXPECT_EQ(firstDifference(*prepared[s]->surface(), *direct.surface()), "")
                << sizes[s].w << "x" << sizes[s].h << " at race frame " << frame;
        }
    }
    EXPECT_GT(prepared[0]->renderer().preparedTextureCount(), 0u) << "the tiles are stretched once";
}

}  // namespace
