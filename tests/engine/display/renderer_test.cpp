// Pixels of the software renderer: where things land, blending, rotation, images and sheets,
// letterboxing, text, screenshots.
#include <gtest/gtest.h>

#include "display_support.h"
#include "engine/core/console.h"
#include "engine/display/image_cache.h"

namespace engine::testing {
namespace {

// Fills take channels from 0 to 1, while pixels are read back as Rgb with channels up to 255, so
// half-transparent red over black reads as 128.
constexpr Color kRedFill{1, 0, 0, 1};
constexpr Color kGreenFill{0, 1, 0, 1};
constexpr Color kBlueFill{0, 0, 1, 1};

// The target is 480x320, the same size as the content, so content coordinates in these tests are
// also pixel coordinates. Tests that need another scale build their own target.
class RenderTest : public ::testing::Test {
  protected:
    // Must stay above `stage`: members are built in declaration order, and the stage's initializer
    // reads the folder's path. They are destroyed in reverse, so the folder outlives the stage.
    TempDir dir;
    Stage stage{dir.str()};
    SoftwareTarget target{480, 320};

    // A fatal failure here makes gtest skip the test body, so no test renders into a target that
    // could not be created.
    void SetUp() override { ASSERT_TRUE(target.ok()) << SDL_GetError(); }

