// The software renderer's own stretch and turn (and its unscaled blits: transparent borders
// skipped, opaque images copied) against every copy handed to SDL as asked: images drawn at their
// own size agree pixel for pixel, stretches agree wherever SDL leaves no gap between tiles and
// leave none themselves, turns stay within 2 levels per channel on average, through zooms and at
// several window sizes; copies go with their objects.
#include <gtest/gtest.h>

#include <cstdio>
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

    // The whole window, and SDL's frame of the stage drawn as asked.
    static SDL_Rect whole(int w, int h) { return SDL_Rect{0, 0, w, h}; }
};

// The pixels where `own` differs from SDL's frame `sdl` (drawn over magenta), leaving out those
// where SDL let the magenta through.
int differencesBesideSdlGaps(const SDL_Surface& own, const SDL_Surface& sdl) {
    int count = 0;
    for (int y = 0; y < own.h; ++y) {
        const auto* a =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(own.pixels) + y * own.pitch);
        const auto* b =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(sdl.pixels) + y * sdl.pitch);
        for (int x = 0; x < own.w; ++x) count += b[x] != kMagenta && a[x] != b[x];
    }
    return count;
}

TEST_F(PreparedCopiesTest, ImagesAtTheirOwnSizeAreSdlsToThePixel) {
    // At the content size each image drawn at its pixel size, unturned: at fractional positions,
    // off the window's edges, tinted, faded, sheet frames, in a clipped group.
    for (auto [x, y] : {std::pair{10.3, 15.7}, {-12.5, 100.2}, {470.6, 310.9}, {200.0, 150.0}}) {
        stage.newImage(stage.root(), "images/opaque.png", x, y, 50, 40);
        auto disc = stage.newImage(stage.root(), "images/disc.png", x + 30.4, y + 20.6, 40, 40);
        disc->alpha = 0.7;
    }
    auto tinted = stage.newImage(stage.root(), "images/opaque.png", 300.2, 60.8, 50, 40);
    tinted->tint = Color{1, 0.5, 0.25, 1};
    auto sprite = stage.newSprite(stage.root(), "images/sheet.png", SheetOptions{20, 20, 3},
                                  {{"all", 1, 3, 0, 0}}, 120.5, 260.25);
    panel = stage.newGroup(stage.root());
    panel->clip = Bounds{300, 250, 380, 300};
    stage.newImage(*panel, "images/opaque.png", 340, 280, 50, 40);
    stage.newImage(*panel, "images/disc.png", 370, 260, 40, 40);
    SoftwareTarget own(480, 320), sdl(480, 320, Copies::Direct);
    ASSERT_TRUE(own.ok() && sdl.ok());
    for (int frame = 1; frame <= 3; ++frame) {
        sprite->setFrame(frame);
        own.render(stage);
        sdl.render(stage);
        EXPECT_EQ(firstDifference(*own.surface(), *sdl.surface()), "") << "frame " << frame;
    }
}

TEST_F(PreparedCopiesTest, StretchesAreSdlsWithoutItsGaps) {
    // A row and a column of opaque tiles that meet, under a zooming group.
    world->x = 240;
    world->y = 160;
    for (int i = 0; i < 6; ++i) {
        stage.newImage(*world, "images/opaque.png", -250 + 100.0 * i, -40, 100, 80);
        stage.newImage(*world, "images/opaque.png", -40, -200 + 80.0 * i, 100, 80);
    }
    for (auto [w, h] : {std::pair{960, 640}, {800, 600}, {333, 222}, {1200, 700}}) {
        SoftwareTarget own(w, h);
        SoftwareCanvas sdl(w, h, kSystemFontDir, Copies::Direct);
        ASSERT_TRUE(own.ok() && sdl.ok());
        for (double zoom : {1.0, 0.93, 0.85, 0.85, 0.871, 0.9, 1.013}) {
            world->xScale = world->yScale = zoom;
            world->x = 240 + zoom * 3.3;  // the world slides as it zooms
            own.render(stage);
            SDL_FillRect(sdl.surface(), nullptr, kMagenta);
            sdl.renderer().draw(stage, sdl.renderer().outputLetterbox(stage));
            SDL_RenderPresent(sdl.sdl());
            EXPECT_EQ(differencesBesideSdlGaps(*own.surface(), *sdl.surface()), 0)
                << w << "x" << h << " at zoom " << zoom;
            // Where the tiles lie, nothing under them shows.
            const auto [x0, y0] = own.renderer().outputLetterbox(stage).contentToWindow(
                240 + zoom * (-300 + 3.3), 160 - zoom * 80);
            const auto [x1, y1] = own.renderer().outputLetterbox(stage).contentToWindow(
                240 + zoom * (300 + 3.3), 160);
            SoftwareCanvas again(w, h);
            const SDL_Rect row{
                static_cast<int>(std::ceil(std::max(0.0, x0))), static_cast<int>(std::ceil(y0)),
                static_cast<int>(std::min<double>(w, x1) - std::ceil(std::max(0.0, x0))),
                static_cast<int>(y1 - std::ceil(y0))};
            EXPECT_EQ(showThrough(again, stage, row), 0) << w << "x" << h << " at zoom " << zoom;
        }
    }
}

