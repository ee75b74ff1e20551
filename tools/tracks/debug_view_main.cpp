// drovik_track_view: a picture of a track's outlines over its road, for the designer.
//
//   drovik_track_view --designs DIR --track N --out FILE.png [--fresh] [--area X0 Y0 X1 Y1]
//                     [--scale PIXELS_PER_POINT]
//
// Draws the road and corridor from the design and, over them, the outline pieces (from the
// stored data, or as the designs make them now with --fresh): surface in green outlines, walls
// in red, pit lane in blue, checkpoints in yellow, the start line and pit-stop trigger in white.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/art/artlib.h"
#include "tools/tracks/checker.h"
#include "tracks/track_facts.h"

namespace {

using namespace tracktools;

// Adds one closed outline to cairo's current path without starting a new path or painting, so
// rings added in a row are filled or stroked together. An empty ring is skipped because r[0] would
// not exist.
void ringPath(cairo_t* cr, const Ring& r) {
    if (r.empty()) return;
    cairo_move_to(cr, r[0].x, r[0].y);
    for (std::size_t i = 1; i < r.size(); ++i) cairo_line_to(cr, r[i].x, r[i].y);
    cairo_close_path(cr);
}

// All rings go into one path, so that under the even-odd rule main sets, a ring inside another
// cuts a hole whichever way round it runs. Filling ring by ring would paint the holes over.
void regionPath(cairo_t* cr, const Region& region) {
    for (const Ring& r : region.rings()) ringPath(cr, r);
}

}  // namespace

