// The painters behind the kinds of the art table. Each draws in the picture's own points, with
// (0, 0) at the top left and the drawn size as the canvas size.
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/art/art_table.h"

namespace art {

namespace {

using namespace palette;
// Cairo takes angles in radians, measured from the positive x axis, and turns clockwise as they
// grow because y points down. So -kPi / 2 is straight up and kPi to 2 * kPi is the upper half of a
// circle.
constexpr double kPi = 3.14159265358979323846;

// --- Vehicles ---

// A tyre seen from above: dark rubber with a lighter tread edge.
void tyreTop(cairo_t* cr, double cx, double cy, double w, double h, double angleDeg) {
    // The saved state confines the move and the turn to this tyre.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Turning after the translation spins the tyre about its own centre. A positive angle swings
    // the front end to the right, which is what kartTop needs for steer +1.
    cairo_rotate(cr, angleDeg * kPi / 180);
    roundedRect(cr, -w / 2, -h / 2, w, h, w * 0.3);
    // The last argument keeps the path, so the outline below runs along the same shape; without it
    // there would be nothing left to stroke.
    fillVertical(cr, -h / 2, h / 2, kTyre.lighter(0.25), kTyre, true);
    // The outline follows the tyre's width but never drops under half a point: 0.84 for the kart's
    // 7-point front tyres, 1.92 for the car's 16-point ones.
    inkStroke(cr, std::max(0.5, w * 0.12));
    // Three grooves at a quarter, half and three quarters of the length; on a 14-point tyre they
    // lie at -3.5, 0 and 3.5. They gather in one path and are stroked together below.
    for (int i = 1; i < 4; ++i) {
        cairo_move_to(cr, -w * 0.3, -h / 2 + h * i / 4);
        cairo_line_to(cr, w * 0.3, -h / 2 + h * i / 4);
    }
    setColour(cr, Rgb{1, 1, 1, 0.18});
    cairo_set_line_width(cr, std::max(0.3, h * 0.05));
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A formula kart from above, nose up, centred on (cx, cy); at scale 1 it is 44 wide and 88 long.
// `steer` -1 turns the front wheels left, +1 right.
void kartTop(cairo_t* cr, double cx, double cy, double scale, const TeamLook& look, int steer) {
    // Parts are laid down from the ground up: shadow, arms, tyres, wings, body, stripe, driver.
    // Moving a block changes what covers what.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The scale applies to line widths as well as shapes, so a small kart keeps the proportions of
    // the big one. Callers that want another heading rotate the context before calling.
    cairo_scale(cr, scale, scale);
    const double line = 1.4;
    const Rgb body = look.body, accent = look.accent;
    // Shadow on the ground.
    cairo_save(cr);
    // The shadow reaches 24.5 to the right of the centre and 47.5 below it, which just fits the 50
    // by 100 frame of the kart sheet at scale 1.
    cairo_translate(cr, 2.5, 3.5);
    cairo_scale(cr, 22, 44);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // Cairo fixes path points in place as they are added, so undoing the stretch here keeps the
    // ellipse while later drawing returns to normal units. The same trick shapes the other
    // ellipses in these painters.
    cairo_restore(cr);
    setColour(cr, Rgb{0, 0, 0, 0.28});
    cairo_fill(cr);
    // Wheels and their arms.
    cairo_set_line_width(cr, 2.2);
    setColour(cr, kInk);
    // One line across the front axle and one across the rear; the tyres, drawn next, hide the
    // ends.
    cairo_move_to(cr, -16, -24);
    cairo_line_to(cr, 16, -24);
    cairo_move_to(cr, -18, 28);
    cairo_line_to(cr, 18, 28);
    cairo_stroke(cr);
    // Only the front pair turns, by 24 degrees for a steer of -1 or +1. The rear pair below keeps
    // angle 0.
    tyreTop(cr, -16.5, -24, 7, 14, steer * 24);
    tyreTop(cr, 16.5, -24, 7, 14, steer * 24);
    tyreTop(cr, -18.5, 28, 9, 17, 0);
    tyreTop(cr, 18.5, 28, 9, 17, 0);
    // Front wing with end plates.
    roundedRect(cr, -21, -43, 42, 6, 2);
    fillVertical(cr, -43, -37, accent.lighter(0.2), accent.darker(0.25), true);
    inkStroke(cr, line);
    // Nose cone.
    cairo_new_path(cr);
    cairo_move_to(cr, -3.5, -41);
    cairo_curve_to(cr, -3.5, -44, 3.5, -44, 3.5, -41);
    cairo_line_to(cr, 8, -10);
    cairo_line_to(cr, -8, -10);
    cairo_close_path(cr);
    // The gradient starts at the tip, lighter, and reaches the plain body colour at y -10, where
    // the engine cover takes over.
    fillVertical(cr, -44, -10, body.lighter(0.3), body, true);
    inkStroke(cr, line);
    // Sidepods and engine cover in one rounded body.
    cairo_new_path(cr);
    // The outline mirrors itself about x = 0, so a point moved on one side needs its twin moved on
    // the other.
    cairo_move_to(cr, -8, -14);
    cairo_curve_to(cr, -14, -10, -15, 0, -14, 8);
    cairo_line_to(cr, -12, 26);
    cairo_curve_to(cr, -10, 34, 10, 34, 12, 26);
    cairo_line_to(cr, 14, 8);
    cairo_curve_to(cr, 15, 0, 14, -10, 8, -14);
    cairo_close_path(cr);
    // A gradient across the body instead of down it: dark at both flanks, brightest at 0.4 of the
    // way, x = -3, which makes the body look round.
    cairo_pattern_t* p = cairo_pattern_create_linear(-15, 0, 15, 0);
    const Rgb lo = body.darker(0.3), hi = body.lighter(0.35);
    cairo_pattern_add_color_stop_rgb(p, 0, lo.r, lo.g, lo.b);
    cairo_pattern_add_color_stop_rgb(p, 0.4, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so ours is released here; leaving this
    // out would leak one pattern for each kart.
    cairo_pattern_destroy(p);
    inkStroke(cr, line);
    // Racing stripe down the middle.
    roundedRect(cr, -2.2, -40, 4.4, 70, 2);
    // The stripe is painted after the nose and the cover so that it runs over both, and before the
    // cockpit so that the driver's opening interrupts it.
    setColour(cr, accent);
    cairo_fill(cr);
    // Cockpit and helmet.
    cairo_save(cr);
    cairo_translate(cr, 0, 0);
    cairo_scale(cr, 6.5, 9);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setColour(cr, kInk);
    cairo_fill(cr);
    cairo_arc(cr, 0, 1.5, 4.8, 0, 2 * kPi);
    // The highlight sits up and left of the helmet's middle, giving the small circle a lit side.
    fillRadial(cr, -1.5, 0, 6, accent.lighter(0.5), accent.darker(0.2), true);
    inkStroke(cr, 1);
    // The visor is the part of a circle from 1.15 to 1.85 pi, the side facing the nose, drawn as a
    // thick line.
    cairo_arc(cr, 0, -1.2, 3.4, kPi * 1.15, kPi * 1.85);
    setColour(cr, Rgb::hex(0x2a7fd4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Rear wing.
    roundedRect(cr, -19, 35, 38, 7, 2);
    fillVertical(cr, 35, 42, body.darker(0.1), body.darker(0.45), true);
    inkStroke(cr, line);
    // A thin accent line across the wing ties it to the stripe; the wing itself is in body colour,
    // unlike the front one.
    cairo_rectangle(cr, -19, 37.5, 38, 2);
    setColour(cr, accent);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Side view of the team's car, nose to the right, on a 150x75 frame; the wheels stand where the
// shop and the names screen lay their spinning tyres: 37.5 and 118.75 across, 50 down.
void carSide(cairo_t* cr, const TeamLook& look) {
    // All coordinates below are fixed points of the 150 by 75 frame, so another size needs a
    // scaled context. As with the kart, later parts cover earlier ones, with the wheels last.
    const Rgb body = look.body, accent = look.accent;
    const double line = 1.6;
    cairo_save(cr);
    // Ground shadow.
    cairo_save(cr);
    // The ellipse spans 8 to 148 across, almost the full frame, and lies centred just below the
    // foot of the wheels.
    cairo_translate(cr, 78, 62);
    cairo_scale(cr, 70, 4);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setColour(cr, Rgb{0, 0, 0, 0.3});
    cairo_fill(cr);
    // Rear wing: end plate and two elements.
    roundedRect(cr, 4, 14, 16, 30, 2.5);
    fillVertical(cr, 14, 44, body.lighter(0.2), body.darker(0.35), true);
    inkStroke(cr, line);
    roundedRect(cr, 1.5, 12, 21, 6, 2);
    fillVertical(cr, 12, 18, accent.lighter(0.2), accent.darker(0.2), true);
    inkStroke(cr, line);
    // Main body: engine cover rising to the air box behind the driver, then the long nose.
    cairo_new_path(cr);
    // The path begins at the rear bottom corner, climbs over the engine cover to the air box at x
    // 64, drops to the cockpit and runs along the nose. Closing it draws the flat floor at y 52.
    cairo_move_to(cr, 14, 52);
    cairo_line_to(cr, 14, 40);
    cairo_curve_to(cr, 30, 36, 44, 26, 56, 21);
    cairo_curve_to(cr, 60, 19, 63, 19, 64, 22);
    cairo_line_to(cr, 80, 32);
    cairo_curve_to(cr, 100, 36, 125, 40, 146, 45);
    cairo_curve_to(cr, 150, 46, 150, 51, 146, 52);
    cairo_close_path(cr);
    fillVertical(cr, 19, 52, body.lighter(0.35), body.darker(0.25), true);
    inkStroke(cr, line);
    // Sidepod.
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 52);
    cairo_line_to(cr, 34, 39);
    cairo_curve_to(cr, 50, 36, 80, 36, 96, 41);
    cairo_line_to(cr, 100, 52);
    cairo_close_path(cr);
    // Darker at the foot than the main body, which sets the pod apart from the shell behind it.
    fillVertical(cr, 36, 52, body.lighter(0.15), body.darker(0.4), true);
    inkStroke(cr, line);
    // Accent stripe along the side and the car number.
    cairo_new_path(cr);
    cairo_move_to(cr, 36, 45);
    cairo_curve_to(cr, 70, 42, 110, 44, 144, 48);
    cairo_set_line_width(cr, 3);
    setColour(cr, accent);
    cairo_stroke(cr);
    // A white disc under the digits keeps them readable on any livery.
    cairo_arc(cr, 70, 45.5, 6.2, 0, 2 * kPi);
    setColour(cr, kWhite);
    cairo_fill_preserve(cr);
    inkStroke(cr, 1);
    TextStyle number;
    number.size = 8;
    number.fill = kInk;
    number.outlineWidth = 0;
    number.shadow = false;
    // The box of 10 by 9 lets drawText shrink the two-digit numbers of teams 10 to 13 until they
    // fit the disc, which is 12.4 across.
    drawText(cr, std::to_string(look.number), 70, 45.5, number, 10, 9);
    // Cockpit: the driver's helmet.
    cairo_arc(cr, 70, 26, 6, kPi, 2 * kPi);
    // Closing the half circle gives a dome with a flat edge at y 26, resting on the cockpit line.
    cairo_close_path(cr);
    fillVertical(cr, 20, 26, accent.lighter(0.4), accent.darker(0.1), true);
    inkStroke(cr, 1.2);
    // The visor starts at the helmet's middle and extends right, the way the car faces.
    cairo_rectangle(cr, 70, 23, 5.5, 2.6);
    setColour(cr, Rgb::hex(0x2a7fd4));
    cairo_fill(cr);
    // Front wing under the nose.
    roundedRect(cr, 128, 53, 21, 5, 1.5);
    fillVertical(cr, 53, 58, accent.lighter(0.2), accent.darker(0.3), true);
    inkStroke(cr, line);
    // Glossy highlight along the top.
    cairo_new_path(cr);
    // Two separate curves share one path and one stroke, so both highlights get the same
    // half-clear white.
    cairo_move_to(cr, 20, 40);
    cairo_curve_to(cr, 34, 36, 46, 27, 56, 23);
    cairo_move_to(cr, 84, 35);
    cairo_curve_to(cr, 104, 38, 124, 42, 142, 46);
    setColour(cr, Rgb{1, 1, 1, 0.5});
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // Wheels (the spinning tyre pictures cover them on the garage pages).
    for (double wx : {37.5, 118.75}) {
        // The hub positions must agree with the tyre pictures laid over them, as described above
        // this painter; moving a wheel here alone would let the drawn one show beside the spinning
        // one.
        cairo_arc(cr, wx, 50, 10.6, 0, 2 * kPi);
        setColour(cr, kTyre);
        cairo_fill_preserve(cr);
        inkStroke(cr, 1.2);
        cairo_arc(cr, wx, 50, 6.2, 0, 2 * kPi);
        fillVertical(cr, 44, 56, kSilver, kGrey.darker(0.2), true);
        inkStroke(cr, 0.8);
        cairo_arc(cr, wx, 50, 2, 0, 2 * kPi);
        setColour(cr, accent);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// A sports car from above, nose up, filling a 128x240 frame.
void carTop(cairo_t* cr, const TeamLook& look) {
    const Rgb body = look.body, accent = look.accent;
    const double line = 3;
    cairo_save(cr);
    // Shadow.
    roundedRect(cr, 20, 16, 100, 222, 40);
    // The shadow shape is shifted right and down against the body, so it shows at those edges
    // only.
    setColour(cr, Rgb{0, 0, 0, 0.3});
    cairo_fill(cr);
    // Wheels peeking out at the sides.
    for (double wy : {58.0, 178.0})
        for (double wx : {14.0, 114.0}) tyreTop(cr, wx, wy, 16, 38, 0);
    // Body.
    cairo_new_path(cr);
    // The outline is symmetrical about x = 64: each point at 64 + d has a partner at 64 - d, such
    // as 116 and 12 at y 44. Keep the pairs together when reshaping it.
    cairo_move_to(cr, 64, 6);
    cairo_curve_to(cr, 100, 6, 114, 16, 116, 44);
    cairo_curve_to(cr, 118, 90, 112, 120, 114, 160);
    cairo_curve_to(cr, 116, 200, 112, 228, 64, 232);
    cairo_curve_to(cr, 16, 228, 12, 200, 14, 160);
    cairo_curve_to(cr, 16, 120, 10, 90, 12, 44);
    cairo_curve_to(cr, 14, 16, 28, 6, 64, 6);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(12, 0, 116, 0);
    const Rgb lo = body.darker(0.35), hi = body.lighter(0.4);
    cairo_pattern_add_color_stop_rgb(p, 0, lo.r, lo.g, lo.b);
    // The bright stop lies at 0.35 of 104 points, x 48.4, left of the middle, so the light seems
    // to come from the left.
    cairo_pattern_add_color_stop_rgb(p, 0.35, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    inkStroke(cr, line);
    // Twin stripes nose to tail.
    for (double sx : {50.0, 70.0}) {
        // The stripes cover 50 to 58 and 70 to 78, six points either side of the centre line.
        // Glass and roof are painted later and hide them there.
        cairo_rectangle(cr, sx, 8, 8, 222);
        setColour(cr, accent);
        cairo_fill(cr);
    }
    // Windscreen, roof and rear window.
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 104);
    cairo_curve_to(cr, 34, 82, 94, 82, 98, 104);
    cairo_line_to(cr, 92, 118);
    cairo_line_to(cr, 36, 118);
    cairo_close_path(cr);
    // Bright at the top and deep blue at the foot reads as sky reflected in the windscreen; the
    // rear window uses darker tones.
    fillVertical(cr, 84, 118, Rgb::hex(0x7fd8ff), Rgb::hex(0x10305e), true);
    inkStroke(cr, 2);
    roundedRect(cr, 36, 118, 56, 46, 8);
    // The roof is lighter than the body sides, so it looks raised. It shares its edges at y 118
    // and 164 with the two windows.
    fillVertical(cr, 118, 164, body.lighter(0.45), body.lighter(0.1), true);
    inkStroke(cr, 2);
    cairo_new_path(cr);
    cairo_move_to(cr, 36, 164);
    cairo_line_to(cr, 92, 164);
    cairo_line_to(cr, 96, 180);
    cairo_line_to(cr, 32, 180);
    cairo_close_path(cr);
    fillVertical(cr, 164, 180, Rgb::hex(0x2a5f94), Rgb::hex(0x0d1e3a), true);
    inkStroke(cr, 2);
    // Roof number.
    cairo_arc(cr, 64, 141, 14, 0, 2 * kPi);
    setColour(cr, kWhite);
    cairo_fill_preserve(cr);
    inkStroke(cr, 2);
    TextStyle number;
    number.size = 18;
    number.fill = kInk;
    number.outlineWidth = 0;
    number.shadow = false;
    // The font size is an upper limit: text wider than 24 or taller than 20 is shrunk to stay on
    // the disc of radius 14.
    drawText(cr, std::to_string(look.number), 64, 141, number, 24, 20);
    // Headlights, tail lights, mirrors and the rear spoiler.
    for (double lx : {30.0, 98.0}) {
        cairo_save(cr);
        // Each pass draws one headlight and the tail light behind it, since both share the same x.
        cairo_translate(cr, lx, 22);
        cairo_scale(cr, 11, 6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        fillVertical(cr, 16, 28, Rgb::hex(0xfffbe0), kYellow, true);
        inkStroke(cr, 1.5);
        roundedRect(cr, lx - 10, 220, 20, 6, 3);
        setColour(cr, kRed);
        cairo_fill_preserve(cr);
        inkStroke(cr, 1.5);
    }
    for (int side : {-1, 1}) {
        // The factor side mirrors the mirror about the centre line: -1 centres it at x 6 and +1 at
        // x 122.
        roundedRect(cr, 64 + side * 58 - 7, 96, 14, 8, 4);
        setColour(cr, body.darker(0.2));
        cairo_fill_preserve(cr);
        inkStroke(cr, 1.5);
    }
    roundedRect(cr, 18, 204, 92, 12, 4);
    // The spoiler comes last so that it lies over the twin stripes and the body's rear.
    fillVertical(cr, 204, 216, accent.lighter(0.2), accent.darker(0.3), true);
    inkStroke(cr, 2);
    cairo_restore(cr);
}

// --- Small pictures ---

void paintTyre(cairo_t* cr, double cx, double cy, double r) {
    // Each length is a fraction of r, so the tyre keeps its look at any radius. The saved state
    // also takes back the round line caps set for the spokes.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    setColour(cr, kTyre);
    cairo_fill_preserve(cr);
    inkStroke(cr, r * 0.06);
    // Tread blocks around the edge.
    for (int i = 0; i < 16; ++i) {
        // Sixteen blocks, one every 22.5 degrees, each a short radial line from 0.82 to 0.97 of
        // the radius, just inside the outline.
        const double a = i * kPi / 8;
        cairo_move_to(cr, cx + r * 0.82 * std::cos(a), cy + r * 0.82 * std::sin(a));
        cairo_line_to(cr, cx + r * 0.97 * std::cos(a), cy + r * 0.97 * std::sin(a));
    }
    setColour(cr, Rgb{1, 1, 1, 0.22});
    cairo_set_line_width(cr, r * 0.08);
    cairo_stroke(cr);
    // Rim with five spokes, one of them red so that the turning shows.
    cairo_arc(cr, cx, cy, r * 0.6, 0, 2 * kPi);
    // Painted over the inner part of the tyre disc, leaving rubber visible from 0.6 of the radius
    // outward.
    fillVertical(cr, cy - r * 0.6, cy + r * 0.6, kSilver.lighter(0.3), kGrey, true);
    inkStroke(cr, r * 0.05);
    for (int i = 0; i < 5; ++i) {
        // The first spoke points straight up and the others follow at 72 degrees. They are stroked
        // one at a time because the first has its own colour.
        const double a = -kPi / 2 + i * 2 * kPi / 5;
        cairo_move_to(cr, cx + r * 0.15 * std::cos(a), cy + r * 0.15 * std::sin(a));
        cairo_line_to(cr, cx + r * 0.55 * std::cos(a), cy + r * 0.55 * std::sin(a));
        setColour(cr, i == 0 ? kRed : kInk.lighter(0.25));
        cairo_set_line_width(cr, r * 0.13);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, r * 0.16, 0, 2 * kPi);
    // The hub covers the inner ends of the spokes, which start at 0.15 of the radius, just inside
    // its 0.16.
    setColour(cr, kRed);
    cairo_fill_preserve(cr);
    inkStroke(cr, r * 0.04);
    cairo_restore(cr);
}

// Paints one of five particle sprites on the 32 by 40 frame the table gives them. The coordinates
// are absolute, so the picture does not adapt to other sizes.
void paintParticle(Canvas& c, Glyph which) {
    cairo_t* cr = c.cr();
    // The seed depends on the glyph's position in the Glyph enum. Inserting an entry ahead of the
    // particles gives them other seeds, and the smoke, spray, dirt and sand pictures come out
    // different.
    Rng rng(static_cast<std::uint64_t>(which) * 977 + 13);
    switch (which) {
        case Glyph::Skid:
            // Two rubber streaks where the rear wheels run.
            for (double x : {6.75, 25.25}) {
                // Three layers, each narrower and shorter than the one below: 4.4, 3.6 and 2.8
                // wide around the same centre line. Where all three overlap the opacity adds up to
                // about 0.69, so the streak is dark in the middle and faint at its edge.
                for (int i = 0; i < 3; ++i) {
                    roundedRect(cr, x - 2.2 + i * 0.4, 14 + i * 2, 4.4 - i * 0.8, 26 - i * 3, 2);
                    setColour(cr, Rgb{0.05, 0.05, 0.06, 0.32});
                    cairo_fill(cr);
                }
            }
            break;
        case Glyph::Smoke:
            // Nine overlapping blobs with random places, sizes and strengths merge into one cloud.
            // Changing the count or the number of random values taken changes everything drawn
            // after that point.
            for (int i = 0; i < 9; ++i)
                softBlob(cr, rng.range(8, 24), rng.range(12, 34), rng.range(7, 12),
                         Rgb{0.92, 0.93, 0.96, rng.range(0.45, 0.7)});
            break;
        case Glyph::Spray:
            for (int i = 0; i < 10; ++i)
                softBlob(cr, rng.range(6, 26), rng.range(16, 38), rng.range(5, 10),
                         Rgb{0.8, 0.9, 1.0, rng.range(0.35, 0.6)});
            for (int i = 0; i < 14; ++i) {
                // The droplets are drawn over the mist in a lower band, 18 to 38 down, and each
                // falls 2 to 5 points with a slight lean.
                const double x = rng.range(4, 28), y = rng.range(18, 38);
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + rng.range(-1.5, 1.5), y + rng.range(2, 5));
                setColour(cr, Rgb{1, 1, 1, 0.7});
                cairo_set_line_width(cr, 0.8);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(cr);
            }
            break;
        case Glyph::Dirt:
        case Glyph::Sand: {
            // Dirt and sand share one recipe and differ only in these two colours and, through the
            // seed, in the arrangement.
            const Rgb dust = which == Glyph::Dirt ? Rgb::hex(0x7a4f25) : Rgb::hex(0xd9b56a);
            const Rgb grit = which == Glyph::Dirt ? Rgb::hex(0x3e2611) : Rgb::hex(0x9c7b3c);
            for (int i = 0; i < 8; ++i)
                softBlob(cr, rng.range(7, 25), rng.range(14, 34), rng.range(6, 11),
                         dust.withAlpha(rng.range(0.5, 0.8)));
            for (int i = 0; i < 26; ++i) {
                // Small hard grains over the soft dust. Each is filled on its own since the path
                // has to be empty before the next circle, or cairo would join them with a line.
                cairo_arc(cr, rng.range(3, 29), rng.range(6, 38), rng.range(0.4, 1.1), 0, 2 * kPi);
                setColour(cr, grit.withAlpha(0.9));
                cairo_fill(cr);
            }
            break;
        }
        // Glyphs that are not particles draw nothing, leaving the sprite fully transparent.
        default:
            break;
    }
}

// Everything scales with size. At 70 points the centre is 35 and the ring radius 29.4, leaving
// room at the edge for the arrow heads.
void paintTarget(cairo_t* cr, double size) {
    const double c = size / 2, r = size * 0.42;
    cairo_save(cr);
    cairo_arc(cr, c, c, r, 0, 2 * kPi);
    setColour(cr, kInk);
    cairo_set_line_width(cr, size * 0.1);
    // Stroking the kept path twice, wide ink and then narrower yellow, leaves an ink rim on both
    // sides: 7 against 3.85 points at size 70 gives about 1.6 each.
    cairo_stroke_preserve(cr);
    setColour(cr, kYellow);
    cairo_set_line_width(cr, size * 0.055);
    cairo_stroke(cr);
    // Four arrow heads on the ring, all pointing the same way round, so the turning shows.
    for (int i = 0; i < 4; ++i) {
        const double a = i * kPi / 2;
        cairo_save(cr);
        cairo_translate(cr, c + r * std::cos(a), c + r * std::sin(a));
        // After this turn the local x axis runs along the ring clockwise, so the arrow tip on it
        // points that way. The head at the right, i = 0, points down.
        cairo_rotate(cr, a + kPi / 2);
        cairo_move_to(cr, size * 0.09, 0);
        cairo_line_to(cr, -size * 0.05, -size * 0.08);
        cairo_line_to(cr, -size * 0.05, size * 0.08);
        cairo_close_path(cr);
        setColour(cr, kOrange);
        cairo_fill_preserve(cr);
        inkStroke(cr, size * 0.02);
        cairo_restore(cr);
    }
    // Inner dashed ring.
    const double dash[] = {size * 0.06, size * 0.05};
    // The dash pattern would stick to later strokes; the restore at the end removes it.
    cairo_set_dash(cr, dash, 2, 0);
    cairo_arc(cr, c, c, r * 0.62, 0, 2 * kPi);
    setColour(cr, Rgb{1, 1, 1, 0.9});
    cairo_set_line_width(cr, size * 0.03);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The right-hand control is the base form, and a negative side mirrors only the chevron, so the
// disc and its light are the same in both pictures. paintConfig reuses this painter for its
// miniature controls.
void paintSteerButton(cairo_t* cr, double size, int side) {
    const double c = size / 2, r = size * 0.44;
    cairo_save(cr);
    cairo_arc(cr, c, c, r, 0, 2 * kPi);
    // The light's centre is 0.3 r above the middle, so the radius of 1.3 r ends exactly at the
    // bottom of the disc. Both colours are partly transparent, which keeps the race visible
    // beneath the control.
    fillRadial(cr, c, c - r * 0.3, r * 1.3, Rgb{1, 1, 1, 0.28}, Rgb{0.05, 0.06, 0.15, 0.5}, true);
    setColour(cr, kInk.withAlpha(0.8));
    cairo_set_line_width(cr, size * 0.04);
    // The path is kept for a second, narrower stroke, which leaves the white ring edged with ink.
    cairo_stroke_preserve(cr);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, size * 0.022);
    cairo_stroke(cr);
    // A big chevron pointing the way the control steers.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // A negative x scale flips the drawing left to right. It has to follow the move to the centre,
    // or the chevron would be mirrored off the disc.
    if (side < 0) cairo_scale(cr, -1, 1);
    cairo_new_path(cr);
    cairo_move_to(cr, -r * 0.28, -r * 0.5);
    cairo_line_to(cr, r * 0.28, 0);
    cairo_line_to(cr, -r * 0.28, r * 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, kInk);
    // At size 250 r is 110, so the ink is 33 wide and the white on top 20.9, which leaves an
    // outline of about 6 points all round the chevron.
    cairo_set_line_width(cr, r * 0.3);
    cairo_stroke_preserve(cr);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, r * 0.19);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_restore(cr);
}

// Both states share the same geometry and differ in the face gradient and in how strong the
// reflection is, so swapping them does not move the lamp.
void paintLamp(cairo_t* cr, double size, bool lit) {
    const double c = size / 2;
    cairo_arc(cr, c, c, size * 0.46, 0, 2 * kPi);
    setColour(cr, kInk);
    cairo_fill(cr);
    cairo_arc(cr, c, c, size * 0.38, 0, 2 * kPi);
    // The gradient centre is shifted up and left to match the small white reflection added below.
    if (lit)
        fillRadial(cr, c - size * 0.08, c - size * 0.1, size * 0.45, Rgb::hex(0xffb0a0),
                   Rgb::hex(0xc80010));
    else
        fillRadial(cr, c - size * 0.08, c - size * 0.1, size * 0.45, Rgb::hex(0x8c8f99),
                   Rgb::hex(0x34363d));
    softBlob(cr, c - size * 0.12, c - size * 0.14, size * 0.14, Rgb{1, 1, 1, lit ? 0.85 : 0.45});
}

// Uses fixed coordinates for a 60 by 130 picture. The five rows fall at y 16, 40, 64, 88 and 112,
// and a socket radius of 9.2 leaves a dark margin around a 15-point lamp, whose own radius is 6.9.
void paintLightsPanel(cairo_t* cr) {
    // Sockets lie where the race places the lamps: grey at 29, red at 46 across, 16 + 24 k down.
    roundedRect(cr, 14, 2, 44, 126, 9);
    fillVertical(cr, 2, 128, Rgb::hex(0x3a3d48), Rgb::hex(0x15161c), true);
    inkStroke(cr, 2);
    roundedRect(cr, 16.5, 4.5, 39, 121, 7);
    // A faint inner line follows the plate 2.5 points inside its edge and looks like a bevel.
    setColour(cr, Rgb{1, 1, 1, 0.18});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int k = 0; k < 5; ++k) {
        const double y = 16 + 24 * k;
        // The columns are 17 apart and the sockets 18.4 wide, so each pair overlaps a little and
        // the right one, drawn second, lies on top.
        for (double x : {29.0, 46.0}) {
            cairo_arc(cr, x, y, 9.2, 0, 2 * kPi);
            setColour(cr, Rgb::hex(0x08080b));
            cairo_fill_preserve(cr);
            setColour(cr, Rgb{1, 1, 1, 0.15});
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
    }
    // The post the panel hangs from, running off the left edge.
    cairo_rectangle(cr, 0, 58, 14, 14);
    fillVertical(cr, 58, 72, Rgb::hex(0x50535e), Rgb::hex(0x22242b), true);
    inkStroke(cr, 1.5);
}

// Draws the body inside a clip, then outline, shine and text outside it. Corner radius, outline,
// font and spacing derive from the height, and the mark decides between stripes, a tick or plain
// text.
void paintBanner(cairo_t* cr, double w, double h, const Rgb& colour, const std::string& label,
                 Glyph mark) {
    cairo_save(cr);
    const double r = h * 0.3;
    roundedRect(cr, 1, 1, w - 2, h - 2.5, r);
    cairo_save(cr);
    // The path is kept for the fill that follows, while the clip trims the slanted stripes to the
    // rounded ends.
    cairo_clip_preserve(cr);
    fillVertical(cr, 0, h, colour.lighter(0.3), colour.darker(0.2), true);
    if (mark == Glyph::Hazard) {
        // Warning stripes at both ends.
        cairo_new_path(cr);
        setColour(cr, kInk);
        // Stripes step across the whole banner, and those in the middle are skipped to leave the
        // label clear. For 200 by 25 the step is 22.5 and starts between 35 and 140 are dropped,
        // so the left group ends at 42.5 and the right one begins at 155.
        for (double x = -h; x < w + h; x += h * 0.9) {
            if (x > h * 1.4 && x < w - h * 2.4) continue;
            cairo_move_to(cr, x, h);
            cairo_line_to(cr, x + h * 0.45, h);
            cairo_line_to(cr, x + h * 0.9, 0);
            cairo_line_to(cr, x + h * 0.45, 0);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    }
    // Lifts the clip so that the outline, which lies half outside the shape, is stroked at full
    // width. Fills have used up the path, hence the second roundedRect.
    cairo_restore(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2.5, r);
    inkStroke(cr, std::max(1.0, h * 0.06));
    shine(cr, 3, 2, w - 6, h * 0.42, r * 0.8, 0.35);
    TextStyle style;
    style.size = h * 0.62;
    style.outlineWidth = std::max(1.0, h * 0.07);
    style.letterSpacing = h * 0.015;
    if (mark == Glyph::Check) {
        // With a tick the label moves right by 0.35 h and gets less room. At 200 by 40 the tick is
        // centred at 24.8 and the text may run from 52 to 176, so they stay apart.
        checkGlyph(cr, h * 0.62, h / 2, h * 0.5);
        drawText(cr, label, w / 2 + h * 0.35, h / 2, style, w - h * 1.9, h * 0.9);
    } else {
        drawText(cr, label, w / 2, h / 2, style, w * 0.62, h * 0.9);
    }
    cairo_restore(cr);
}

// A flag on a short pole: ten patterns for the ten tracks, the track number on a roundel.
void paintFlag(cairo_t* cr, int track) {
    // A design is a ground colour, a second colour for the pattern, and a pattern code that the
    // switch below turns into a shape.
    struct Design {
        Rgb a, b;
        int pattern;  // 0 band, 1 chevron, 2 quarters, 3 stripes, 4 disc, 5 star, 6 chequer
    };
    // Invented flags, one a track; none is a country's.
    static const Design kDesigns[10] = {
        {kBlue, kYellow, 0},   {kGreen, kWhite, 1}, {kRed, kWhite, 2},  {kOrange, kNight, 3},
        {kPurple, kYellow, 4}, {kInk, kWhite, 6},   {kCyan, kWhite, 3}, {kPink, kYellow, 5},
        {kNight, kYellow, 1},  {kLime, kBlue, 0},
    };
    // Track 1 takes the first design. The modulo keeps the index inside the table past ten, so 11
    // gives the first again, and the added 10 makes track 0 land on the last one instead of on -1.
    const Design& d = kDesigns[(track - 1 + 10) % 10];
    // The cloth covers 40 by 27 points from (8, 3), leaving room for the pole at the left and for
    // the number badge that hangs over the lower right corner.
    const double x0 = 8, y0 = 3, w = 40, h = 27;
    cairo_save(cr);
    // Pole.
    roundedRect(cr, 3, 1.5, 3.5, 37, 1.5);
    fillVertical(cr, 0, 38, kSilver, kGrey.darker(0.3), true);
    inkStroke(cr, 1);
    // A waving outline: straight at the pole, a soft wave along the top and bottom.
    auto wave = [&](double dy) {
        // Starts a new path at the pole side, so it has to be the first piece of the outline. The
        // control points pull up by 3 and then down by 3, which makes the wave.
        cairo_move_to(cr, x0, y0 + dy);
        cairo_curve_to(cr, x0 + w * 0.3, y0 + dy - 3, x0 + w * 0.65, y0 + dy + 3, x0 + w, y0 + dy);
    };
    // The bottom edge runs back from right to left with the same offsets in reverse order, keeping
    // the cloth the same height along its length. The shape is built twice, since clipping uses up
    // the path before the border is stroked.
    auto outline = [&] {
        cairo_new_path(cr);
        wave(0);
        cairo_line_to(cr, x0 + w, y0 + h);
        cairo_curve_to(cr, x0 + w * 0.65, y0 + h + 3, x0 + w * 0.3, y0 + h - 3, x0, y0 + h);
        cairo_close_path(cr);
    };
    outline();
    cairo_save(cr);
    // From here to the restore everything is confined to the cloth, so the patterns can be drawn
    // roughly and run past its edges.
    cairo_clip(cr);
    setColour(cr, d.a);
    cairo_paint(cr);
    setColour(cr, d.b);
    switch (d.pattern) {
        // Shapes start 4 points above the cloth and end 4 below where they touch its edge, more
        // than the wave's control points move it, so no gap shows along the curves.
        case 0:
            cairo_move_to(cr, x0, y0 + h);
            cairo_line_to(cr, x0 + w * 0.75, y0 - 4);
            cairo_line_to(cr, x0 + w, y0 - 4);
            cairo_line_to(cr, x0 + w * 0.25, y0 + h + 4);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case 1:
            cairo_move_to(cr, x0, y0 - 4);
            cairo_line_to(cr, x0 + w * 0.45, y0 + h / 2);
            cairo_line_to(cr, x0, y0 + h + 4);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case 2:
            cairo_rectangle(cr, x0, y0 - 4, w / 2, h / 2 + 4);
            cairo_rectangle(cr, x0 + w / 2, y0 + h / 2, w / 2, h / 2 + 4);
            cairo_fill(cr);
            break;
        case 3:
            // Three stripes at 0.2, 0.45 and 0.7 of the height. They are wider than the cloth and
            // the clip cuts them off.
            for (int i = 0; i < 3; ++i)
                cairo_rectangle(cr, 0, y0 + h * (0.2 + i * 0.25), 60, h * 0.1);
            cairo_fill(cr);
            break;
        case 4:
            cairo_arc(cr, x0 + w / 2, y0 + h / 2, h * 0.3, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case 5:
            starPath(cr, x0 + w / 2, y0 + h / 2, h * 0.38, h * 0.16, 5);
            cairo_fill(cr);
            break;
        case 6:
            // A cell is a quarter of the cloth's height, 6.75 points. The design's two colours
            // replace the default dark and light.
            chequer(cr, x0, y0 - 4, w, h + 8, h / 4, d.a, d.b);
            break;
    }
    // Light and shade of the folds.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x0 + w, 0);
    // Five stops alternate between clear and 0.18 black, so shade falls at a quarter and three
    // quarters of the width.
    for (int i = 0; i <= 4; ++i)
        cairo_pattern_add_color_stop_rgba(p, i / 4.0, 0, 0, 0, i % 2 == 0 ? 0.0 : 0.18);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // The clip has to go before the border and the badge, which both reach beyond the cloth.
    cairo_restore(cr);
    outline();
    inkStroke(cr, 1.4);
    // Centred at (42, 32) with radius 7.5, the badge ends at 49.5 and 39.5, just inside the 50 by
    // 40 picture.
    badge(cr, 42, 32, 7.5, kYellow.darker(0.05), std::to_string(track));
    cairo_restore(cr);
}

// Gold, silver and bronze for places 1 to 3 and one shared blue for any other number. Cups,
// medals, prize rows and champion badges all take their colour from here, so they agree.
Rgb placeMetal(int place) {
    if (place == 1) return kGold;
    if (place == 2) return kSilver;
    if (place == 3) return kBronze;
    return Rgb::hex(0x5b8cff);
}

// Places after the third get a smaller cup and a blue badge in place of the red one.
void paintCup(cairo_t* cr, double size, int place) {
    const Rgb metal = placeMetal(place);
    const double scale = place <= 3 ? 1.0 : 0.86;
    // The smaller cup is also moved down, so that its foot stays near the badge: at size 50 it is
    // 36.1 high instead of 42 and sits 1.4 lower.
    trophyGlyph(cr, size / 2, size * 0.45 + (1 - scale) * size * 0.2, size * 0.84 * scale, metal);
    badge(cr, size * 0.5, size * 0.78, size * 0.17, place <= 3 ? kRed : kBlue,
          std::to_string(place));
}

// A frame for pictures laid over a team colour: an ink border with a gold rim and a clear inside.
void colourFrame(cairo_t* cr, double w, double h, const Rgb& rim) {
    // The inside gets only light, transparent paint, so whatever lies beneath the picture shows
    // through. This painter does not save the context and leaves round line caps behind, which the
    // restore at the end of paint clears.
    roundedRect(cr, 2, 2, w - 4, h - 4, 12);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    setColour(cr, rim);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Soft light from the top so the team colour looks lit.
    roundedRect(cr, 5, 5, w - 10, h * 0.45, 9);
    // The white fades to nothing at 5 + 0.45 h, so no lower edge of the light is visible.
    fillVertical(cr, 5, 5 + h * 0.45, Rgb{1, 1, 1, 0.35}, Rgb{1, 1, 1, 0});
    // Speed lines behind the figure.
    for (int i = 0; i < 5; ++i) {
        const double y = h * (0.25 + i * 0.1);
        cairo_move_to(cr, 8, y);
        // The five lengths repeat in threes, 0.25, 0.30 and 0.35 of the width, so the ends look
        // ragged.
        cairo_line_to(cr, 8 + w * (0.25 + 0.05 * (i % 3)), y);
    }
    setColour(cr, Rgb{1, 1, 1, 0.35});
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void ribbon(cairo_t* cr, double cx, double cy, double w, double h, const Rgb& colour,
            const std::string& label) {
    cairo_save(cr);
    // Tails.
    for (int side : {-1, 1}) {
        // The tails are drawn before the band, which covers their inner ends. Multiplying by side
        // mirrors one shape to both sides; on a band 24 high each tail sticks out 12 points.
        cairo_new_path(cr);
        const double x = cx + side * w / 2;
        cairo_move_to(cr, x - side * h * 0.6, cy - h * 0.3);
        cairo_line_to(cr, x + side * h * 0.5, cy - h * 0.3);
        // This point lies further in than its neighbours and cuts the swallowtail notch.
        cairo_line_to(cr, x + side * h * 0.2, cy + h * 0.2);
        cairo_line_to(cr, x + side * h * 0.5, cy + h * 0.7);
        cairo_line_to(cr, x - side * h * 0.6, cy + h * 0.7);
        cairo_close_path(cr);
        setColour(cr, colour.darker(0.35));
        cairo_fill_preserve(cr);
        inkStroke(cr, 1.5);
    }
    roundedRect(cr, cx - w / 2, cy - h / 2, w, h, 3);
    fillVertical(cr, cy - h / 2, cy + h / 2, colour.lighter(0.3), colour.darker(0.15), true);
    inkStroke(cr, 1.8);
    TextStyle style;
    style.size = h * 0.64;
    style.outlineWidth = 1.6;
    // The text is held 3 points inside each end of the band, so a long label shrinks before it
    // reaches the edge.
    drawText(cr, label, cx, cy, style, w - 6, h * 0.9);
    cairo_restore(cr);
}

std::string ordinal(int n) {
    // The array is read only for 1 to 8; other numbers fall back to digits with TH, so 9 gives
    // "9TH".
    static const char* kWords[] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
    return (n >= 1 && n <= 8) ? kWords[n - 1] : std::to_string(n) + "TH";
}

void paintChampionPlace(cairo_t* cr, double w, double h, int standing) {
    // The winner's picture returns early with frame, stars, cup and ribbon. The other standings
    // draw neither frame nor figure, since those come from the ChampionFrame picture underneath.
    if (standing == 1) {
        // The whole picture of the champion, laid alone over the team colour.
        colourFrame(cr, w, h, kGold);
        // Seven stars fan out over the cup in steps of 0.32 radians, with the fourth at the top
        // and the outer ones about 55 degrees to either side.
        for (int i = 0; i < 7; ++i) {
            const double a = -kPi / 2 + (i - 3) * 0.32;
            // Width and height are scaled separately, so the stars follow an ellipse; for 130 by
            // 160 its radii are 52 and 51.2, nearly a circle.
            starPath(cr, w / 2 + std::cos(a) * w * 0.4, h * 0.46 + std::sin(a) * h * 0.32, 5, 2, 5);
            setColour(cr, kYellow);
            cairo_fill_preserve(cr);
            inkStroke(cr, 0.8);
        }
        trophyGlyph(cr, w / 2, h * 0.47, w * 0.62, kGold);
        ribbon(cr, w / 2, h * 0.84, w * 0.78, h * 0.15, kRed, "CHAMPION!");
        return;
    }
    // Over the frame: a big place number and its ribbon.
    badge(cr, w * 0.78, h * 0.2, w * 0.15, placeMetal(standing), std::to_string(standing));
    ribbon(cr, w / 2, h * 0.84, w * 0.78, h * 0.15, standing <= 3 ? kRed : kBlue,
           ordinal(standing) + " PLACE");
}

void paintPrizeTable(cairo_t* cr, double w, double h, int table, const std::string& title) {
    // The amounts are ready-made text, one for each of the eight places, first place first. They
    // are only pictures of the prizes, so whatever pays the coins has to be kept equal by hand.
    static const char* kWeekend[8] = {"1,500", "1,150", "800", "650", "500", "350", "200", "0"};
    static const char* kChamp[8] = {"10,000", "5,000", "3,000", "2,500",
                                    "2,000",  "1,500", "1,000", "500"};
    // Table 2 selects the championship list and any other number the weekend list.
    const char* const* prizes = table == 2 ? kChamp : kWeekend;
    panel(cr, 1, 1, w - 2, h - 2, 8);
    TextStyle head;
    head.size = 12;
    head.fill = kYellow;
    head.outlineWidth = 1.6;
    drawText(cr, title, w / 2, 11, head, w - 10);
    TextStyle row;
    row.size = 9.5;
    row.outlineWidth = 1.2;
    row.shadow = false;
    for (int i = 0; i < 8; ++i) {
        // Places 1 to 4 fill the left column and 5 to 8 the right. In the 150-point picture place
        // 6 has i = 5, so it starts at x 78 and y 47; the lowest row is at y 85, still inside the
        // 100-point panel.
        const double colX = (i < 4) ? 6 : w / 2 + 3;
        const double y = 28 + (i % 4) * 19;
        badge(cr, colX + 7, y, 6.5, placeMetal(i + 1), std::to_string(i + 1));
        row.align = TextStyle::Align::Left;
        // The width limit of half the panel less 32 shrinks a long amount, so that it stays clear
        // of the coin at the column's end.
        drawText(cr, prizes[i], colX + 16, y, row, w / 2 - 32);
        coinGlyph(cr, colX + w / 2 - 15, y, 5);
    }
}

void paintWeather(cairo_t* cr, double size, bool rain) {
    if (!rain) {
        sunGlyph(cr, size / 2, size / 2, size * 0.86);
        return;
    }
    cloudGlyph(cr, size / 2, size * 0.4, size * 0.8, Rgb::hex(0x9aa6c4));
    for (int i = 0; i < 4; ++i) {
        // Four drops 0.16 of the size apart, each second one a little lower. At 50 points they
        // start at x 13, 21, 29 and 37.
        const double x = size * (0.26 + i * 0.16), y = size * (0.7 + (i % 2) * 0.08);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - size * 0.05, y + size * 0.14);
        setColour(cr, kInk);
        cairo_set_line_width(cr, size * 0.09);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The path survives this stroke, so the thinner cyan line lands on the same drop and
        // leaves an ink edge.
        cairo_stroke_preserve(cr);
        setColour(cr, kCyan);
        cairo_set_line_width(cr, size * 0.05);
        cairo_stroke(cr);
    }
}

// A miniature 480x320 race screen with the steering controls of the layout.
void paintConfig(cairo_t* cr, double w, double h, int layout) {
    // Factors from screen points to picture points. For 200 by 140 they are about 0.417 and
    // 0.4375, so the miniature is very slightly stretched upward.
    const double sx = w / 480, sy = h / 320;
    cairo_save(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2, 8);
    // All of the scene is clipped to the rounded frame. The controls need this, since scaled down
    // they still reach past the picture's edge.
    cairo_clip_preserve(cr);
    setColour(cr, Rgb::hex(0x3f8f3a));
    cairo_fill(cr);
    // A bit of track and a kart in the middle.
    cairo_move_to(cr, -10, h * 0.75);
    // The road begins and ends 10 points outside the picture, so its ends are hidden.
    cairo_curve_to(cr, w * 0.3, h * 0.2, w * 0.7, h * 0.9, w + 10, h * 0.3);
    setColour(cr, Rgb::hex(0x55575f));
    cairo_set_line_width(cr, h * 0.3);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // A quarter turn anticlockwise makes the nose-up kart face left.
    cairo_rotate(cr, -kPi / 2);
    kartTop(cr, 0, 0, 0.3, teamLook(1), 0);
    cairo_restore(cr);
    // HUD bar.
    cairo_rectangle(cr, 0, 0, w, 40 * sy);
    setColour(cr, Rgb{0, 0, 0, 0.6});
    cairo_fill(cr);
    // Takes a control's centre in 480 by 320 screen points. The button picture is 250 wide, hence
    // the 125 subtracted to find its corner: a centre of (80, 270) puts the corner at (-18.75,
    // 63.4) in the preview.
    auto control = [&](double cx, double cy, int side) {
        cairo_save(cr);
        cairo_translate(cr, (cx - 125) * sx, (cy - 125) * sy);
        cairo_scale(cr, sx, sy);
        paintSteerButton(cr, 250, side);
        cairo_restore(cr);
    };
    // The layout number must mean here what it means in the game, or the preview shows the wrong
    // controls.
    if (layout == 1) {
        // Invisible touch zones: shade the lower halves.
        for (int side = 0; side < 2; ++side) {
            cairo_rectangle(cr, side * w / 2 + 2, 150 * sy, w / 2 - 4, h - 150 * sy);
            // The halves differ in strength so that the two zones can be told apart.
            setColour(cr, Rgb{1, 1, 1, side == 0 ? 0.22 : 0.32});
            cairo_fill(cr);
        }
        cairo_move_to(cr, w / 2, 150 * sy);
        cairo_line_to(cr, w / 2, h);
        setColour(cr, kWhite);
        cairo_set_line_width(cr, 1.5);
        const double dash[] = {4, 3};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        // Dashes are switched off before the arrows, whose outlines would otherwise be broken up.
        cairo_set_dash(cr, nullptr, 0, 0);
        arrowGlyph(cr, w * 0.25, h * 0.78, 22, Direction::Left);
        arrowGlyph(cr, w * 0.75, h * 0.78, 22, Direction::Right);
    } else if (layout == 5) {
        control(80, 270, -1);
        control(180, 270, 1);
    } else if (layout == 6) {
        control(300, 270, -1);
        control(400, 270, 1);
    } else {
        // Layouts 2, 3 and 4 arrive here and show the same picture, with one control in each lower
        // corner.
        control(80, 270, -1);
        control(400, 270, 1);
    }
    // Removes the clip, so the border below keeps its outer half.
    cairo_restore(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2, 8);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    inkStroke(cr, 1);
}

// Paints the scene from back to front, from sky and glows to karts and a darkening toward the
// edges. It takes its size from the canvas instead of the spec, so the two must agree.
void paintMenuBackground(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    cairo_rectangle(cr, 0, 0, w, h);
    fillVertical(cr, 0, h, Rgb::hex(0x2a1f6e), Rgb::hex(0x0a0c26));
    // A glow behind the title area.
    softBlob(cr, w * 0.3, h * 0.22, w * 0.45, Rgb::hex(0xff3e9a, 0.35));
    softBlob(cr, w * 0.82, h * 0.3, w * 0.35, Rgb::hex(0x1fc8ff, 0.25));
    // Diagonal speed streaks.
    Rng rng(20240611);
    for (int i = 0; i < 28; ++i) {
        // Each streak takes five random values in turn: y, x, length, strength and width. Taking
        // one more or one fewer changes every streak after it.
        const double y = rng.range(-20, h + 20), x = rng.range(-50, w);
        const double len = rng.range(40, 160);
        cairo_move_to(cr, x, y);
        // The end rises by 0.18 of the length, so all streaks share one slope whatever their
        // length.
        cairo_line_to(cr, x + len, y - len * 0.18);
        const Rgb colours[] = {kCyan, kPink, kYellow, kWhite};
        setColour(cr, colours[i % 4].withAlpha(rng.range(0.08, 0.25)));
        cairo_set_line_width(cr, rng.range(1, 4));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // The sweep of a race track with red and white kerbs across the lower part.
    auto trackPath = [&] {
        // Each stroke uses up its path, so this rebuilds the same curve for each layer. The layers
        // get narrower, 118 for the verge, 98 for the kerbs and 80 for the tarmac, which leaves 10
        // points of green and 9 of kerb on either side.
        cairo_new_path(cr);
        cairo_move_to(cr, -40, h * 0.98);
        cairo_curve_to(cr, w * 0.3, h * 0.55, w * 0.62, h * 1.02, w + 40, h * 0.62);
    };
    trackPath();
    setColour(cr, Rgb::hex(0x0b3b1e));
    cairo_set_line_width(cr, 118);
    cairo_stroke(cr);
    // Kerbs: alternating red and white blocks just outside the tarmac (square ends, or the
    // wide dashes would run into each other).
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double kerbDash[] = {12, 12};
    trackPath();
    // White dashes of 12 with gaps of 12, starting at the beginning of the curve.
    cairo_set_dash(cr, kerbDash, 2, 0);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, 98);
    cairo_stroke(cr);
    trackPath();
    // The same dashes shifted by 12, one dash length, so that red falls exactly into the white
    // line's gaps. Both passes need the same path and width.
    cairo_set_dash(cr, kerbDash, 2, 12);
    setColour(cr, kRed);
    cairo_set_line_width(cr, 98);
    cairo_stroke(cr);
    // The tarmac has to be a solid line, so the dash goes first.
    cairo_set_dash(cr, nullptr, 0, 0);
    trackPath();
    cairo_set_line_width(cr, 80);
    setColour(cr, Rgb::hex(0x3a3c48));
    cairo_stroke(cr);
    trackPath();
    const double laneDash[] = {18, 16};
    cairo_set_dash(cr, laneDash, 2, 0);
    cairo_set_line_width(cr, 2.5);
    setColour(cr, Rgb{1, 1, 1, 0.7});
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Chequered flag corner at the top right.
    cairo_save(cr);
    cairo_translate(cr, w - 70, -10);
    cairo_rotate(cr, 0.35);
    // Both colours are partly transparent and the background shows through the flag, which runs
    // off the top and right edges.
    chequer(cr, 0, 0, 110, 60, 12, Rgb{0, 0, 0, 0.55}, Rgb{1, 1, 1, 0.3});
    cairo_restore(cr);
    // A few karts racing along the track.
    const std::array<std::array<double, 4>, 3> karts{
        {{w * 0.16, h * 0.86, -62, 7}, {w * 0.5, h * 0.8, 80, 2}, {w * 0.83, h * 0.71, -78, 5}}};
    // Each row holds x, y, an angle and a team number. The team is stored as a double to share the
    // array, hence the cast below.
    for (const auto& k : karts) {
        cairo_save(cr);
        cairo_translate(cr, k[0], k[1]);
        cairo_rotate(cr, (k[2] + 90) * kPi / 180 * (k[2] < 0 ? 0.8 : 1));
        kartTop(cr, 0, 0, 0.42, teamLook(static_cast<int>(k[3])), 0);
        cairo_restore(cr);
    }
    // Vignette.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.3, w / 2, h / 2, w * 0.7);
    // The darkening is zero within 0.3 h of the centre and reaches half black at 0.7 w. At 480 by
    // 320 the corners are 288 points out and get a strength of about 0.4.
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// Expects a square canvas of the given size, as it fills the whole surface and lets the edges cut
// the bands.
void paintMakerTile(cairo_t* cr, double size) {
    // Diagonal bands whose spacing divides the tile, so 8 x 6 tiles join without seams.
    setColour(cr, Rgb::hex(0x0b2440));
    cairo_paint(cr);
    // Four steps make one tile, and each band leans by exactly one tile width over its height.
    // Both are needed for a band that leaves one edge to continue at the opposite edge of the next
    // tile; at size 100 the step is 25.
    const double step = size / 4;
    // Starting above zero would be enough at the top, but since bands lean left the loop has to
    // run past the right edge to fill the lower right corner.
    for (int i = -4; i <= 8; ++i) {
        const double x = i * step;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + step * 0.45, 0);
        cairo_line_to(cr, x + step * 0.45 - size, size);
        cairo_line_to(cr, x - size, size);
        cairo_close_path(cr);
    }
    setColour(cr, Rgb::hex(0x123a63));
    cairo_fill(cr);
    // A small bolt in the middle of each tile.
    cairo_new_path(cr);
    cairo_move_to(cr, size * 0.56, size * 0.3);
    cairo_line_to(cr, size * 0.42, size * 0.52);
    cairo_line_to(cr, size * 0.52, size * 0.52);
    cairo_line_to(cr, size * 0.44, size * 0.72);
    cairo_line_to(cr, size * 0.6, size * 0.46);
    cairo_line_to(cr, size * 0.5, size * 0.46);
    cairo_close_path(cr);
    setColour(cr, Rgb::hex(0x1fc8ff, 0.35));
    cairo_fill(cr);
}

// The bolt uses only the height for its points, so a wider picture gives more room to the name
// without stretching the bolt.
void paintMakerLogo(cairo_t* cr, double w, double h, const std::string& name) {
    // Lightning bolt at the left, the name beside it.
    cairo_new_path(cr);
    cairo_move_to(cr, h * 0.62, h * 0.06);
    cairo_line_to(cr, h * 0.18, h * 0.56);
    cairo_line_to(cr, h * 0.45, h * 0.56);
    cairo_line_to(cr, h * 0.3, h * 0.94);
    cairo_line_to(cr, h * 0.8, h * 0.4);
    cairo_line_to(cr, h * 0.52, h * 0.4);
    cairo_close_path(cr);
    fillVertical(cr, 0, h, kYellow.lighter(0.4), kOrange, true);
    inkStroke(cr, 2.2);
    TextStyle style;
    style.font = "DejaVu Sans";
    style.size = h * 0.62;
    style.fill = kWhite;
    style.fillBottom = kCyan;
    style.outlineWidth = 3;
    style.letterSpacing = h * 0.04;
    // The name is centred in what is left beside the bolt. For 250 by 70 the centre is 154.75 and
    // the limit 187, so it may run from about 61 to 248.
    drawText(cr, name, h * 0.85 + (w - h * 0.85) / 2, h / 2, style, w - h * 0.9, h * 0.9);
}

// The game's title in two halves that the menu slides in from both sides and lays one over the
// other: DROVIK above, RACING on a red ribbon below it. The menu draws them centred at y 70, so
// the picture's top 42.5 points lie above the screen and the advert strip covers the next 50:
// the lettering starts below picture y 95 and ends above the menu's first button (picture y 180).
void paintLogoWord(cairo_t* cr, double w, double h, int half, const std::string& word) {
    (void)h;
    // These are picture coordinates for the 225-point height, fixed to suit where the menu places
    // the picture. Changing one can push lettering under the advert strip or onto the first
    // button.
    constexpr double kWordY = 115, kRibbonTop = 136, kRibbonBottom = 170;
    // Half 1 paints only the upper word and returns, and any other value paints the ribbon half.
    // Neither paints a background, so one can lie over the other.
    if (half == 1) {
        // Speed lines trailing to the left.
        for (int i = 0; i < 4; ++i) {
            const double y = kWordY - 13 + i * 9;
            cairo_move_to(cr, 6, y);
            // Each line ends 6 points sooner than the one above, following the slant of the italic
            // letters.
            cairo_line_to(cr, 40 - i * 6, y);
        }
        setColour(cr, kYellow.withAlpha(0.8));
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        TextStyle style;
        style.font = "DejaVu Sans";
        style.italic = true;
        style.size = 48;
        style.fill = kYellow.lighter(0.3);
        style.fillBottom = kOrange;
        style.outlineWidth = 4.5;
        style.letterSpacing = 1;
        // The limit of 42 around y 115 ends at 136, where the ribbon of the other half begins, so
        // the two words meet without covering each other.
        drawText(cr, word, w / 2 + 6, kWordY, style, w - 30, 42);
        return;
    }
    // A slanted ribbon with chequered ends.
    auto ribbon = [&] {
        // Inside this function the name hides the ribbon painter above. It makes the slanted
        // outline twice, for the fill with its border and again for the clip.
        cairo_new_path(cr);
        cairo_move_to(cr, 30, kRibbonTop + 3);
        cairo_line_to(cr, w - 8, kRibbonTop);
        cairo_line_to(cr, w - 22, kRibbonBottom - 3);
        cairo_line_to(cr, 14, kRibbonBottom);
        cairo_close_path(cr);
    };
    cairo_save(cr);
    ribbon();
    fillVertical(cr, kRibbonTop, kRibbonBottom, kRed.lighter(0.25), kRed.darker(0.3), true);
    inkStroke(cr, 3);
    ribbon();
    // Cuts the two chequered blocks, which are plain upright rectangles, to the ribbon's slanted
    // ends.
    cairo_clip(cr);
    const double ribbonHeight = kRibbonBottom - kRibbonTop;
    chequer(cr, 10, kRibbonTop - 2, 26, ribbonHeight + 4, 6.5, kInk, kWhite);
    chequer(cr, w - 40, kRibbonTop - 2, 34, ribbonHeight + 4, 6.5, kInk, kWhite);
    shine(cr, 24, kRibbonTop + 2, w - 40, 11, 3, 0.35);
    cairo_restore(cr);
    TextStyle style;
    style.font = "DejaVu Sans";
    style.italic = true;
    style.size = 27;
    style.outlineWidth = 3;
    style.letterSpacing = 4;
    // At 250 points the word may run from 47 to 207, between the left chequer's end at 36 and the
    // right one's start at 210.
    drawText(cr, word, w / 2 + 2, (kRibbonTop + kRibbonBottom) / 2, style, w - 90, 29);
}

// Team k is centred at (k - 1) * 60 + 30, so team 1 is at 30 and team 13 at 750. At scale 0.82 a
// kart is about 72 long and fits its 80-point frame, shadow included.
void paintKartIcons(cairo_t* cr) {
    // 13 frames of 60x80 along the top row: frame k is team k, nose up.
    for (int k = 1; k <= 13; ++k) kartTop(cr, (k - 1) * 60 + 30, 40, 0.82, teamLook(k), 0);
}

// Draws only translucent paint over an otherwise clear picture, so the bar underneath stays
// visible through it.
void paintProgress(cairo_t* cr, double w, double h, const std::string& label) {
    // Glass over the red segments: a shine on top and a darker bottom edge, the label on the right.
    roundedRect(cr, 2, 2, w - 4, h * 0.45, 4);
    fillVertical(cr, 2, 2 + h * 0.45, Rgb{1, 1, 1, 0.55}, Rgb{1, 1, 1, 0.05});
    cairo_rectangle(cr, 2, h * 0.7, w - 4, h * 0.3 - 2);
    fillVertical(cr, h * 0.7, h - 2, Rgb{0, 0, 0, 0}, Rgb{0, 0, 0, 0.3});
    // Seven lines divide the width into eight equal segments, 40.5 points each at a width of 324.
    for (int i = 1; i < 8; ++i) {
        cairo_move_to(cr, w * i / 8, 3);
        cairo_line_to(cr, w * i / 8, h - 3);
    }
    setColour(cr, Rgb{1, 1, 1, 0.25});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TextStyle style;
    style.size = h * 0.5;
    style.outlineWidth = 2;
    drawText(cr, label, w / 2, h / 2, style, w * 0.5, h * 0.8);
}

// --- Glyphs the icon buttons need beyond the library's ---

void infoGlyph(cairo_t* cr, double cx, double cy, double size) {
    TextStyle style;
    // The serif face gives the letter its feet, which reads as an information sign. It is one of
    // the faces houseFontsInstalled checks for.
    style.font = "DejaVu Serif";
    style.size = size * 1.1;
    style.outlineWidth = size * 0.08;
    style.shadow = false;
    drawText(cr, "i", cx, cy + size * 0.02, style);
}

// Four small rounded tiles in a 2 by 2 block centred on (cx, cy), the two diagonals in different
// colours.
void moreGlyph(cairo_t* cr, double cx, double cy, double size) {
    // For a size of 20 a tile is 8.4 and the gap 2, so the block is 18.8 wide and stays within its
    // size.
    const double s = size * 0.42, gap = size * 0.1;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            roundedRect(cr, cx - s - gap / 2 + c * (s + gap), cy - s - gap / 2 + r * (s + gap), s,
                        s, s * 0.25);
            setColour(cr, (r + c) % 2 ? kYellow : kWhite);
            cairo_fill_preserve(cr);
            inkStroke(cr, size * 0.07);
        }
}

void socialGlyph(cairo_t* cr, double cx, double cy, double size) {
    // A speech bubble with a heart: the maker's page where players talk.
    const double s = size / 2;
    roundedRect(cr, cx - s, cy - s * 0.8, s * 2, s * 1.3, s * 0.4);
    // The tail is left open: cairo closes it for the fill, while the stroke follows just its two
    // slanted sides.
    cairo_move_to(cr, cx - s * 0.4, cy + s * 0.45);
    cairo_line_to(cr, cx - s * 0.7, cy + s * 0.95);
    cairo_line_to(cr, cx + s * 0.05, cy + s * 0.45);
    setColour(cr, kWhite);
    cairo_fill_preserve(cr);
    inkStroke(cr, size * 0.08);
    cairo_new_path(cr);
    const double hy = cy - s * 0.15, hs = s * 0.36;
    // The heart starts at its lower tip, goes up the left side to the dip and back down the right.
    // The two curves mirror each other about cx.
    cairo_move_to(cr, cx, hy + hs * 0.9);
    cairo_curve_to(cr, cx - hs * 1.6, hy - hs * 0.1, cx - hs * 0.6, hy - hs * 1.4, cx,
                   hy - hs * 0.45);
    cairo_curve_to(cr, cx + hs * 0.6, hy - hs * 1.4, cx + hs * 1.6, hy - hs * 0.1, cx,
                   hy + hs * 0.9);
    setColour(cr, kPink);
    cairo_fill(cr);
}

void shieldGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double s = size / 2;
    cairo_new_path(cr);
    // Runs clockwise from the top point. The left side repeats the right one's offsets with the
    // sign of x reversed and the order turned round, so both sides must be edited together.
    cairo_move_to(cr, cx, cy - s);
    cairo_curve_to(cr, cx + s * 0.5, cy - s * 0.7, cx + s * 0.8, cy - s * 0.75, cx + s * 0.85,
                   cy - s * 0.72);
    cairo_curve_to(cr, cx + s * 0.9, cy + s * 0.1, cx + s * 0.5, cy + s * 0.7, cx, cy + s);
    cairo_curve_to(cr, cx - s * 0.5, cy + s * 0.7, cx - s * 0.9, cy + s * 0.1, cx - s * 0.85,
                   cy - s * 0.72);
    cairo_curve_to(cr, cx - s * 0.8, cy - s * 0.75, cx - s * 0.5, cy - s * 0.7, cx, cy - s);
    cairo_close_path(cr);
    fillVertical(cr, cy - s, cy + s, kWhite, kSilver, true);
    inkStroke(cr, size * 0.07);
    checkGlyph(cr, cx, cy, size * 0.55, kGreen);
}

// Draws the round face, then the glyph, then the optional label over both. The glyph size g is
// half the button, and each case adjusts it, because the shapes fill their height differently.
void paintIconButton(cairo_t* cr, double w, double h, const ArtSpec& spec) {
    const double size = std::min(w, h);
    const double r = size * 0.46;
    // The disc sits 0.01 of the size above the middle; a 40-point button has its centre at 19.6
    // and a radius of 18.4.
    const double cx = w / 2, cy = h / 2 - size * 0.01;
    roundButton(cr, cx, cy, r, spec.colour);
    const double g = size * 0.5;
    switch (spec.glyph) {
        case Glyph::Gear:
            gearGlyph(cr, cx, cy, g * 1.1);
            break;
        case Glyph::Info:
            infoGlyph(cr, cx, cy, g);
            break;
        case Glyph::More:
            moreGlyph(cr, cx, cy, g);
            break;
        case Glyph::Star:
            // A five-pointed star reaches its full radius upward but only about 0.81 of it
            // downward, so it is lowered a little to look centred.
            starPath(cr, cx, cy + g * 0.05, g * 0.62, g * 0.27, 5);
            setColour(cr, kWhite);
            cairo_fill_preserve(cr);
            inkStroke(cr, g * 0.09);
            break;
        case Glyph::Social:
            socialGlyph(cr, cx, cy, g * 1.05);
            break;
        case Glyph::Back:
            arrowGlyph(cr, cx - g * 0.05, cy, g * 1.05, Direction::Left);
            break;
        case Glyph::Pause:
            pauseGlyph(cr, cx, cy, g * 0.95);
            break;
        case Glyph::Close:
            closeGlyph(cr, cx, cy, g * 0.75);
            break;
        case Glyph::Privacy:
            // Raised by 0.22 g to make room for the label, which this button carries in the table.
            shieldGlyph(cr, cx, cy - g * 0.22, g * 0.85);
            break;
        case Glyph::Up:
            arrowGlyph(cr, cx, cy, g * 1.05, Direction::Up);
            break;
        case Glyph::Down:
            arrowGlyph(cr, cx, cy, g * 1.05, Direction::Down);
            break;
        case Glyph::First:
            doubleArrowGlyph(cr, cx, cy, g * 1.05, Direction::Up);
            break;
        case Glyph::Last:
            doubleArrowGlyph(cr, cx, cy, g * 1.05, Direction::Down);
            break;
        // Particle marks, banner marks and None leave the button's face bare.
        default:
            break;
    }
    if (!spec.label.empty()) {
        TextStyle style;
        style.size = size * 0.17;
        style.outlineWidth = 1.2;
        // The text is centred 0.58 r below the disc's middle and limited to 1.7 r, 39.1 points on
        // a 50-point button.
        drawText(cr, spec.label, cx, cy + r * 0.58, style, r * 1.7);
    }
}

// The font size, corner radius and padding grow with the height up to a limit. A 150-high tip
// panel gets radius 12, size 22 and padding 10; the 40-high strips get 10, 13.6 and 4.8.
void paintWords(cairo_t* cr, double w, double h, const ArtSpec& spec) {
    const double radius = std::min(12.0, h * 0.25);
    panel(cr, 1.5, 1.5, w - 3, h - 3, radius, kPanel, spec.colour.withAlpha(0.9));
    TextStyle style;
    style.size = std::min(22.0, h * 0.34);
    style.outlineWidth = 1.6;
    style.lineSpacing = 1.05;
    const double pad = std::min(10.0, h * 0.12);
    // The top offset of 0.6 pad and the height less 1.2 pad leave equal margins above and below.
    // The label goes in as markup, so broken tags in the table would show up here.
    drawParagraph(cr, spec.label, pad, pad * 0.6, w - 2 * pad, h - 1.2 * pad, style);
}

void paintCaption(cairo_t* cr, double w, double h, const ArtSpec& spec) {
    TextStyle style;
    style.font = "DejaVu Sans";
    style.italic = true;
    style.size = h * 0.55;
    style.fill = spec.colour;
    // A bottom colour with alpha above 0 switches the letters from a flat fill to a gradient.
    style.fillBottom = spec.colour.darker(0.2);
    style.outlineWidth = std::max(1.2, h * 0.07);
    // The size set above is the starting point; a long caption shrinks to the picture's width less
    // 4 points.
    drawText(cr, spec.label, w / 2, h / 2, style, w - 4, h * 0.9);
}

void paintTitle(cairo_t* cr, double w, double h, const ArtSpec& spec) {
    // Short speed streaks either side of the lettering, then the lettering. A title whose ends
    // its screen covers (the result banner's flag and cup) has no streaks.
    const bool narrowed = spec.letteringWidth > 0;
    // Each pass adds one streak on either side, mirrored about the middle and shorter than the one
    // before. The test for narrowed stops the loop at once, so the stroke below finds no path and
    // draws nothing.
    for (int i = 0; i < 3 && !narrowed; ++i) {
        const double y = h * (0.35 + i * 0.15);
        cairo_move_to(cr, w * 0.03 + i * 4, y);
        cairo_line_to(cr, w * 0.13 + i * 2, y);
        cairo_move_to(cr, w * 0.87 - i * 2, y);
        cairo_line_to(cr, w * 0.97 - i * 4, y);
    }
    setColour(cr, spec.accent.withAlpha(0.75));
    cairo_set_line_width(cr, std::max(1.0, h * 0.06));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // A width of 0 means four fifths of the picture: 192 of 240, from 24 to 216. The result banner
    // asks for 120, so its words run from 60 to 180.
    const double lettering = narrowed ? spec.letteringWidth : w * 0.8;
    titleText(cr, spec.label, (w - lettering) / 2, 0, lettering, h, spec.colour, spec.accent);
}

// Shades the places for eight rows and writes the heading; the names and points are not part of
// the picture.
void paintStandingsPanel(cairo_t* cr, double w, double h, const std::string& title) {
    panel(cr, 1, 1, w - 2, h - 2, 8);
    for (int r = 0; r < 8; ++r) {
        if (r % 2) continue;
        // Rows are 15 apart and centred at 24 + 15 r, so the first band covers 16.5 to 31.5. Only
        // even r is shaded, and text laid over the panel has to use the same spacing.
        cairo_rectangle(cr, 4, 24 + 15 * r - 7.5, w - 8, 15);
        setColour(cr, Rgb{1, 1, 1, 0.08});
        cairo_fill(cr);
    }
    TextStyle head;
    head.size = 11;
    head.fill = kYellow;
    head.outlineWidth = 1.5;
    drawText(cr, title, w / 2, 9, head, w - 10, 14);
}

}  // namespace

// Sends a spec to the painter for its kind, on a canvas that must have the spec's width and
// height. The switch has a case for each Kind and no default, so a compiler that warns about
// unhandled enum values points out a new kind without a painter.
void paint(Canvas& canvas, const ArtSpec& spec) {
    cairo_t* cr = canvas.cr();
    const double w = spec.width, h = spec.height;
    // Painters change caps, dashes, clips and colours, some without restoring them. This pair
    // hands the canvas back with the state it came with.
    cairo_save(cr);
    switch (spec.kind) {
        case Kind::Button:
            // The button is inset by a point at the top and sides and by two at the bottom.
            button(cr, 1, 1, w - 2, h - 3, spec.colour, spec.label);
            break;
        case Kind::IconButton:
            paintIconButton(cr, w, h, spec);
            break;
        case Kind::Title:
            paintTitle(cr, w, h, spec);
            break;
        case Kind::Words:
            paintWords(cr, w, h, spec);
            break;
        case Kind::Caption:
            paintCaption(cr, w, h, spec);
            break;
        case Kind::KartSheet:
            for (int frame = 0; frame < 3; ++frame) {
                // Frame order is straight, left, right, and has to match the frames the game picks
                // from the sheet.
                const int steer = frame == 0 ? 0 : (frame == 1 ? -1 : 1);
                // Centres at 25, 75 and 125 put one kart in each 50-point frame.
                kartTop(cr, 25 + 50 * frame, 50, 1.0, teamLook(spec.number), steer);
            }
            break;
        case Kind::KartIcons:
            paintKartIcons(cr);
            break;
        case Kind::CarSide:
            carSide(cr, teamLook(spec.number));
            break;
        case Kind::CarTop:
            carTop(cr, teamLook(spec.number));
            break;
        case Kind::Particle:
            paintParticle(canvas, spec.glyph);
            break;
        case Kind::StartLine:
            // A cell of a third of the width gives three columns; the 30 by 160 strip becomes 3 by
            // 16 squares of 10 points.
            chequer(cr, 0, 0, w, h, w / 3);
            break;
        case Kind::StartMarker:
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 1.5);
            setColour(cr, kInk.withAlpha(0.6));
            cairo_fill(cr);
            // Strips 2.5 thick at the top, left and right form a bracket that is open at the
            // bottom, over a dark backing that keeps the white visible on light ground.
            roundedRect(cr, 1.5, 1.5, w - 3, 2.5, 1);
            roundedRect(cr, 1.5, 1.5, 2.5, h - 3, 1);
            roundedRect(cr, w - 4, 1.5, 2.5, h - 3, 1);
            setColour(cr, kWhite);
            cairo_fill(cr);
            break;
        case Kind::Target:
            paintTarget(cr, w);
            break;
        case Kind::SteerButton:
            paintSteerButton(cr, w, spec.number);
            break;
        case Kind::MapDot:
            cairo_arc(cr, w / 2, h / 2, w * 0.38, 0, 2 * kPi);
            setColour(cr, spec.colour);
            cairo_fill_preserve(cr);
            // The rim contrasts with the dot: yellow has a luminance of about 0.81 and gets ink,
            // red about 0.33 and gets white.
            setColour(cr, spec.colour.luminance() > 0.5 ? kInk : kWhite);
            cairo_set_line_width(cr, w * 0.14);
            cairo_stroke(cr);
            break;
        case Kind::LightsPanel:
            paintLightsPanel(cr);
            break;
        case Kind::Lamp:
            paintLamp(cr, w, spec.number == 1);
            break;
        case Kind::Banner:
            paintBanner(cr, w, h, spec.colour, spec.label, spec.glyph);
            break;
        case Kind::Tyre:
            // A radius of 0.48 of the width leaves a small margin, so the outline is not cut at
            // the picture's edge.
            paintTyre(cr, w / 2, h / 2, w * 0.48);
            break;
        case Kind::TyreGlow:
            // The glow fades to nothing at the edge of the picture, with a thin yellow ring drawn
            // inside it.
            softBlob(cr, w / 2, h / 2, w * 0.5, kOrange.withAlpha(0.9));
            cairo_arc(cr, w / 2, h / 2, w * 0.36, 0, 2 * kPi);
            setColour(cr, kYellow);
            cairo_set_line_width(cr, w * 0.06);
            cairo_stroke(cr);
            break;
        case Kind::Coin:
            coinGlyph(cr, w / 2, h / 2, w * 0.48);
            break;
        case Kind::Cup:
            paintCup(cr, w, spec.number);
            break;
        case Kind::Medal:
            badge(cr, w / 2, h / 2, w * 0.45, placeMetal(spec.number), std::to_string(spec.number));
            break;
        case Kind::Flag:
            paintFlag(cr, spec.number);
            break;
        case Kind::ChampionFrame:
            colourFrame(cr, w, h, kSilver);
            helmetGlyph(cr, w / 2, h * 0.45, w * 0.62, kWhite, kInk);
            break;
        case Kind::ChampionPlace:
            paintChampionPlace(cr, w, h, spec.number);
            break;
        case Kind::OnlinePlace:
            // Online races have two places here: 1 is the win, and any other number gives the
            // second-place picture. Unlike the championship standings, both bring their own frame.
            if (spec.number == 1) {
                colourFrame(cr, w, h, kGold);
                trophyGlyph(cr, w / 2, h * 0.45, w * 0.62, kGold);
                ribbon(cr, w / 2, h * 0.84, w * 0.8, h * 0.15, kRed, "YOU WIN!");
            } else {
                colourFrame(cr, w, h, kSilver);
                helmetGlyph(cr, w / 2, h * 0.43, w * 0.6, kWhite, kInk);
                ribbon(cr, w / 2, h * 0.84, w * 0.8, h * 0.15, kBlue, "2ND PLACE");
            }
            break;
        case Kind::StandingsPanel:
            paintStandingsPanel(cr, w, h, spec.label);
            break;
        case Kind::PrizeTable:
            paintPrizeTable(cr, w, h, spec.number, spec.label);
            break;
        case Kind::WeatherIcon:
            // Only 1 means rain; other values draw the sun.
            paintWeather(cr, w, spec.number == 1);
            break;
        case Kind::ConfigPreview:
            paintConfig(cr, w, h, spec.number);
            break;
        case Kind::Progress:
            paintProgress(cr, w, h, spec.label);
            break;
        case Kind::MenuBackground:
            paintMenuBackground(canvas);
            break;
        case Kind::MakerTile:
            paintMakerTile(cr, w);
            break;
        case Kind::MakerLogo:
            paintMakerLogo(cr, w, h, spec.label);
            break;
        case Kind::LogoWord:
            paintLogoWord(cr, w, h, spec.number, spec.label);
            break;
    }
    cairo_restore(cr);
}

}  // namespace art
