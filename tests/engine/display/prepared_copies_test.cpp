// The software renderer's prepared copies (images stretched once, quarter turns made once, other
// turns taken once they hold, transparent borders skipped, opaque images copied) against every
// copy handed to SDL as asked:
// the frames agree pixel for pixel, at several window sizes, through zooms; unused copies go.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "display_support.h"
#include "engine/display/image_cache.h"

namespace engine::testing {
namespace {

using Copies = Renderer::SoftwareCopies;

// A w x h ARGB8888 PNG of random colours; `alpha(x, y)` gives each pixel's alpha.
void writeNoise(const std::filesystem::path& file, int w, int h, unsigned seed,
                const std::function<int(int, int)>& alpha) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            row[x] = static_cast<Uint32>(alpha(x, y)) << 24 | (random() & 0xffffffu);
        }
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// The first pixel where two canvases differ, or an empty string.
std::string firstDifference(const SDL_Surface& a, const SDL_Surface& b) {
    for (int y = 0; y < a.h; ++y) {
        const auto* rowA = static_cast<const Uint8*>(a.pixels) + y * a.pitch;
        const auto* rowB = static_cast<const Uint8*>(b.pixels) + y * b.pitch;
        for (int x = 0; x < a.w; ++x)
            if (std::memcmp(rowA + 4 * x, rowB + 4 * x, 4) != 0)
                return std::to_string(x) + "," + std::to_string(y);
    }
    return {};
}

class PreparedCopiesTest : public ::testing::Test {
  protected:
    TempDir dir;
    Stage stage{dir.str()};
    std::shared_ptr<Group> world = stage.newGroup(stage.root());
    std::shared_ptr<Group> panel;

    void SetUp() override {
        writeNoise(dir.path() / "images/opaque.png", 50, 40, 1, [](int, int) { return 255; });
        // A soft disc with a wholly transparent border.
        writeNoise(dir.path() / "images/disc.png", 40, 40, 2, [](int x, int y) {
            const double d = std::hypot(x - 19.5, y - 19.5);
            return d > 15 ? 0 : d > 10 ? static_cast<int>(255 * (15 - d) / 5) : 255;
        });
        writeNoise(dir.path() / "images/sheet.png", 60, 20, 3,
                   [](int x, int) { return x % 20 < 3 ? 0 : 200; });
    }

    // The scene of a race frame in small: opaque tiles, soft sprites, turned and faded images,
    // sheet frames, a clipped group, all under a zooming group.
    void build() {
        world->x = 240;
        world->y = 160;
        auto tile = [&](double x, double y, double rotation) {
            auto image = stage.newImage(*world, "images/opaque.png", x, y, 100, 80);
            image->rotation = rotation;
            return image;
        };
        tile(-230, -150, 0);  // off the window's top left corner
        tile(-100, -130, 90);
        tile(20, -120, 180);
        tile(150, -110, 270);
        tile(200, 140, -90);  // off the bottom right corner
        auto tinted = tile(-150, 0, 0);
        tinted->tint = Color{1, 0.5, 0.25, 1};
        auto faded = tile(-40, 20, 90);
        faded->alpha = 0.6;
        auto flipped = tile(60, 30, 90);
        flipped->yScale = -1;

        for (double rotation : {0.0, 37.0, 90.0, 200.0}) {
            auto disc = stage.newImage(*world, "images/disc.png", 130 + rotation / 2, 40, 55, 55);
            disc->rotation = rotation;
            disc->alpha = 0.8;
        }
        auto unscaled = stage.newImage(stage.root(), "images/disc.png", 30, 290, 40, 40);
        unscaled->alpha = 0.5;

        for (int frame = 1; frame <= 3; ++frame) {
            auto sprite = stage.newSprite(*world, "images/sheet.png", SheetOptions{20, 20, 3},
                                          {{"all", 1, 3, 0, 0}}, -200 + 40 * frame, 110);
            sprite->setFrame(frame);
            sprite->xScale = sprite->yScale = 1.3;
            sprite->rotation = frame == 2 ? 90 : 15.0 * frame;
        }

        panel = stage.newGroup(stage.root());
        panel->clip = Bounds{300, 250, 380, 300};
        stage.newImage(*panel, "images/opaque.png", 340, 280, 50, 40);
        stage.newImage(*panel, "images/disc.png", 370, 260, 40, 40);
    }

