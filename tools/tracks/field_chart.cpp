/*
 * Groups lap charts by track and renders each group as one PNG through cairo, two panels across.
 * drawLapCharts owns the surface and moves the origin to a panel's corner before it calls
 * drawPanel, which therefore works in coordinates that start at 0, 0. The charts are reached
 * through pointers into the caller's vector, so that vector must stay unchanged during the call. A
 * picture that can't be written lowers the returned count, and the remaining tracks still get
 * theirs.
 */
#include "tools/tracks/field_chart.h"

#include <cairo.h>

#include <map>
#include <string>
#include <system_error>

#include "screens/screen_kit.h"

namespace tracktools {

namespace {

constexpr double kPanelWidth = 420, kPanelHeight = 260;
// The right margin is the widest because the slot labels stand there, after the ends of the lines.
// What remains for the plot is 320 by 196 units.
constexpr double kLeft = 40, kTop = 34, kRight = 60, kBottom = 30;
constexpr int kPlaces = 7;

void drawPanel(cairo_t* cr, const LapChart& chart) {
    const double w = kPanelWidth - kLeft - kRight, h = kPanelHeight - kTop - kBottom;
    const int crossings = kLineCrossings;
    // Crossings count from 0 but places from 1: with 11 crossings, crossing 10 lands on x 360,
    // while place 1 is the top row at y 34 and place 7 the bottom one at y 230. The double comes
    // first in the product, so the division doesn't truncate.
    auto xAt = [&](int crossing) { return kLeft + w * crossing / (crossings - 1); };
    auto yAt = [&](int place) { return kTop + h * (place - 1) / (kPlaces - 1); };
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.92);
    cairo_rectangle(cr, 0, 0, kPanelWidth, kPanelHeight);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 8, 16);
    cairo_show_text(cr, ("track " + std::to_string(chart.track) + ", " +
                         conditionName(chart.condition) + ": " + chart.field)
                            .c_str());
    // Grid: a column a crossing (0 is off the grid), a row a place.
    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    for (int c = 0; c < crossings; ++c) {
        cairo_move_to(cr, xAt(c), kTop - 6);
        cairo_line_to(cr, xAt(c), kTop + h + 6);
    }
    for (int p = 1; p <= kPlaces; ++p) {
        cairo_move_to(cr, kLeft - 6, yAt(p));
        cairo_line_to(cr, kLeft + w + 6, yAt(p));
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    for (int p = 1; p <= kPlaces; ++p) {
        cairo_move_to(cr, 14, yAt(p) + 4);
        cairo_show_text(cr, std::to_string(p).c_str());
    }
    for (int c = 0; c < crossings; ++c) {
        cairo_move_to(cr, xAt(c) - 3, kTop + h + 20);
        cairo_show_text(cr, std::to_string(c).c_str());
    }
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const LapChartCar& car : chart.cars) {
        const screens::Rgb c = screens::TeamColours(car.team);
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        for (std::size_t i = 0; i < car.places.size(); ++i) {
            const double x = xAt(static_cast<int>(i)), y = yAt(car.places[i]);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        // Stroking clears the path, so it has to happen once per car; otherwise the next colour
        // would also paint the earlier lines.
        cairo_stroke(cr);
        if (!car.places.empty()) {
            cairo_move_to(cr, kLeft + w + 10, yAt(car.places.back()) + 4);
            cairo_show_text(cr, ("slot " + std::to_string(car.slot)).c_str());
        }
    }
}

}  // namespace

int drawLapCharts(const std::vector<LapChart>& charts, const std::filesystem::path& dir) {
    // A failure here isn't reported by itself; it shows as pictures missing from the count.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::map<int, std::vector<const LapChart*>> byTrack;
    for (const LapChart& chart : charts) byTrack[chart.track].push_back(&chart);
    int written = 0;
    for (const auto& [track, panels] : byTrack) {
        // Rounds up, so three panels still get two rows and leave the last cell unpainted.
        const int columns = 2, rows = (static_cast<int>(panels.size()) + 1) / 2;
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPanelWidth * columns),
                                       static_cast<int>(kPanelHeight * rows));
        cairo_t* cr = cairo_create(surface);
        for (std::size_t i = 0; i < panels.size(); ++i) {
            // The translations would add up from panel to panel without the save and restore.
            // Panel 3 starts at 420, 260.
            cairo_save(cr);
            cairo_translate(cr, kPanelWidth * static_cast<double>(i % columns),
                            kPanelHeight * static_cast<double>(i / columns));
            drawPanel(cr, *panels[i]);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        const std::filesystem::path file = dir / ("track" + std::to_string(track) + "-laps.png");
        if (cairo_surface_write_to_png(surface, file.string().c_str()) == CAIRO_STATUS_SUCCESS)
            ++written;
        cairo_surface_destroy(surface);
    }
    return written;
}

}  // namespace tracktools
