// The content pipeline's output, checked as the game will use it: every asset name the game's
// code can load exists in the resource directory, decodes (pictures through SDL_image, sounds
// through the engine's own decoder) and has the size its screen draws it at, times two.
#include "startup/assets.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/decode.h"

namespace {

namespace fs = std::filesystem;

const fs::path kResources = DROVIK_RESOURCES_DIR;
constexpr int kDensity = 2;  // pictures are made at twice their drawn size

// The track backgrounds (tiles and grass border) are drawn at the content resolution, a pixel
// a point, like the race lays them out.
bool atContentResolution(const std::string& name) {
    return name.starts_with("images/tracks/") || name.ends_with("/images/grass.jpg") ||
           name.ends_with("/images/grass2.jpg");
}

bool isPicture(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    return ext == ".png" || ext == ".jpg";
}

struct Size {
    int width, height;  // content points
};

// Drawn sizes as the screens give them. Where two screens draw a picture at different sizes,
// the file is made for the larger (the coin: 30x30 on the menu and the final, 15x15 in the
// frame; the tyre: 30x30 on the loading screen, 17x17 on the names screen).
std::map<std::string, Size> drawnSizes() {
    std::map<std::string, Size> s;
    auto put = [&](const std::string& name, int w, int h) { s[name] = {w, h}; };
    for (int k = 1; k <= assets::kTeams; ++k) {
        put(assets::kartSheet(k), 150, 100);
        put(assets::carPicture(k), 150, 75);
    }
    for (int n = 1; n <= assets::kCarVariants; ++n) put(assets::carSheet(n), 128, 240);
    for (const char* p : {"dirt", "dirt2", "smoke", "skidmark", "spray"})
        put("images/" + std::string(p) + ".png", 32, 40);
    put("images/startfinish.png", 30, 160);
    put("images/start.png", 28, 8);
    put("images/target.png", 70, 70);
    put("images/pause.png", 30, 30);
    put("images/leftbut.png", 250, 250);
    put("images/rightbut.png", 250, 250);
    put("images/carmap.png", 10, 10);
    put("images/carmap2.png", 10, 10);
    put("images/lightsbg2.png", 60, 130);
    put("images/lightred.png", 15, 15);
    put("images/lightgrey.png", 15, 15);
    put("images/pitstop.png", 200, 25);
    // The pause menu's nine buttons and the menu panels' buttons are all 200x40.
    for (const char* b :
         {"butcontinue", "butcam1",    "butcam2",    "butcam3", "butsoundon",  "butsoundoff",
          "butvibeon",   "butvibeoff", "butendq",    "butendp", "butmenu",     "butsingle",
          "butmulti",    "butshop",    "butchamp",   "butrace", "butpractice", "butback",
          "butnames",    "butstart",   "butnextrace"})
        put("images/" + std::string(b) + ".png", 200, 40);
    for (const char* b :
         {"butsettings", "butinfo", "butmore", "butrateit", "butbacksmall", "butfacebook"})
        put("images/" + std::string(b) + ".png", 40, 40);
    for (const char* b : {"butprev", "butnext", "butsolid", "butghost", "butlaps3", "butlaps5",
                          "butlaps7", "butback2"})
        put("images/" + std::string(b) + ".png", 90, 40);
    put("images/butupdatesmall.png", 80, 40);
    put("images/menubg.jpg", 480, 320);
    put("images/tyrebg.png", 32, 32);
    put("images/tyre.png", 30, 30);
    put("images/loading.png", 200, 50);
    for (int n = 1; n <= assets::kTips; ++n) put(assets::tip(n), 400, 150);
    put("images/load.png", 150, 50);
    put("images/zunbg.jpg", 100, 100);
    put("images/zunder.png", 250, 70);
    put("images/uploading.png", 200, 60);
    put("images/coin.png", 30, 30);
    put("images/stromel.png", 250, 225);
    put("images/racing.png", 250, 225);
    // Title images of the screen frame: 240 wide, 40 or 45 high.
    put("images/titlenames.png", 240, 40);
    put("images/titlebut.png", 240, 40);
    put("images/info.png", 240, 45);
    put("images/titlechamp.png", 240, 45);
    put("images/result.png", 240, 40);
    put("images/champresult.png", 240, 40);
    for (int t = 1; t <= assets::kTracks; ++t) put(assets::trackFlag(t), 50, 40);
    for (int p = 1; p <= assets::kPlaces; ++p) {
        put(assets::cup(p), 50, 50);
        put(assets::championPicture(p), 130, 160);
    }
    put("images/champion.png", 130, 160);
    put("images/champ.png", 140, 140);
    put("images/infotext.png", 300, 190);
    put("privacy.png", 50, 50);
    put("more.png", 250, 50);
    put("moreclose.png", 50, 50);
    put("moreload.png", 50, 20);
    for (int n = 1; n <= assets::kLayouts; ++n) put(assets::configPreview(n), 200, 140);
    put("images/karts.png", 800, 600);
    put("images/final.png", 200, 25);
    put("images/prize.png", 90, 25);
    for (int p = 1; p <= assets::kOldChampPlaces; ++p) put(assets::placePicture(p), 25, 25);
    put(assets::onlinePlacePicture(1), 120, 140);
    put(assets::onlinePlacePicture(2), 120, 140);
    put("images/rule.png", 400, 150);
    // Track art, checked once the track renderer makes it.
    for (int t = 1; t <= assets::kTracks; ++t) {
        for (int piece = 1; piece <= assets::kTrackPieces; ++piece)
            put(assets::trackTile(t, piece), 500, 500);
        put(assets::grassStrip(t), 500, 300);
        put(assets::grassCorner(t), 300, 300);
        put(assets::minimap(t), 50, 50);
    }
    put("images/bridge.png", 140, 300);
    put("images/bridge2.png", 140, 300);
    return s;
}

// The track renderer's part is required once it has started writing track art.
std::vector<std::string> requiredNames() {
    std::vector<std::string> names = assets::allAssetNames();
    if (fs::exists(kResources / "images/tracks")) return names;
    const std::vector<std::string> track = assets::trackArtNames();
    std::erase_if(names, [&](const std::string& n) {
        return std::binary_search(track.begin(), track.end(), n);
    });
    return names;
}

class Assets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

TEST_F(Assets, EveryNameTheGameLoadsExistsDecodesAndHasItsDrawnSizeTwice) {
    const std::map<std::string, Size> sizes = drawnSizes();
    const std::vector<std::string> names = requiredNames();
    ASSERT_GT(names.size(), 200u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path path = kResources / name;
        ASSERT_TRUE(fs::is_regular_file(path)) << "missing";
        if (isPicture(name)) {
            SDL_Surface* picture = IMG_Load(path.c_str());
            ASSERT_NE(picture, nullptr) << IMG_GetError();
            const auto known = sizes.find(name);
            if (known != sizes.end()) {
                const int density = atContentResolution(name) ? 1 : kDensity;
                EXPECT_EQ(picture->w, density * known->second.width);
                EXPECT_EQ(picture->h, density * known->second.height);
            } else {
                // Sizes the screens leave open are ours, but still drawn at double resolution.
                EXPECT_EQ(picture->w % kDensity, 0);
                EXPECT_EQ(picture->h % kDensity, 0);
            }
            SDL_FreeSurface(picture);
        } else {
            std::string error;
            const auto pcm = engine::decodeFile(path, &error);
            ASSERT_TRUE(pcm.has_value()) << error;
            EXPECT_GT(pcm->frames, pcm->sampleRate / 20) << "shorter than 50 ms";
        }
    }
}

// Where a picture is not transparent, in its drawn points (alpha above 1/8 counts).
struct Opaque {
    double xMin = 1e9, yMin = 1e9, xMax = -1, yMax = -1;
};
Opaque opaqueBox(const std::string& name) {
    Opaque box;
    SDL_Surface* loaded = IMG_Load((kResources / name).c_str());
    EXPECT_NE(loaded, nullptr) << name << ": " << IMG_GetError();
    if (!loaded) return box;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto* pixels = static_cast<const Uint8*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (pixels[y * rgba->pitch + 4 * x + 3] > 32) {
                box.xMin = std::min(box.xMin, double(x) / kDensity);
                box.yMin = std::min(box.yMin, double(y) / kDensity);
                box.xMax = std::max(box.xMax, double(x + 1) / kDensity);
                box.yMax = std::max(box.yMax, double(y + 1) / kDensity);
            }
    SDL_FreeSurface(rgba);
    return box;
}

// The pictures whose words the screens lay other things over.
TEST_F(Assets, TitleWordsLieWhereTheirScreensLeaveThemRoom) {
    // The menu draws the two title halves (250x225) centred at y 70: picture y 92.5 lies under
    // the advert strip's lower edge (content y 50), y 182.5 at the first button's top (y 140).
    for (const char* half : {"images/stromel.png", "images/racing.png"}) {
        SCOPED_TRACE(half);
        const Opaque box = opaqueBox(half);
        EXPECT_GE(box.yMin, 92.5);
        EXPECT_LE(box.yMax, 182.5);
    }
    // The result banner (240 wide) between the track's flag and the place's cup, 50 wide each,
    // 90 either side of its centre: its picture x 55..185 is left uncovered.
    const Opaque banner = opaqueBox("images/result.png");
    EXPECT_GE(banner.xMin, 55);
    EXPECT_LE(banner.xMax, 185);
}

TEST_F(Assets, ResourceDirectoryHoldsNothingButAssetNamesAndTheContactSheet) {
    const std::vector<std::string> all = assets::allAssetNames();
    const std::set<std::string> known(all.begin(), all.end());
    int files = 0, racingLines = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kResources)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        const std::string name = fs::relative(entry.path(), kResources).generic_string();
        // hd/ holds the HD pack's tiles for the game server, not pictures the game loads.
        if (name == "contact-sheet.png" || name.starts_with("hd/")) continue;
        // tracks/ holds the twenty racing-line modules the race-day loaders read.
        if (name.starts_with("tracks/")) {
            static const std::regex module("tracks/track([1-9]|10)pathsx?\\.txt");
            EXPECT_TRUE(std::regex_match(name, module)) << name << " is no racing-line module";
            ++racingLines;
            continue;
        }
        ++files;
        EXPECT_TRUE(known.count(name)) << name << " is made but no scene loads it";
    }
    EXPECT_GT(files, 0);
    EXPECT_EQ(racingLines, 20);
    SDL_Surface* sheet = IMG_Load((kResources / "contact-sheet.png").c_str());
    ASSERT_NE(sheet, nullptr) << "no contact sheet: " << IMG_GetError();
    SDL_FreeSurface(sheet);
}