    // x and y name the rect's centre as long as the anchor is untouched: x 100 with width 40
    // covers 80..120.
    std::shared_ptr<Rect> rect(Group& parent, double x, double y, double w, double h, Color fill) {
        auto r = stage.newRect(parent, x, y, w, h);
        r->fill = fill;
        return r;
    }
    // Lit pixels (any channel above `level`) inside a window rectangle.
    static int countLit(const SoftwareTarget& t, int x0, int y0, int x1, int y1, int level = 60) {
        int n = 0;
        // Clamping to the surface lets callers pass text bounds that reach past an edge. The upper
        // limits are exclusive, so x1 = 241 counts columns up to 240.
        for (int y = std::max(0, y0); y < std::min(t.surface()->h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(t.surface()->w, x1); ++x) {
                Rgb p = t.pixel(x, y);
                if (std::max({p.r, p.g, p.b}) > level) ++n;
            }
        return n;
    }
};

TEST_F(RenderTest, ShapesLandWhereTheTreeSaysWithAlphaMultiplied) {
    rect(stage.root(), 100, 50, 40, 20, kRedFill);  // x 80..120, y 40..60

    // Half of 255 is 127.5, which is why the check below expects about 128 and goes through near()
    // instead of an exact comparison.
    auto half = rect(stage.root(), 300, 50, 40, 40, kRedFill);
    half->alpha = 0.5;
    auto dim = stage.newGroup(stage.root());
    dim->alpha = 0.5;
    // The group's alpha multiplies the child's: 0.5 * 0.5 * 255 = 63.75, so white ends up near 64.
    auto quarter = rect(*dim, 400, 50, 40, 40, Color{1, 1, 1, 1});
    quarter->alpha = 0.5;

    auto hidden = stage.newGroup(stage.root());
    hidden->isVisible = false;
    // The child keeps its own visible state, so the black pixel at its centre can come from the
    // group's flag alone.
    rect(*hidden, 240, 280, 40, 40, kRedFill);

    // Covers x 80..120 and y 130..170. With the 4 wide stroke inside the edge, the left band is x
    // 80..84, which the sample at 82 hits.
    auto frame = rect(stage.root(), 100, 150, 40, 40, Color{0, 0, 0, 0});
    frame->stroke = kGreenFill;
    frame->strokeWidth = 4;  // inside the edge: y 130..134 at the top

    // The box is 180..220 by 130..170. The sample (216, 166) lies 16 right and 16 down of the
    // centre, about 22.6 away, so it is in the box but beyond the radius of 20.
    auto dot = stage.newCircle(stage.root(), 200, 150, 20);
    dot->fill = kBlueFill;
    // No colour is set, so the white sample also checks the default stroke. Width 4 spreads around
    // y 150 to 148..152, leaving y 156 black.
    auto line = stage.newLine(stage.root(), {{300, 150}, {400, 150}});
    line->strokeWidth = 4;

    auto view = stage.newGroup(stage.root());
    view->x = 200;
    view->y = 250;
    // The clip is in the group's own coordinates: 0..50 becomes window x 200..250 and y 250..300.
    // The sample at x 260 is inside the red rect but past the clip.
    view->clip = Bounds{0, 0, 50, 50};
    rect(*view, 50, 25, 100, 10, kRedFill);  // x 0..100 in the view, clipped at 50

    target.render(stage);
    EXPECT_EQ(target.pixel(81, 41), kRed);
    EXPECT_EQ(target.pixel(118, 58), kRed);
    EXPECT_EQ(target.pixel(78, 50), kBlack);
    EXPECT_EQ(target.pixel(100, 62), kBlack);

    EXPECT_TRUE(near(target.pixel(300, 50), {128, 0, 0})) << target.pixel(300, 50);
    EXPECT_TRUE(near(target.pixel(400, 50), {64, 64, 64})) << target.pixel(400, 50);
    EXPECT_EQ(target.pixel(240, 280), kBlack) << "an invisible group hides its children";

    EXPECT_EQ(target.pixel(100, 131), kGreen);
    EXPECT_EQ(target.pixel(82, 150), kGreen);
    EXPECT_EQ(target.pixel(100, 150), kBlack) << "a transparent fill leaves the middle alone";

    EXPECT_EQ(target.pixel(200, 150), kBlue);
    EXPECT_EQ(target.pixel(213, 150), kBlue);
    EXPECT_EQ(target.pixel(216, 166), kBlack) << "inside the circle's box, outside the circle";

    EXPECT_EQ(target.pixel(350, 150), kWhite);
    EXPECT_EQ(target.pixel(350, 156), kBlack);

    EXPECT_EQ(target.pixel(220, 275), kRed);
    EXPECT_EQ(target.pixel(260, 275), kBlack) << "clipped by the group";
}

TEST_F(RenderTest, RotationIsClockwiseAroundTheAnchor) {
    // Half the diagonal is 20 * 1.414 = 28.3, so the top corner reaches y 71.7 and the sample at y
    // 74 is red. The sample 18 left and 18 up was inside the unturned square but is outside the
    // diamond.
    auto diamond = rect(stage.root(), 100, 100, 40, 40, kRedFill);
    diamond->rotation = 45;
    auto bar = rect(stage.root(), 240, 160, 100, 20, kGreenFill);
    bar->rotation = 90;  // now x 230..250, y 110..210

    // Image rotated a quarter turn clockwise: its left half (blue) ends up on top.
    writePng(dir.path() / "images/halves.png", 20, 10,
             [](int x, int) { return x < 10 ? kBlue : kGreen; });
    // After the turn it covers x 370..390 and y 180..220, with blue in y 180..200. The sample at x
    // 395 would be lit if the image had not turned.
    auto turned = stage.newImage(stage.root(), "images/halves.png", 380, 200, 40, 20);
    turned->rotation = 90;
    // Anchored at its left edge: it turns around that point.
    auto pivoted = stage.newImage(stage.root(), "images/halves.png", 420, 60, 40, 20);
    // The pivot is now (420, 60). The blue half is next to it and fills y 60..80, green follows in
    // 80..100, and (440, 60), covered before the turn, becomes empty.
    pivoted->anchorX = 0;
    pivoted->rotation = 90;  // now x 410..430, y 60..100
    // A negative scale mirrors; a turn inside an unevenly scaled group skews, and still draws.
    auto mirrored = stage.newImage(stage.root(), "images/halves.png", 100, 250, 40, 20);
    // Mirrored around its centre at x 100, the green half moves to x 80..100 and the blue half to
    // 100..120.
    mirrored->xScale = -1;
    auto squashed = stage.newGroup(stage.root());
    squashed->yScale = 0.5;
    // The group halves y, so 2 * 280 lands on window y 280. The turned square's half diagonal of
    // 28.3 shrinks to 14.1 vertically, so its top is near y 266 and the sample at y 260 stays
    // black.
    auto skewed = stage.newImage(*squashed, "images/halves.png", 300, 2 * 280, 40, 40);
    skewed->rotation = 45;

    target.render(stage);
    EXPECT_EQ(target.pixel(100, 100 - 26), kRed) << "a diamond reaches up along its diagonal";
    EXPECT_EQ(target.pixel(100 - 18, 100 - 18), kBlack) << "the unturned corner is empty";
    EXPECT_EQ(target.pixel(245, 200), kGreen);
    EXPECT_EQ(target.pixel(280, 165), kBlack);

    EXPECT_EQ(target.pixel(380, 188), kBlue);
    EXPECT_EQ(target.pixel(380, 212), kGreen);
    EXPECT_EQ(target.pixel(395, 200), kBlack);
    EXPECT_EQ(target.pixel(420, 70), kBlue);
    EXPECT_EQ(target.pixel(420, 90), kGreen);
    EXPECT_EQ(target.pixel(440, 60), kBlack);

    EXPECT_EQ(target.pixel(90, 250), kGreen);
    EXPECT_EQ(target.pixel(110, 250), kBlue);
    EXPECT_EQ(target.pixel(292, 280), kBlue);
    EXPECT_EQ(target.pixel(308, 280), kGreen);
    EXPECT_EQ(target.pixel(300, 260), kBlack) << "squashed to half height";
}

TEST_F(RenderTest, ImagesAtTheirDrawnSizeAndSheetFrames) {
    writePng(dir.path() / "images/small.png", 4, 2,
             [](int x, int) { return x < 2 ? kBlue : kGreen; });
    stage.newImage(stage.root(), "images/small.png", 100, 200, 80, 40);  // x 60..140, y 180..220

    writePng(dir.path() / "images/sheet.png", 30, 10, [](int x, int) {
        return x < 10 ? kRed : x < 20 ? kGreen : kBlue;
    });
    // Frames count from 1 and are 10x10 cells, so frame 2 is cut from sheet columns 10..19, the
    // green ones.
    auto sprite = stage.newSprite(stage.root(), "images/sheet.png", SheetOptions{10, 10, 3},
                                  {{"all", 1, 3, 0, 0}}, 300, 200);
    // The size is set before the frame changes, and the sample at (282, 182) near the corner shows
    // that setFrame keeps it.
    sprite->width = sprite->height = 40;  // x 280..320
    sprite->setFrame(2);

    // A 2x sheet: the same frames cut from twice the pixels.
    writePng(dir.path() / "images/sheet@2x.png", 60, 20, [](int x, int) {
        return x < 20 ? kRed : x < 40 ? kGreen : kBlue;
    });
    SheetOptions hd{10, 10, 3};
    // These give the sheet's size in 1x units. The file is 60 pixels wide for 30 units, so two
    // pixels make one unit, and frame 3 (units 20..30) comes from pixels 40..60.
    hd.sheetWidth = 30;
    hd.sheetHeight = 10;
    auto sharp =
        stage.newSprite(stage.root(), "images/sheet@2x.png", hd, {{"all", 1, 3, 0, 0}}, 400, 200);
    sharp->setFrame(3);

    // The whole sheet is stretched over x 380..420, about 13.3 per colour, so 385 falls in red and
    // 415 in blue.
    auto filled = stage.newRect(stage.root(), 400, 60, 40, 40);
    filled->fillImage = "images/sheet.png";  // set after the rect was made

    // Capturing begins before the image is made, so the message is caught whether creation or
    // rendering reports it.
    ConsoleCapture console;
    stage.newImage(stage.root(), "images/nowhere.png", 240, 100, 50, 50);

    target.render(stage);
    EXPECT_EQ(target.pixel(70, 200), kBlue);
    EXPECT_EQ(target.pixel(130, 200), kGreen);
    EXPECT_EQ(target.pixel(55, 200), kBlack);
    EXPECT_EQ(target.pixel(100, 224), kBlack);

    EXPECT_EQ(target.pixel(300, 200), kGreen) << "frame 2 of the sheet";
    EXPECT_EQ(target.pixel(282, 182), kGreen);
    EXPECT_EQ(target.pixel(277, 200), kBlack);
    EXPECT_EQ(target.pixel(400, 200), kBlue) << "frame 3 of the 2x sheet";
    EXPECT_EQ(target.pixel(407, 200), kBlack) << "drawn at the 1x frame size, 10x10";

    EXPECT_EQ(target.pixel(385, 60), kRed);
    EXPECT_EQ(target.pixel(415, 60), kBlue);

    EXPECT_EQ(target.pixel(240, 100), kBlack) << "a missing image draws nothing";
    EXPECT_TRUE(console.contains("nowhere.png"));
}

TEST_F(RenderTest, LetterboxedWindowsDrawAtWindowResolution) {
    // Art made at 2x: 8 pixel columns drawn at 4 content points in a 2x window come out 1:1.
    writePng(dir.path() / "images/stripes.png", 8, 4,
             [](int x, int) { return x % 2 ? kWhite : kRed; });
    auto stripes = stage.newImage(stage.root(), "images/stripes.png", 10, 10, 4, 2);
    // Anchored at its corner, the art starts at content (10, 10), which is window pixel (20, 20).
    // Drawing at 480x320 and enlarging would squeeze 8 columns into 4 and lose the alternation.
    stripes->anchorX = stripes->anchorY = 0;
    SoftwareTarget doubled(960, 640);
    ASSERT_TRUE(doubled.ok());
    doubled.render(stage);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(doubled.pixel(20 + i, 21), i % 2 ? kWhite : kRed) << "column " << i;
    // The stage is reused for the next window, so the stripes have to go first.
    stripes->removeSelf();

    // 800x600: content 800x533 from y 33; what lies above the content shows in the bar.
    rect(stage.root(), 240, 160, 480, 320, kRedFill);
    // The scale is 800 / 480 = 1.667, so content y -15..-5 becomes window y 8.3..25, inside the
    // 33.3 high top bar.
    rect(stage.root(), 240, -10, 20, 10, kGreenFill);
    SoftwareTarget tall(800, 600);
    ASSERT_TRUE(tall.ok());
    tall.render(stage);
    EXPECT_EQ(tall.pixel(100, 10), kBlack);
    EXPECT_EQ(tall.pixel(100, 40), kRed);
    EXPECT_EQ(tall.pixel(100, 560), kRed);
    EXPECT_EQ(tall.pixel(100, 590), kBlack);
    EXPECT_EQ(tall.pixel(400, 20), kGreen) << "content y -10 is window y 16.7";
}

TEST_F(RenderTest, ACanvasDrawsIntoAWindowFramebufferItDoesNotOwn) {
    // A window system's framebuffer: no alpha channel, another size than the content.
    SDL_Surface* framebuffer =
        SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(framebuffer, nullptr);
    writePng(dir.path() / "images/stripes.png", 8, 4,
             [](int x, int) { return x % 2 ? kWhite : kRed; });
    rect(stage.root(), 100, 50, 40, 20, kGreenFill);  // window x 160..240, y 80..120
    auto turned = stage.newImage(stage.root(), "images/stripes.png", 300, 200, 40, 20);
    turned->rotation = 30;
    {
        // The canvas has a scope of its own, so that the framebuffer can be read again after the
        // canvas is destroyed. Content is doubled here: the image centre (300, 200) is read at
        // (600, 400).
        SoftwareCanvas canvas(framebuffer);
        ASSERT_TRUE(canvas.ok());
        canvas.render(stage);
        EXPECT_EQ(pixelAt(framebuffer, 200, 100), kGreen);
        EXPECT_EQ(pixelAt(framebuffer, 10, 10), kBlack);
        const Rgb centre = pixelAt(framebuffer, 600, 400);
        // The centre lies on the border of a white and a red column, so filtering may give either
        // colour or their mix. Red is high in all three, which rules out the black background and
        // the green rect.
        EXPECT_TRUE(near(centre, kRed, 60) || near(centre, kWhite, 60) ||
                    near(centre, Rgb{255, 128, 128}, 60))
            << "the turned image lies at its place: " << centre;
    }
    // The framebuffer outlives the canvas.
    EXPECT_EQ(pixelAt(framebuffer, 200, 100), kGreen);
    SDL_FreeSurface(framebuffer);
}

TEST_F(RenderTest, TextsAreDrawnInTheirBoundsAndTheirTexturesRecycled) {
    // Made before the text so that it lies behind it. It is hidden at first because its grey,
    // about 128, would count as lit at the default level of 60.
    auto backdrop = rect(stage.root(), 240, 160, 480, 320, Color{0.5, 0.5, 0.5, 1});
    TextOptions o;
    o.text = "Time: 0m 0.0s";
    o.x = 240;
    o.y = 100;
    o.fontSize = 18;
    o.color = Color{1, 1, 1, 1};
    auto clock = stage.newText(stage.root(), o);
    backdrop->isVisible = false;
    target.render(stage);

    // Within the measured bounds, give or take the hinting of a small size.
    Bounds b = contentBounds(*clock);
    int inside =
        countLit(target, int(b.xMin) - 2, int(b.yMin) - 2, int(b.xMax) + 3, int(b.yMax) + 3);
    int all = countLit(target, 0, 0, 480, 320);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(all, inside) << "no glyph outside the measured bounds";

    // Right-anchored text ends on its x.
    clock->anchorX = 1;
    target.render(stage);
    EXPECT_GT(countLit(target, 200, 80, 241, 120), 50);
    EXPECT_EQ(countLit(target, 242, 0, 480, 320), 0);

    // Embossed: a light copy below shows on grey; plain text has nothing lighter than grey.
    backdrop->isVisible = true;
    clock->color = Color{0, 0, 0, 1};
    target.render(stage);
    // Level 140 is just above the backdrop's grey, so black text adds nothing to the count and the
    // embossed copy alone can raise it.
    EXPECT_EQ(countLit(target, 0, 0, 480, 320, 140), 0);
    clock->embossed = true;
    target.render(stage);
    EXPECT_GT(countLit(target, 0, 0, 480, 320, 140), 10);

    // A clock text changes every frame; textures of old texts do not pile up.
    for (int frame = 0; frame < 300; ++frame) {
        // Each pass draws a string not drawn before, so without recycling about 300 textures would
        // be held at the end.
        clock->text = "Time: " + std::to_string(frame);
        target.render(stage);
    }
    EXPECT_LE(target.renderer().textTextureCount(), Renderer::kTextKeepFrames + 31);
}

TEST_F(RenderTest, ScreenshotIsTheContentAreaAlone) {
    auto corner = rect(stage.root(), 0, 0, 10, 10, kRedFill);
    corner->anchorX = corner->anchorY = 0;
    // The sample at x 2 shows that the overhang neither widens the picture nor shifts its origin.
    rect(stage.root(), -5, 100, 30, 30, kGreenFill);  // x -20..10: partly left of the content
    const std::string path = (dir.path() / "shot.png").string();
    ASSERT_TRUE(saveContentPng(stage, path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    // Converted to a fixed 32-bit format, because the layout IMG_Load returns depends on the file.
    // The conversion makes a new surface, so both have to be freed.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 480);
    EXPECT_EQ(shot->h, 320);
    EXPECT_EQ(pixelAt(shot, 5, 5), kRed);
    EXPECT_EQ(pixelAt(shot, 2, 100), kGreen) << "the part inside the content area";
    EXPECT_EQ(pixelAt(shot, 12, 100), kBlack);
    SDL_FreeSurface(shot);

    ConsoleCapture console;
    // A folder that does not exist makes the save return false and name the file on the console.
    EXPECT_FALSE(saveContentPng(stage, (dir.path() / "no/such/dir/shot.png").string()));
    EXPECT_TRUE(console.contains("shot.png"));
}

}  // namespace
}  // namespace engine::testing
