// The drawing library of the content pipeline: one look for every picture of the game.
//
// Pictures are drawn in content points (the units the scenes draw them in) onto a canvas whose
// pixels are `density` times as many, 2 by default, so that art stays sharp in the 960x640
// window. Everything here is deterministic: the same call draws the same pixels on every
// machine with the same Debian packages (random texture comes from a seeded generator).
//
// The look: bold rounded shapes with a dark ink outline, bright arcade colours, a glossy shine
// on buttons, white condensed bold lettering with an ink outline and a drop shadow.
#pragma once

#include "tools/common/rng.h"

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace art {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;  // each 0..1

    static constexpr Rgb hex(std::uint32_t rgb, double alpha = 1) {
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
                alpha};
    }
    static constexpr Rgb bytes(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    Rgb mix(const Rgb& other, double t) const;  // t 0 = this, 1 = other
    Rgb lighter(double t) const { return mix(Rgb{1, 1, 1, a}, t); }
    Rgb darker(double t) const { return mix(Rgb{0, 0, 0, a}, t); }
    Rgb withAlpha(double alpha) const { return {r, g, b, alpha}; }
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

// The arcade palette every picture draws from.
namespace palette {
inline constexpr Rgb kInk = Rgb::hex(0x14122b);          // outlines and shadows
inline constexpr Rgb kNight = Rgb::hex(0x1b1f4a);        // dark backgrounds
inline constexpr Rgb kPanel = Rgb::hex(0x0d1030, 0.82);  // translucent panels
inline constexpr Rgb kWhite = Rgb::hex(0xffffff);
inline constexpr Rgb kRed = Rgb::hex(0xf0282e);
inline constexpr Rgb kOrange = Rgb::hex(0xff8a00);
inline constexpr Rgb kYellow = Rgb::hex(0xffd21f);
inline constexpr Rgb kGold = Rgb::hex(0xf5b700);
inline constexpr Rgb kGreen = Rgb::hex(0x29c94a);
inline constexpr Rgb kLime = Rgb::hex(0x9be22d);
inline constexpr Rgb kCyan = Rgb::hex(0x1fc8ff);
inline constexpr Rgb kBlue = Rgb::hex(0x2166ff);
inline constexpr Rgb kPurple = Rgb::hex(0x8e44ff);
inline constexpr Rgb kPink = Rgb::hex(0xff3e9a);
inline constexpr Rgb kGrey = Rgb::hex(0x8a8fa8);
inline constexpr Rgb kSilver = Rgb::hex(0xc9d1dc);
inline constexpr Rgb kBronze = Rgb::hex(0xcd7f32);
inline constexpr Rgb kTyre = Rgb::hex(0x1d1d22);
}  // namespace palette

// Deterministic random numbers (SplitMix64).
using Rng = tools::Rng;

// Smooth value noise in [0, 1]; with a period it tiles seamlessly every `period` units.
class ValueNoise {
  public:
    explicit ValueNoise(std::uint32_t seed, int period = 0);
    double at(double x, double y) const;
    // Sum of `octaves` layers, each twice as fine and half as strong.
    double fractal(double x, double y, int octaves) const;

  private:
    double lattice(int x, int y) const;
    std::uint32_t seed_;
    int period_;
};

// A picture being drawn: a transparent ARGB surface of (width x density) by (height x density)
// pixels, with the context scaled so that drawing happens in points.
class Canvas {
  public:
    Canvas(double width, double height, double density = 2.0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    double width() const { return width_; }    // points
    double height() const { return height_; }  // points
    double density() const { return density_; }
    int pixelWidth() const;
    int pixelHeight() const;

    // Writes the picture; the folder is made when missing. False (with `error`) on failure.
    bool savePng(const std::filesystem::path& path, std::string* error) const;
    // JPEG has no transparency: the picture is laid on `background` first. Quality 1..100.
    bool saveJpeg(const std::filesystem::path& path, int quality, std::string* error,
                  Rgb background = palette::kInk) const;

  private:
    double width_, height_, density_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// --- Paths and fills ---
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void setColour(cairo_t* cr, const Rgb& c);
// Fills the current path with a vertical gradient from `top` at y0 to `bottom` at y1; keeps the
// path when `preserve`.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom,
                  bool preserve = false);
void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgb& inner, const Rgb& outer,
                bool preserve = false);
// Strokes the current path with the ink outline of the house style.
void inkStroke(cairo_t* cr, double width, bool preserve = false);
// A regular star (or a burst with `points` spikes).
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotationDeg = -90);
// A soft blob for smoke, dust and spray: a radial gradient that fades to nothing.
void softBlob(cairo_t* cr, double cx, double cy, double r, const Rgb& centre);
// Fills the rectangle with fractal noise between two colours (grass, asphalt, gravel).
void noiseFill(Canvas& canvas, double x, double y, double w, double h, const Rgb& low,
               const Rgb& high, double featurePoints, std::uint32_t seed, int octaves = 4,
               int tilePeriodPoints = 0);

