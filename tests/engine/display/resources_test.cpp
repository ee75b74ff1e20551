// Images through the stage's cache and text measured with the system font.
#include <gtest/gtest.h>

#include <fstream>

#include "display_support.h"
#include "engine/core/console.h"
#include "engine/display/fonts.h"
#include "engine/display/image_cache.h"

namespace engine::testing {
namespace {

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int linesContaining(const ConsoleCapture& console, const std::string& fragment) {
    int n = 0;
    for (const auto& line : console.lines())
        if (line.find(fragment) != std::string::npos) ++n;
    return n;
}

TEST(ImageCacheTest, DecodesOncePerPathAndReportsEachBadPathOnce) {
    TempDir dir;
    writePng(dir.path() / "images/kart1.png", 150, 100, [](int, int) { return kRed; });
    {
        // The inner scope closes the stream, so the text is on disk before the cache tries to
        // decode it.
        std::ofstream bad(dir.path() / "images/bad.png");
        bad << "not a picture";
    }
    Stage stage(dir.str());
    ConsoleCapture console;

    auto a = stage.newImage(stage.root(), "images/kart1.png", 0, 0, 25, 50);
    auto b = stage.newImage(stage.root(), "images/kart1.png", 0, 0, 25, 50);
    EXPECT_TRUE(a->loaded);
    EXPECT_TRUE(b->loaded);
    // Two images share one path, hence one entry. Their drawn size plays no part: `pixelSize`
    // gives the 150x100 of the file, not the 25x50 asked for.
    EXPECT_EQ(stage.images().size(), 1u);
    EXPECT_EQ(stage.images().surface("images/kart1.png"),
              stage.images().surface("images/kart1.png"));
    EXPECT_EQ(stage.images().pixelSize("images/kart1.png"), (std::array<int, 2>{150, 100}));
    EXPECT_TRUE(console.lines().empty());

    // Missing, undecodable and unsafe names: an object that draws nothing, one line per path.
    for (const char* path : {"images/missing.png", "images/bad.png", "/etc/hostname",
                             "images/../../etc/hostname", ".."}) {
        SCOPED_TRACE(path);
        // A failed path must be remembered as well; otherwise the second object would try it again
        // and report it a second time.
        auto first = stage.newImage(stage.root(), path, 0, 0, 10, 10);
        auto again = stage.newImage(stage.root(), path, 0, 0, 10, 10);
        EXPECT_FALSE(first->loaded);
        EXPECT_FALSE(again->loaded);
        // The quotes are part of the search. A bare `..` would also match the line about
        // `images/../../etc/hostname` and spoil the count for the last path.
        EXPECT_EQ(linesContaining(console, std::string("\"") + path + "\""), 1);
        EXPECT_FALSE(stage.images().pixelSize(path));
    }
    EXPECT_TRUE(console.contains("refused"));
    // Names that merely contain dots are fine.
    EXPECT_TRUE(ImageCache::isSafeRelativePath("images/..hidden/a..b.png"));
    // Only a path part that is exactly `..` is turned down, which is why `..hidden` and `a..b.png`
    // pass above.
    EXPECT_FALSE(ImageCache::isSafeRelativePath("images/../a.png"));
}

TEST(ImageCacheTest, DownloadedFilesComeInOnlyThroughTheExplicitCall) {
    // Two separate directories, so the advert cannot be found under the resource root by accident.
    TempDir resources, downloads;
    const std::string advert = (downloads.path() / "localad.png").string();
    writePng(advert, 20, 10, [](int, int) { return kBlue; });
    Stage stage(resources.str());
    ConsoleCapture console;

    EXPECT_FALSE(stage.newImage(stage.root(), advert, 0, 0, 20, 10)->loaded)
        << "an absolute path is not a resource";
    // This call is what admits the absolute path. After it the same path, which failed two lines
    // above, is found by the ordinary `newImage`.
    auto image = stage.newImageFromFile(stage.root(), advert, 240, 300, 320, 50);
    EXPECT_TRUE(image->loaded);
    EXPECT_EQ(stage.images().pixelSize(advert), (std::array<int, 2>{20, 10}));
    EXPECT_TRUE(stage.newImage(stage.root(), advert, 0, 0, 20, 10)->loaded)
        << "once loaded, the path works like any other key";

    // A fresh download of the same name replaces the old picture.
    writePng(advert, 40, 10, [](int, int) { return kGreen; });
    // An explicit load reads the file again even though the path is already cached: the width goes
    // from 20 to 40. Serving the cached picture would leave it at 20.
    EXPECT_TRUE(stage.images().loadFile(advert));
    EXPECT_EQ(stage.images().pixelSize(advert), (std::array<int, 2>{40, 10}));

    // The refusal of the advert at the start may have left a line, so the console is emptied
    // before refusals are counted.
    console.clear();
    EXPECT_FALSE(stage.images().loadFile("localad.png"));
    // Being absolute is not enough: a `..` part is refused too. The missing file after it has an
    // acceptable path and fails later, so it is reported by name and does not count as refused.
    EXPECT_FALSE(stage.images().loadFile(downloads.str() + "/../x.png"));
    EXPECT_EQ(linesContaining(console, "refused"), 2);
    EXPECT_FALSE(stage.images().loadFile(downloads.str() + "/gone.png"));
    EXPECT_TRUE(console.contains("gone.png"));
}

TEST(TextMeasureTest, SystemFontSizesGrowWithTheFontAndWrap) {
    Stage stage("");
    auto text = [&](const std::string& s, double size, double wrap = 0, std::string font = "") {
        TextOptions o;
        o.text = s;
        o.fontSize = size;
        o.wrapWidth = wrap;
        o.font = std::move(font);
        return stage.newText(stage.root(), o);
    };

    auto small = text("Lap: 1/5", 9);
    auto big = text("Lap: 1/5", 18);
    EXPECT_GT(small->width(), 10);
    EXPECT_GT(small->height(), 5);
    // Doubling the font size should double the box, but glyph sizes are fitted to whole pixels, so
    // the ratio may be off by 0.2.
    EXPECT_NEAR(big->width() / small->width(), 2, 0.2);
    EXPECT_NEAR(big->height() / small->height(), 2, 0.2);
    EXPECT_GT(text("Lap: 1/5 and more", 9)->width(), small->width());
    EXPECT_GT(text("WWWW", 14, 0, "bold")->width(), text("WWWW", 14)->width());

    // Changes are measured again.
    small->text = "Lap: 10/10";
    const double longer = small->width();
    // Half the width at size 18 stands for the old text at size 9. The new text has ten characters
    // against eight, so a stale measurement would fail here.
    EXPECT_GT(longer, big->width() / 2);

    // Wrapped: the box is the wrap width, several lines high.
    auto line = text("one two three four five six seven eight nine ten", 14);
    auto wrapped = text("one two three four five six seven eight nine ten", 14, 100);
    // The width is exactly the wrap width, even where the broken lines are shorter; only the
    // height depends on the text.
    EXPECT_DOUBLE_EQ(wrapped->width(), 100);
    EXPECT_GT(wrapped->height(), 2.5 * line->height());

    EXPECT_DOUBLE_EQ(text("", 14)->width(), 0);

    ConsoleCapture console;
    auto odd = text("x", 14, 0, "Comic");
    EXPECT_GT(odd->width(), 0) << "an unknown font falls back to the system font";
    EXPECT_TRUE(console.contains("Comic"));
}

TEST(TextMeasureTest, MissingFontFilesFallBackToAnEstimate) {
    TempDir empty;
    // The directory holds no fonts, so the measurer has to estimate. It must still return a
    // positive size, so that text keeps a box, and must name the font file it lacked.
    SystemTextMeasurer measurer(empty.str());
    Text t;
    t.text = "Practice";
    t.fontSize = 10;
    ConsoleCapture console;
    auto [w, h] = measurer.measure(t);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(console.contains("DejaVuSans.ttf"));
}

}  // namespace
}  // namespace engine::testing