// A loop clicks when its last sample does not lead into its first the way neighbouring samples
// lead into each other: the step across the seam must be no larger than the steps inside.
TEST_F(Assets, LoopsJoinWithoutAClick) {
    for (std::string_view loop : {assets::audio::kEngine, assets::audio::kCarEngines,
                                  assets::audio::kRain, assets::audio::kMusic}) {
        SCOPED_TRACE(std::string(loop));
        std::string error;
        const auto pcm = engine::decodeFile(kResources / loop, &error);
        ASSERT_TRUE(pcm.has_value()) << error;
        ASSERT_EQ(pcm->channels, 1);
        const std::vector<std::int16_t>& s = pcm->samples;
        std::vector<int> steps;
        steps.reserve(s.size());
        for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        const int typical = steps[steps.size() * 99 / 100];
        const int seam = std::abs(s.front() - s.back());
        EXPECT_LE(seam, typical) << "seam step " << seam << ", 99th percentile inside " << typical;
    }
}

// The engine loop is resampled by the race to follow the revs, so it must be a steady tone:
// no second of it may be much louder than another.
TEST_F(Assets, EngineLoopIsASteadyTone) {
    std::string error;
    const auto pcm = engine::decodeFile(kResources / assets::audio::kEngine, &error);
    ASSERT_TRUE(pcm.has_value()) << error;
    const std::vector<std::int16_t>& s = pcm->samples;
    const std::size_t part = s.size() / 8;
    double lowest = 1e18, highest = 0;
    for (int p = 0; p < 8; ++p) {
        double energy = 0;
        for (std::size_t i = p * part; i < (p + 1) * part; ++i) energy += double(s[i]) * s[i];
        lowest = std::min(lowest, energy);
        highest = std::max(highest, energy);
    }
    EXPECT_LT(highest / lowest, 1.3);
    EXPECT_GT(highest / part, 1e6) << "too quiet to hear";
}

}  // namespace
