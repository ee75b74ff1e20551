// drovik_track_art: draws the track art from the designs.
//
//   drovik_track_art --designs DIR --out RESOURCES [--hd DIR] [--sheet FILE] [--overview DIR]
//                    [--track N ...]
//
// Into RESOURCES, under the names the race and the menus load: the 16 background tiles of every
// track, its grass border pictures, minimap, icon and title, and the two bridge images. With
// --hd the same tiles at a higher JPEG quality go flat into DIR for the HD pack of the game
// server; --sheet writes one contact sheet of every track (whole background, minimap, icon,
// title); --overview writes each whole background at a quarter size. Tracks are drawn in
// parallel. Exit status 0 only when every picture was written.
#include <SDL2/SDL_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "startup/assets.h"
#include "tools/tracks/render.h"

namespace {

using namespace tracktools;
namespace fs = std::filesystem;

constexpr double kTile = 500;

std::mutex saveMutex;  // the image writers are kept to one thread at a time
int failures = 0;

void report(const std::string& what, const std::string& error) {
    std::fprintf(stderr, "drovik_track_art: %s: %s\n", what.c_str(), error.c_str());
    ++failures;
}

void savePng(const art::Canvas& c, const fs::path& path) {
    std::lock_guard lock(saveMutex);
    std::string error;
    if (!c.savePng(path, &error)) report(path.string(), error);
}

void saveJpeg(const art::Canvas& c, const fs::path& path, int quality) {
    std::lock_guard lock(saveMutex);
    std::string error;
    if (!c.saveJpeg(path, quality, &error)) report(path.string(), error);
}

// The part of the whole background that tile n (1..16) shows: four rows of four.
void cutTile(const art::Canvas& whole, int piece, art::Canvas& tile) {
    const int col = (piece - 1) % 4, row = (piece - 1) / 4;
    cairo_t* cr = tile.cr();
    cairo_set_source_surface(cr, whole.surface(), -kTile * col, -kTile * row);
    cairo_paint(cr);
}

struct Options {
    fs::path out, hd, sheet, overview;
};

void renderTrack(const TrackLayout& layout, const TrackOutlines& outlines, const Options& o,
                 art::Canvas& overview) {
    const int t = layout.design.track;
    art::Canvas whole(2000, 2000, 1.0);
    paintBackground(whole, layout, outlines);
    for (int piece = 1; piece <= assets::kTrackPieces; ++piece) {
        art::Canvas tile(kTile, kTile, 1.0);
        cutTile(whole, piece, tile);
        saveJpeg(tile, o.out / assets::trackTile(t, piece), kTileQuality);
        if (!o.hd.empty())
            saveJpeg(tile, o.hd / fs::path(assets::trackTile(t, piece)).filename(), kHdTileQuality);
    }
    art::Canvas strip(500, 300, 1.0), corner(300, 300, 1.0);
    paintGrassStrip(strip, layout);
    paintGrassCorner(corner, layout);
    saveJpeg(strip, o.out / assets::grassStrip(t), kTileQuality);
    saveJpeg(corner, o.out / assets::grassCorner(t), kTileQuality);
    art::Canvas minimap(50, 50);
    paintMinimap(minimap, layout);
    savePng(minimap, o.out / assets::minimap(t));

    cairo_t* cr = overview.cr();
    cairo_scale(cr, overview.width() / 2000, overview.height() / 2000);
    cairo_set_source_surface(cr, whole.surface(), 0, 0);
    cairo_paint(cr);
}

int usage() {
    std::fprintf(stderr,
                 "usage: drovik_track_art --designs DIR --out RESOURCES [--hd DIR] [--sheet FILE] "
                 "[--overview DIR] [--track N ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string designs;
    Options o;
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--designs")
            designs = argv[++i];
        else if (arg == "--out")
            o.out = argv[++i];
        else if (arg == "--hd")
            o.hd = argv[++i];
        else if (arg == "--sheet")
            o.sheet = argv[++i];
        else if (arg == "--overview")
            o.overview = argv[++i];
        else if (arg == "--track")
            only.push_back(std::atoi(argv[++i]));
        else
            return usage();
    }
    if (designs.empty() || o.out.empty()) return usage();
    const auto started = std::chrono::steady_clock::now();

    std::vector<TrackDesign> set;
    std::vector<std::string> errors;
    std::vector<TrackLayout> layouts;
    std::vector<TrackOutlines> outlines;
    std::map<std::string, std::string> modules;
    // A track that borrows track 1's pit lane needs track 1's design to be built.
    if (!only.empty() && std::find(only.begin(), only.end(), 1) == only.end()) only.push_back(1);
    if (!loadDesigns(designs, set, errors, only) ||
        !generateAll(set, layouts, outlines, modules, errors)) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "drovik_track_art: %s\n", e.c_str());
        return 1;
    }
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    std::error_code ec;
    fs::create_directories(o.out / "images/tracks", ec);
    if (!o.hd.empty()) fs::create_directories(o.hd, ec);

    std::vector<std::unique_ptr<art::Canvas>> overviews;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        overviews.push_back(std::make_unique<art::Canvas>(500, 500, 1.0));
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        workers.emplace_back([&, i] { renderTrack(layouts[i], outlines[i], o, *overviews[i]); });
    for (std::thread& w : workers) w.join();

    // Lettering uses Pango, kept on this thread.
    std::vector<std::unique_ptr<art::Canvas>> icons, titles, maps;
    for (const TrackLayout& lay : layouts) {
        auto icon = std::make_unique<art::Canvas>(70, 50);
        auto title = std::make_unique<art::Canvas>(90, 25);
        auto map = std::make_unique<art::Canvas>(50, 50);
        paintIcon(*icon, lay);
        paintTitle(*title, lay);
        paintMinimap(*map, lay);
        savePng(*icon, o.out / assets::trackIcon(lay.design.track));
        savePng(*title, o.out / assets::trackTitle(lay.design.track));
        icons.push_back(std::move(icon));
        titles.push_back(std::move(title));
        maps.push_back(std::move(map));
    }
    for (int style : {1, 2}) {
        art::Canvas bridge(kBridgeWidth, kBridgeLength);
        paintBridge(bridge, style);
        savePng(bridge, o.out / (style == 1 ? assets::track::kBridge : assets::track::kBridge2));
    }

    if (!o.overview.empty()) {
        fs::create_directories(o.overview, ec);
        for (std::size_t i = 0; i < layouts.size(); ++i)
            savePng(*overviews[i],
                    o.overview / ("track" + std::to_string(layouts[i].design.track) + ".png"));
    }
    if (!o.sheet.empty()) {
        // Five tracks a row: the whole background, and under it the minimap, icon and title.
        const double cellW = 520, cellH = 660;
        const int columns = 5;
        const int rows = static_cast<int>((layouts.size() + columns - 1) / columns);
        art::Canvas sheet(cellW * columns, cellH * rows, 1.0);
        cairo_t* cr = sheet.cr();
        art::setColour(cr, art::palette::kNight);
        cairo_paint(cr);
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const double x = cellW * (i % columns) + 10, y = cellH * (i / columns) + 10;
            cairo_set_source_surface(cr, overviews[i]->surface(), x, y);
            cairo_paint(cr);
            cairo_set_source_surface(cr, maps[i]->surface(), x, y + 515);
            cairo_paint(cr);
            cairo_set_source_surface(cr, icons[i]->surface(), x + 115, y + 515);
            cairo_paint(cr);
            cairo_set_source_surface(cr, titles[i]->surface(), x + 270, y + 515);
            cairo_paint(cr);
            art::TextStyle label;
            label.size = 18;
            label.align = art::TextStyle::Align::Left;
            art::drawText(cr, "Track " + std::to_string(layouts[i].design.track), x + 360, y + 600,
                          label);
        }
        savePng(sheet, o.sheet);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    std::printf("drovik_track_art: %zu tracks in %lld ms\n", layouts.size(),
                static_cast<long long>(ms));
    return failures == 0 ? 0 : 1;
}