// Painting goes from the ground up: corridor, road, then the outlines and markers, each over what
// is already there. Bad arguments return 2, and designs that cannot be used or a picture that
// cannot be saved return 1. Leaks are only printed and circled, and do not change the result.
int main(int argc, char** argv) {
    std::string designs, out;
    int track = 1;
    bool fresh = false;
    double x0 = -50, y0 = 0, x1 = 1950, y1 = 2000, scale = 0.5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option tests that its values are there, so a cut-off one falls through to the usage
        // text. With --area last and only three numbers after it, i + 4 equals argc and the test
        // fails.
        if (arg == "--designs" && i + 1 < argc)
            designs = argv[++i];
        else if (arg == "--track" && i + 1 < argc)
            track = std::atoi(argv[++i]);
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--fresh")
            fresh = true;
        else if (arg == "--scale" && i + 1 < argc)
            scale = std::atof(argv[++i]);
        else if (arg == "--area" && i + 4 < argc) {
            x0 = std::atof(argv[++i]);
            y0 = std::atof(argv[++i]);
            x1 = std::atof(argv[++i]);
            y1 = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: drovik_track_view --designs DIR --track N --out FILE [--fresh] "
                         "[--area X0 Y0 X1 Y1] [--scale S]\n");
            return 2;
        }
    }
    std::vector<TrackDesign> set;
    std::vector<std::string> errors;
    std::vector<TrackLayout> layouts;
    std::vector<TrackOutlines> outlines;
    std::map<std::string, std::string> modules;
    // The requested track goes first, because index 0 of layouts and outlines is read as that
    // track below. Track 1 joins second when the track uses the track1pit module.
    std::vector<int> wanted{track};
    if (track != 1 && tracks::pitModuleName(track) == "track1pit") wanted.push_back(1);
    if (!loadDesigns(designs, set, errors, wanted) ||
        !generateAll(set, layouts, outlines, modules, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    const TrackLayout& lay = layouts[0];
    // The road and corridor come from the design in both cases. Without --fresh the outlines come
    // from the stored data, so a design changed since then shows as outlines that do not follow
    // the road.
    const TrackData data = fresh ? dataFromOutlines(lay, outlines[0]) : dataFromLibrary(track);

    // The default area is 2000 by 2000 points, which at scale 0.5 gives a canvas of 1000 by 1000.
    art::Canvas canvas((x1 - x0) * scale, (y1 - y0) * scale, 1.0);
    cairo_t* cr = canvas.cr();
    cairo_set_source_rgb(cr, 0.16, 0.35, 0.16);
    cairo_paint(cr);
    // Scaling comes before the shift, so the shift is in world points and (x0, y0) lands in the
    // canvas corner. Everything after this is drawn in world coordinates.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -x0, -y0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    regionPath(cr, lay.corridor);
    cairo_set_source_rgb(cr, 0.3, 0.5, 0.3);
    cairo_fill(cr);
    regionPath(cr, lay.road);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.38);
    cairo_fill(cr);
    // Line widths are scaled too, so 1 / scale gives one canvas unit: at 0.5 the width is 2
    // points.
    const double lw = 1.0 / scale;
    cairo_set_line_width(cr, lw);
    for (const Ring& w : data.walls) {
        ringPath(cr, w);
        cairo_set_source_rgba(cr, 0.9, 0.2, 0.2, 0.55);
        // The path is kept for the stroke that follows; a plain fill would clear it and leave no
        // border.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 0.4, 0.4, 0.9);
        cairo_stroke(cr);
    }
    for (const Ring& p : data.pit) {
        ringPath(cr, p);
        cairo_set_source_rgba(cr, 0.2, 0.4, 1, 0.35);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.4, 0.6, 1);
        cairo_stroke(cr);
    }
    for (const Ring& p : data.surface) {
        ringPath(cr, p);
        cairo_set_source_rgba(cr, 0.3, 1, 0.3, 0.9);
        cairo_stroke(cr);
    }
    for (const auto& cp : data.checkpoints)
        for (const Ring& p : cp) {
            ringPath(cr, p);
            cairo_set_source_rgba(cr, 1, 0.9, 0.1, 0.5);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
        }
    for (const auto& b : tracks::bridges(track)) {
        for (const Ring& piece : data.bridge) {
            // The bridge pieces are in the image's own frame, so each point is turned first and
            // then moved to the bridge's centre. This repeats for every bridge on the track.
            Ring r;
            for (const Vec2& p : piece)
                r.push_back(Vec2{b.centre.x, b.centre.y} + rotated(p, b.rotationDeg));
            ringPath(cr, r);
            cairo_set_source_rgba(cr, 1, 0.5, 0, 0.8);
            cairo_fill(cr);
        }
        Ring deck;
        for (const Vec2& p : box(-70, -150, 70, 150))
            deck.push_back(Vec2{b.centre.x, b.centre.y} + rotated(p, b.rotationDeg));
        ringPath(cr, deck);
        cairo_set_source_rgba(cr, 1, 0.5, 0, 0.8);
        cairo_stroke(cr);
    }
    const double h = tracks::startFinishHeight(track);
    cairo_rectangle(cr, 1310, 1435 - h / 2, 20, h);
    const tracks::Point ps = tracks::pitSensorCentre(track);
    cairo_rectangle(cr, ps.x - 5, ps.y - 60, 10, 120);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_fill(cr);
    for (int p = 1; p <= 8; ++p) {
        const tracks::Point g = tracks::gridSlot(p);
        cairo_rectangle(cr, g.x - 18, g.y - 9, 36, 18);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
        cairo_fill(cr);
    }
    // The open space the grid is in, outlined in magenta: where a car can go.
    {
        const Region walls = Region::unionOf(data.walls);
        // The box is fixed and does not follow --area, so the search for leaks gives the same
        // answer whatever part is drawn.
        const Region free = Region::of(box(-50, 0, 1950, 2000)) - walls;
        for (const Region& c : free.components()) {
            if (!c.contains({1390, 1395})) continue;
            regionPath(cr, c);
            cairo_set_source_rgba(cr, 1, 0, 1, 0.9);
            cairo_set_line_width(cr, 2 * lw);
            cairo_stroke(cr);
            // Open space inside the wall band: a leak through the walls.
            const Region band = lay.corridor.offset(26) - lay.corridor.offset(1.5);
            // The band runs from 1.5 to 26 points outside the corridor, so open space that passes
            // the corridor edge by less than 1.5 points is not reported.
            const Region leaks = c & band;
            for (const Region& l : leaks.components()) {
                double bx0, by0, bx1, by1;
                l.bounds(bx0, by0, bx1, by1);
                std::printf("leak near (%.1f, %.1f) .. (%.1f, %.1f), area %.2f\n", bx0, by0, bx1,
                            by1, l.area());
                // The radius is divided by the scale so that even a tiny leak gets a ring of 12
                // canvas units, 24 points at scale 0.5.
                cairo_arc(cr, (bx0 + bx1) / 2, (by0 + by1) / 2, 12 / scale, 0, 2 * M_PI);
                cairo_set_source_rgba(cr, 0, 1, 1, 1);
                cairo_stroke(cr);
            }
        }
    }
    std::string error;
    if (!canvas.savePng(out, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