TEST_F(PreparedCopiesTest, TurnsStayWithinTwoLevelsOfSdls) {
    // Art rather than noise (in noise a tenth of a pixel changes every pixel): soft colours.
    auto soft = [this](const char* name, int w, int h, const std::function<int(int, int)>& alpha) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto wave = [](double t) {
                    return static_cast<Uint32>(127.5 + 127.5 * std::sin(t));
                };
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                    static_cast<Uint32>(alpha(x, y)) << 24 | wave(x * 0.4) << 16 |
                    wave(y * 0.3) << 8 | wave((x + y) * 0.2);
            }
        ASSERT_EQ(IMG_SavePNG(s, (dir.path() / name).string().c_str()), 0);
        SDL_FreeSurface(s);
    };
    soft("images/opaque.png", 50, 40, [](int, int) { return 255; });
    soft("images/disc.png", 40, 40, [](int x, int y) {
        const double d = std::hypot(x - 19.5, y - 19.5);
        return d > 15 ? 0 : d > 10 ? static_cast<int>(255 * (15 - d) / 5) : 255;
    });
    build();
    // (In a much smaller window these few small images are mostly edges, which follow where an
    // image truly lies rather than SDL's rounding of it.)
    for (auto [w, h] : {std::pair{480, 320}, {960, 640}, {800, 600}, {1200, 700}}) {
        SoftwareCanvas own(w, h), sdl(w, h, kSystemFontDir, Copies::Direct);
        ASSERT_TRUE(own.ok() && sdl.ok());
        for (double zoom : {1.0, 0.93, 0.85, 0.85, 0.9}) {
            world->xScale = world->yScale = zoom;
            world->rotation = zoom == 0.85 ? 1.7 : 0;  // a shake turns the whole world
            // SDL's turns leave out their last row and column: those gaps (found over magenta)
            // are SDL's own, not a difference of the turn.
            SDL_FillRect(sdl.surface(), nullptr, kMagenta);
            sdl.renderer().draw(stage, sdl.renderer().outputLetterbox(stage));
            SDL_RenderPresent(sdl.sdl());
            SDL_Surface* gaps = SDL_DuplicateSurface(sdl.surface());
            own.render(stage);
            sdl.render(stage);
            const FrameDifference d =
                frameDifference(*own.surface(), *sdl.surface(), whole(w, h), gaps);
            SDL_FreeSurface(gaps);
            std::printf(
                "%4dx%-4d zoom %.2f, world turned %.1f deg: mean difference %.3f levels "
                "per channel (largest %d)\n",
                w, h, zoom, world->rotation, d.mean, d.largest);
            EXPECT_LE(d.mean, 2.0) << w << "x" << h << " at zoom " << zoom;
        }
    }
}

TEST_F(PreparedCopiesTest, CopiesGoWithTheirObjects) {
    build();
    SoftwareTarget own(960, 640);
    ASSERT_TRUE(own.ok());
    for (double zoom = 0.99; zoom > 0.8; zoom -= 0.01) {
        world->xScale = world->yScale = zoom;
        own.render(stage);
    }
    EXPECT_GT(own.renderer().resampledTextureCount(), 0u);
    world->isVisible = panel->isVisible = false;
    own.render(stage);
    EXPECT_EQ(own.renderer().resampledTextureCount(), 1u) << "the one image still shown";
    for (std::uint64_t f = 0; f <= Renderer::kImageKeepFrames + 30; ++f) own.render(stage);
    EXPECT_EQ(own.renderer().imageTextureCount(), 0u) << "nothing is drawn at its own size";

    // A GPU-style renderer (here: asked for direct copies) samples nothing itself.
    world->isVisible = true;
    SoftwareTarget direct(960, 640, Copies::Direct);
    direct.render(stage);
    EXPECT_EQ(direct.renderer().resampledTextureCount(), 0u);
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