// --- Lettering ---
struct TextStyle {
    std::string font = "DejaVu Sans Condensed";  // family
    bool bold = true;
    bool italic = false;
    double size = 16;  // points; shrunk to fit when a box is given
    Rgb fill = palette::kWhite;
    Rgb fillBottom{0, 0, 0, 0};  // alpha > 0: vertical gradient from `fill` down to this
    Rgb outline = palette::kInk;
    double outlineWidth = 2.5;  // points, 0 = none
    bool shadow = true;         // ink drop shadow below right
    double lineSpacing = 1.0;   // multiplier
    double letterSpacing = 0;   // points between letters
    enum class Align { Left, Centre, Right } align = Align::Centre;
};

struct TextExtent {
    double width = 0, height = 0;  // points
};

// Whether the faces the house style draws with are installed (DejaVu Sans and DejaVu Sans
// Condensed, bold, upright and oblique, and DejaVu Serif bold). Pango would quietly substitute
// another face, and the pictures would then differ from machine to machine. On false, `missing`
// names the first font file not found.
bool houseFontsInstalled(std::string* missing);

// Size the text would take on one line (or wrapped to `wrapWidth` when above 0).
TextExtent measureText(cairo_t* cr, std::string_view text, const TextStyle& style,
                       double wrapWidth = 0);
// Draws the text centred on (cx, cy), shrinking the size until it fits `maxWidth` x `maxHeight`
// (0 = no limit). Lines break at "\n" only. Returns the size used.
double drawText(cairo_t* cr, std::string_view text, double cx, double cy, TextStyle style,
                double maxWidth = 0, double maxHeight = 0);
// Draws a paragraph wrapped to the box, vertically centred, shrinking until it fits. Pango
// markup is allowed (<span foreground="#ffd21f">...</span>, <b>).
double drawParagraph(cairo_t* cr, std::string_view markup, double x, double y, double w, double h,
                     TextStyle style);

// --- House-style pieces ---
// A rounded button: ink outline, vertical gradient of `base`, glossy top shine, label.
void button(cairo_t* cr, double x, double y, double w, double h, const Rgb& base,
            std::string_view label, double labelSize = 0);
// A round button with a glossy face; the caller draws the glyph after.
void roundButton(cairo_t* cr, double cx, double cy, double r, const Rgb& base);
// A translucent dark panel with a light rim.
void panel(cairo_t* cr, double x, double y, double w, double h, double radius,
           const Rgb& fill = palette::kPanel, const Rgb& rim = Rgb::hex(0xffffff, 0.55));
// A round badge with a number or short text (medals, place markers).
void badge(cairo_t* cr, double cx, double cy, double r, const Rgb& base, std::string_view text);
// A title word in the house style: gradient letters, heavy outline and shadow, fitted to the box.
void titleText(cairo_t* cr, std::string_view text, double x, double y, double w, double h,
               const Rgb& top = palette::kYellow, const Rgb& bottom = palette::kOrange);
// Glossy highlight over the upper part of a rounded shape.
void shine(cairo_t* cr, double x, double y, double w, double h, double radius,
           double strength = 0.45);

// --- Glyphs (white with ink outline unless stated), centred, `size` = their height ---
enum class Direction { Left, Right, Up, Down };
void arrowGlyph(cairo_t* cr, double cx, double cy, double size, Direction dir,
                const Rgb& fill = palette::kWhite);
void doubleArrowGlyph(cairo_t* cr, double cx, double cy, double size, Direction dir);
void gearGlyph(cairo_t* cr, double cx, double cy, double size);
void pauseGlyph(cairo_t* cr, double cx, double cy, double size);
void closeGlyph(cairo_t* cr, double cx, double cy, double size);
void checkGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& fill = palette::kWhite);
void coinGlyph(cairo_t* cr, double cx, double cy, double r);
void trophyGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& metal);
void helmetGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& shell,
                 const Rgb& stripe);
void cloudGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& fill);
void sunGlyph(cairo_t* cr, double cx, double cy, double size);
// A chequered rectangle of `cell`-point squares (the flag of the finish line).
void chequer(cairo_t* cr, double x, double y, double w, double h, double cell,
             const Rgb& dark = palette::kInk, const Rgb& light = palette::kWhite);

}  // namespace art
