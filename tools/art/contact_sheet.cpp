// drovik_contact_sheet: one PNG that shows every picture of the resource directory with its
// name and pixel size, on a checkerboard so transparency shows, for review at a glance.
//
//   drovik_contact_sheet --resources DIR --out FILE
//
// Pictures are found by walking DIR (hidden files and FILE itself left out) and shown in name
// order. A picture that does not decode is shown as a red cell, and the exit status is 1.
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/art/artlib.h"

namespace {

// The grid is 12 x 170 = 2040 points wide. A 156x112 thumbnail leaves 7 points free on each side
// of its cell and, with the 6 points above it, 32 below for the two lines of text.
constexpr int kColumns = 12;
constexpr double kCellWidth = 170, kCellHeight = 150;
constexpr double kThumbWidth = 156, kThumbHeight = 112;

// The name is the path relative to the resource directory, used both as the label and to load the
// file. The image pointer is valid only within one pass of the drawing loop in main, which
// destroys the surface without clearing the pointer.
struct Entry {
    std::string name;
    cairo_surface_t* image = nullptr;  // null when it did not decode
};

// Returns a surface that the caller must destroy, or null on failure. The extension test is case
// sensitive, and whatever is not .png goes through SDL_image and is copied into a cairo surface.
cairo_surface_t* load(const std::filesystem::path& path) {
    if (path.extension() == ".png") {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        // Cairo hands back an error surface rather than null, so the status has to be asked, and
        // the failed surface still has to be destroyed.
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
        cairo_surface_destroy(s);
        return nullptr;
    }
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) return nullptr;
    // JPEG pixels are opaque, so ARGB8888 is already what cairo calls ARGB32.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
    // Cairo needs a flush before its pixels are written directly and a mark_dirty afterwards, or
    // it may work from stale data.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dstStride = cairo_image_surface_get_stride(s);
    // Rows are copied one at a time because the SDL pitch and the cairo stride may differ; each
    // pixel takes 4 bytes.
    for (int y = 0; y < argb->h; ++y)
        std::copy_n(static_cast<unsigned char*>(argb->pixels) + y * argb->pitch, argb->w * 4,
                    dst + y * dstStride);
    cairo_surface_mark_dirty(s);
    SDL_FreeSurface(argb);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path resources, out;
    // Arguments are read in pairs. An unknown name is skipped together with its value, and a last
    // name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--resources")
            resources = argv[i + 1];
        else if (arg == "--out")
            out = argv[i + 1];
    }
    if (resources.empty() || out.empty()) {
        std::fprintf(stderr, "usage: drovik_contact_sheet --resources DIR --out FILE\n");
        return 2;
    }

    std::vector<Entry> entries;
    std::error_code ec;
    // With an error code the iterator does not throw here: a directory that cannot be opened gives
    // the end iterator, so the loop body never runs.
    for (auto it = std::filesystem::recursive_directory_iterator(resources, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& p = it->path();
        if (!it->is_regular_file() || p.filename().string().front() == '.') continue;
        // This compares the files themselves, not the spelling of their paths, so a sheet from an
        // earlier run is left out however FILE was written.
        if (std::filesystem::equivalent(p, out, ec)) continue;
        const std::string ext = p.extension().string();
        if (ext != ".png" && ext != ".jpg") continue;
        entries.push_back({std::filesystem::relative(p, resources).generic_string(), nullptr});
    }
    // Directory walks have no fixed order, so sorting keeps the sheet the same from run to run.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });

    // Rounds up: 25 pictures give (25 + 11) / 12 = 3 rows. No pictures still give one empty row.
    const int rows = std::max(1, static_cast<int>((entries.size() + kColumns - 1) / kColumns));
    art::Canvas sheet(kColumns * kCellWidth, rows * kCellHeight + 40, 1.0);
    cairo_t* cr = sheet.cr();
    art::setColour(cr, art::Rgb::hex(0x2b2d38));
    cairo_paint(cr);
    art::TextStyle heading;
    heading.size = 20;
    heading.align = art::TextStyle::Align::Left;
    art::drawText(cr, "Drovik Racing: " + std::to_string(entries.size()) + " pictures", 12, 20,
                  heading);

    int broken = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // Picture 13 is in column 1 and row 1, so its box starts at x = 170 + 7 = 177 and y = 40 +
        // 150 + 6 = 196.
        const double x = (i % kColumns) * kCellWidth + (kCellWidth - kThumbWidth) / 2;
        const double y = 40 + (i / kColumns) * kCellHeight + 6;
        art::chequer(cr, x, y, kThumbWidth, kThumbHeight, 8, art::Rgb::hex(0x9a9caa),
                     art::Rgb::hex(0xc8cad4));
        e.image = load(resources / e.name);
        std::string size = "does not decode";
        if (e.image) {
            const int w = cairo_image_surface_get_width(e.image);
            const int h = cairo_image_surface_get_height(e.image);
            // Our pictures are made at twice their drawn size; say both.
            size = std::to_string(w) + "x" + std::to_string(h) + " px, drawn " +
                   std::to_string(w / 2) + "x" + std::to_string(h / 2);
            // The smaller ratio makes the whole picture fit, and 3 stops tiny ones from being
            // blown up. A 480x320 picture gets min(0.325, 0.35, 3) = 0.325; a 20x20 one gets 3.
            const double scale = std::min({kThumbWidth / w, kThumbHeight / h, 3.0});
            cairo_save(cr);
            cairo_translate(cr, x + (kThumbWidth - w * scale) / 2,
                            y + (kThumbHeight - h * scale) / 2);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, e.image, 0, 0);
            // The filter belongs to the source pattern, so it must be set after the source is
            // chosen.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
            // Cairo held its own reference while the picture was the source. Dropping ours here
            // keeps one decoded picture in memory at a time.
            cairo_surface_destroy(e.image);
        } else {
            ++broken;
            cairo_rectangle(cr, x, y, kThumbWidth, kThumbHeight);
            art::setColour(cr, art::palette::kRed);
            cairo_fill(cr);
        }
        art::TextStyle label;
        label.size = 10.5;
        label.outlineWidth = 0;
        label.shadow = false;
        art::drawText(cr, e.name, x + kThumbWidth / 2, y + kThumbHeight + 10, label,
                      kCellWidth - 4);
        label.size = 9;
        label.fill = art::Rgb::hex(0xaab0c8);
        art::drawText(cr, size, x + kThumbWidth / 2, y + kThumbHeight + 23, label, kCellWidth - 4);
    }

    std::string error;
    // The sheet is written even when some pictures are broken. Exit status 2 means wrong usage,
    // and 1 means a failed save or a broken picture.
    if (!sheet.savePng(out, &error)) {
        std::fprintf(stderr, "drovik_contact_sheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("drovik_contact_sheet: %zu pictures%s\n", entries.size(),
                broken ? ", some do not decode" : "");
    return broken == 0 ? 0 : 1;
}