    void expectSameFrames(int w, int h, SoftwareTarget& prepared) {
        SoftwareTarget direct(w, h, Copies::Direct);
        ASSERT_TRUE(direct.ok());
        prepared.render(stage);
        direct.render(stage);
        EXPECT_EQ(firstDifference(*prepared.surface(), *direct.surface()), "")
            << w << "x" << h << " at zoom " << world->xScale;
    }
};

TEST_F(PreparedCopiesTest, DrawTheFrameSdlDrawsAtEveryWindowSizeAndZoom) {
    build();
    struct Size {
        int w, h;
    };
    for (Size size : {Size{480, 320}, Size{960, 640}, Size{800, 600}, Size{333, 222}}) {
        SoftwareTarget prepared(size.w, size.h);
        ASSERT_TRUE(prepared.ok());
        // The camera zooms out, holds, and zooms back in: copies are made, kept and replaced.
        for (double zoom : {1.0, 0.93, 0.85, 0.85, 0.9, 1.0}) {
            world->xScale = world->yScale = zoom;
            expectSameFrames(size.w, size.h, prepared);
        }
        EXPECT_GT(prepared.renderer().preparedTextureCount(), 0u);
    }
}

TEST_F(PreparedCopiesTest, OneCopyPerImagePartAndUnusedOnesAreLetGo) {
    build();
    SoftwareTarget prepared(960, 640);
    ASSERT_TRUE(prepared.ok());
    prepared.render(stage);
    const std::size_t copies = prepared.renderer().preparedTextureCount();
    for (double zoom = 0.99; zoom > 0.8; zoom -= 0.01) {
        world->xScale = world->yScale = zoom;
        prepared.render(stage);
    }
    EXPECT_EQ(prepared.renderer().preparedTextureCount(), copies) << "a new size replaces the old";
    prepared.render(stage);
    EXPECT_GT(prepared.renderer().preparedTextureCount(), copies)
        << "turns held for two frames are taken";

    world->isVisible = panel->isVisible = false;
    for (std::uint64_t f = 0; f <= Renderer::kImageKeepFrames + 30; ++f) prepared.render(stage);
    EXPECT_EQ(prepared.renderer().preparedTextureCount(), 1u) << "the one image still shown";
    EXPECT_EQ(prepared.renderer().imageTextureCount(), 0u);

    // A GPU-style renderer (here: asked for direct copies) prepares nothing.
    world->isVisible = true;
    SoftwareTarget direct(960, 640, Copies::Direct);
    direct.render(stage);
    EXPECT_EQ(direct.renderer().preparedTextureCount(), 0u);
}

TEST_F(PreparedCopiesTest, ImagesOffTheStageLeaveTheCacheAndComeBackWhenDrawn) {
    auto shown = stage.newImage(stage.root(), "images/opaque.png", 100, 100, 50, 40);
    auto gone = stage.newImage(stage.root(), "images/disc.png", 300, 100, 40, 40);
    ASSERT_TRUE(stage.images().find("images/disc.png"));
    const std::string downloaded = (dir.path() / "house.png").string();
    std::filesystem::copy_file(dir.path() / "images/disc.png", downloaded);
    ASSERT_TRUE(stage.images().loadFile(downloaded));

    gone->removeSelf();
    stage.forgetUnshownImages();
    EXPECT_TRUE(stage.images().find("images/opaque.png"));
    EXPECT_FALSE(stage.images().find("images/disc.png"));
    EXPECT_TRUE(stage.images().find(downloaded)) << "a download cannot be decoded again by path";

    // Put back, it is decoded when drawn and drawn as before.
    SoftwareTarget target(480, 320);
    stage.root().insert(gone);
    target.render(stage);
    EXPECT_TRUE(stage.images().find("images/disc.png"));
    EXPECT_NE(target.pixel(300, 100), kBlack);
}

}  // namespace
}  // namespace engine::testing
