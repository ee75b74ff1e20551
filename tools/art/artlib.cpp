/*
 * Supplies the drawing tools the pictures are built from: a canvas that saves itself as PNG or
 * JPEG, noise, gradient fills, fitted lettering, and ready-made buttons, panels and glyphs. A
 * Canvas owns a pixel surface and a cairo context scaled by its density, so drawing code works in
 * points while noiseFill and the savers work in pixels. Path helpers add to the context's current
 * path and a fill or stroke uses it up, so a path left over would join the next shape. Lettering
 * passes from applyStyle through a fitting loop to paintLayout. Larger pieces are layered back to
 * front, which makes the order of their steps matter.
 */
#include "tools/art/artlib.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Creates the missing folders above a file that is about to be written. A bare file name has no
// parent and needs nothing. `error` may be null.
bool makeParent(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    // The result is judged by ec, not by the return value, because create_directories also returns
    // false when the folder was there already.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot make " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Lettering must not depend on the screen the tool happens to run on: no hinting, grey
// antialiasing, unhinted metrics.
void setFontOptions(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // With rounded metrics the advance of a letter would jump between whole pixels. Unrounded, the
    // width of a text shrinks evenly with its size, which suits the fitting loops below.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    // Pango has taken its own copy by now, so the options can go.
    cairo_font_options_destroy(options);
}

// Owns one Pango layout for the length of a scope. Copying is forbidden because two owners would
// release the same object twice.
struct Layout {
    PangoLayout* layout;
    explicit Layout(cairo_t* cr) : layout(pango_cairo_create_layout(cr)) {
        setFontOptions(pango_layout_get_context(layout));
        // The layout was created before the font options were set, so it must be told to drop
        // whatever it derived from the old ones.
        pango_layout_context_changed(layout);
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

void applyStyle(PangoLayout* layout, const TextStyle& style, double size) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.font.c_str());
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    // An absolute size is in the units of the drawing, so it does not depend on a screen
    // resolution. Pango counts in fractions of PANGO_SCALE, which is why lengths are multiplied
    // here and divided in logicalExtent.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.letterSpacing != 0)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(style.letterSpacing * PANGO_SCALE)));
    // Replaces all attributes the layout had, including colours that came from markup. That is why
    // drawParagraph sets its markup after calling this.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Pango wants the extra gap between lines, not a factor: a lineSpacing of 1.2 at size 20 adds
    // 4 points.
    pango_layout_set_spacing(layout,
                             static_cast<int>((style.lineSpacing - 1.0) * size * PANGO_SCALE));
    PangoAlignment align = PANGO_ALIGN_CENTER;
    if (style.align == TextStyle::Align::Left) align = PANGO_ALIGN_LEFT;
    if (style.align == TextStyle::Align::Right) align = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, align);
}

// Measures the logical box, which covers the full line height whatever letters the text has, so
// positions do not shift with the wording. Outline and shadow are not part of it; drawText adds
// room for the outline itself.
TextExtent logicalExtent(PangoLayout* layout) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE,
            static_cast<double>(logical.height) / PANGO_SCALE};
}

// Shadow, outline and fill of the laid-out text whose top left lies at (x, y).
void paintLayout(cairo_t* cr, PangoLayout* layout, double x, double y, const TextStyle& style,
                 double size) {
    const TextExtent extent = logicalExtent(layout);
    // The outline width is meant for style.size and shrinks along with the text: 3 points at size
    // 20 become 1.5 at size 10. The floor of 1 keeps a tiny or zero style size from blowing up the
    // division.
    const double outline = style.outlineWidth * size / std::max(style.size, 1.0);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (style.shadow) {
        // The offset grows with the text, 1.4 points at size 20, but stays at 0.8 or more so that
        // small lettering still shows a shadow.
        const double d = std::max(0.8, size * 0.07);
        cairo_new_path(cr);
        cairo_move_to(cr, x + d * 0.6, y + d);
        pango_cairo_layout_path(cr, layout);
        setColour(cr, style.outline.withAlpha(style.outline.a * 0.55));
        if (outline > 0) {
            cairo_set_line_width(cr, outline * 2);
            // The shadow gets the outline's width too; otherwise it would be thinner than the
            // outlined letters and largely hidden behind them.
            cairo_stroke_preserve(cr);
        }
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    if (outline > 0) {
        setColour(cr, style.outline);
        // A stroke lies half inside and half outside the contour, and the fill painted next covers
        // the inner half. Doubling the width leaves the wanted outline visible outside the
        // letters.
        cairo_set_line_width(cr, outline * 2);
        cairo_stroke_preserve(cr);
    }
    // An opaque or partly opaque fillBottom asks for a gradient; with alpha 0 the text gets one
    // colour. The gradient fills the path that the stroke above preserved.
    if (style.fillBottom.a > 0) {
        // The letters do not fill the whole line box, so the gradient runs over its middle part.
        // In a box 40 points high it goes from 6 to 34 and both end colours show on the letters.
        fillVertical(cr, y + extent.height * 0.15, y + extent.height * 0.85, style.fill,
                     style.fillBottom);
    } else {
        // Drawn as text rather than as a path, so that coloured spans of markup keep their colour.
        cairo_new_path(cr);
        setColour(cr, style.fill);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    }
    // Leave no current point behind: the next arc would draw a line from it.
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace

// --- Rgb, ValueNoise ---

Rgb Rgb::mix(const Rgb& o, double t) const {
    // t = 0 gives this colour and t = 1 the other, alpha included. t is not clamped, so a value
    // outside that range goes beyond both colours.
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

ValueNoise::ValueNoise(std::uint32_t seed, int period) : seed_(seed), period_(period) {}

// Gives each whole-number grid point a fixed pseudo-random value from 0 to 1. It depends on
// nothing but the seed and the coordinates, so a picture comes out the same on each run.
double ValueNoise::lattice(int x, int y) const {
    if (period_ > 0) {
        // The remainder of a negative number is negative in C++, so the period is added and the
        // remainder taken again: with period 4, x = -1 gives -1, then 3, the same point as x = 3.
        x = ((x % period_) + period_) % period_;
        y = ((y % period_) + period_) % period_;
    }
    std::uint32_t h = seed_ * 0x9e3779b1u ^ static_cast<std::uint32_t>(x) * 0x85ebca6bu ^
                      static_cast<std::uint32_t>(y) * 0xc2b2ae35u;
    // Shifts and multiplications spread each input bit over the word; without them neighbouring
    // grid points would get visibly related values. The arithmetic is unsigned, so overflow simply
    // wraps.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // Keeps 24 bits and divides by their largest value, so both 0 and 1 can occur.
    return (h & 0xffffff) / static_cast<double>(0xffffff);
}

double ValueNoise::at(double x, double y) const {
    // floor, not a plain cast, which would round towards zero: x = -0.25 has to fall into cell -1
    // with fx = 0.75, or the pattern would mirror around zero.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Flattens the blend near the grid points so that cell edges do not show as creases: a quarter
    // of the way, fx = 0.25, counts as about 0.16.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0), b = lattice(x0 + 1, y0);
    const double c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
    // Blends along the upper edge of the cell first, then moves by sy towards the same blend along
    // the lower edge.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds up layers of noise, each twice as fine and half as strong as the one before. Three octaves
// weigh 1, 0.5 and 0.25, and dividing by their sum of 1.75 brings the result back into 0 to 1. At
// least one octave is needed, as the sum would otherwise be zero.
double ValueNoise::fractal(double x, double y, int octaves) const {
    double sum = 0, weight = 1, total = 0, scale = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is its own noise so that the layers do not line up.
        ValueNoise layer(seed_ + 7919u * static_cast<std::uint32_t>(i),
                         period_ > 0 ? period_ << i : 0);
        // The layer's period doubles along with the scale, so all octaves repeat over the same
        // distance. With period 4 the third octave has period 16 at scale 4, again 4 units, and
        // the tile stays seamless.
        sum += weight * layer.at(x * scale, y * scale);
        total += weight;
        weight *= 0.5;
        scale *= 2;
    }
    return sum / total;
}

// --- Canvas ---

Canvas::Canvas(double width, double height, double density)
    : width_(width), height_(height), density_(density) {
    // The surface starts out fully transparent. At density 2 a picture of 150 by 75 points gets
    // 300 by 150 pixels; fractions are rounded to the nearest pixel.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                          static_cast<int>(std::lround(width * density)),
                                          static_cast<int>(std::lround(height * density)));
    cr_ = cairo_create(surface_);
    // From here on coordinates, line widths and font sizes are in points. Code that touches the
    // pixels directly has to multiply by the density itself.
    cairo_scale(cr_, density, density);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

int Canvas::pixelWidth() const {
    return cairo_image_surface_get_width(surface_);
}
int Canvas::pixelHeight() const {
    return cairo_image_surface_get_height(surface_);
}

// Creates the folder if needed and writes the surface with its transparency. On failure `error`,
// which may be null, receives the reason.
bool Canvas::savePng(const std::filesystem::path& path, std::string* error) const {
    if (!makeParent(path, error)) return false;
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = std::string("cannot write PNG: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

// JPEG has no alpha, so the picture is first painted over a solid background on a second surface
// and that one is saved. The canvas itself stays unchanged.
bool Canvas::saveJpeg(const std::filesystem::path& path, int quality, std::string* error,
                      Rgb background) const {
    if (!makeParent(path, error)) return false;
    const int w = pixelWidth(), h = pixelHeight();
    cairo_surface_t* flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(flat);
    // Alpha is forced to 1 so that a translucent background colour cannot let the black of the
    // fresh surface through.
    setColour(cr, background.withAlpha(1));
    cairo_paint(cr);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may still hold back drawing; the pixels are read directly from here on, so it has to
    // finish first.
    cairo_surface_flush(flat);
    // Cairo's RGB24 is a native-endian 32-bit xRGB word, which SDL calls RGB888.
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(flat), w, h,
                                                          32, cairo_image_surface_get_stride(flat),
                                                          SDL_PIXELFORMAT_RGB888);
    bool ok = sdl != nullptr;
    if (ok) {
        // Being static, this runs once per process however many JPEGs are saved. Its result
        // decides nothing; whether the save worked is read from IMG_SaveJPG.
        static const bool jpegReady = (IMG_Init(IMG_INIT_JPG) & IMG_INIT_JPG) != 0;
        (void)jpegReady;
        ok = IMG_SaveJPG(sdl, path.c_str(), std::clamp(quality, 1, 100)) == 0;
        SDL_FreeSurface(sdl);
    }
    // Covers a failed surface as well as a failed save, since SDL and SDL_image report through the
    // same error text.
    if (!ok && error) *error = std::string("cannot write JPEG: ") + IMG_GetError();
    // The SDL surface borrowed these pixels without copying them, so they may be released only
    // after it has been freed.
    cairo_surface_destroy(flat);
    return ok;
}

// --- Paths and fills ---

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // A radius over half the shorter side would make the corners overlap, so it is cut back: 50 on
    // a 200 by 40 box becomes 20, giving round ends. A negative radius becomes 0.
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    // Starts a separate outline without clearing the current path, so a shape can be joined to
    // others, as cloudGlyph does. Cairo draws the straight sides itself between one arc and the
    // next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void setColour(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Fills the current path with a gradient set by y0 and y1, not by the shape's own height; beyond
// them the end colours continue. With `preserve` the path survives for an outline. The gradient
// stays the context's source, so set a colour before the next stroke.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom,
                  bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The same for a gradient from a centre outwards. Parts of the path farther away than r get the
// outer colour.
void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgb& inner, const Rgb& outer,
                bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
    cairo_set_source(cr, p);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The usual dark outline. Colour, width, round joins and round caps stay set afterwards, until the
// caller restores the context or changes them.
void inkStroke(cairo_t* cr, double width, bool preserve) {
    setColour(cr, palette::kInk);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (preserve)
        cairo_stroke_preserve(cr);
    else
        cairo_stroke(cr);
}

// Lays corners at equal angles, alternating between the outer and inner radius: 5 points make 10
// corners, 36 degrees apart. At rotation 0 the first tip points right; y grows downwards, so -90
// turns it to the top. The path is only built, not painted.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotationDeg) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double a = rotationDeg * kPi / 180 + i * kPi / points;
        const double r = (i % 2 == 0) ? outer : inner;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void softBlob(cairo_t* cr, double cx, double cy, double r, const Rgb& centre) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, centre.r, centre.g, centre.b, centre.a);
    // All three stops share one colour and only alpha falls, so the edge fades without a dark
    // fringe. A centre alpha of 0.8 is 0.44 at 55 percent of the radius and 0 at the rim.
    cairo_pattern_add_color_stop_rgba(p, 0.55, centre.r, centre.g, centre.b, centre.a * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, centre.r, centre.g, centre.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Writes the pixels straight into the surface, so it replaces what was there and takes no notice
// of a clip, a path or a transform on the context. Call it before drawing things that should lie
// on top.
void noiseFill(Canvas& canvas, double x, double y, double w, double h, const Rgb& low,
               const Rgb& high, double featurePoints, std::uint32_t seed, int octaves,
               int tilePeriodPoints) {
    cairo_surface_t* s = canvas.surface();
    cairo_surface_flush(s);
    const double d = canvas.density();
    // Rounds outwards so that partly covered pixels are filled too, and cuts the area to the
    // canvas, so a rectangle reaching outside writes nothing out of bounds.
    const int px0 = std::max(0, static_cast<int>(std::floor(x * d)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y * d)));
    const int px1 = std::min(canvas.pixelWidth(), static_cast<int>(std::ceil((x + w) * d)));
    const int py1 = std::min(canvas.pixelHeight(), static_cast<int>(std::ceil((y + h) * d)));
    // Turns the tile size into a whole number of noise cells: 64 points with 16-point features
    // give 4. The tile closes exactly only if the features divide it evenly, as 100 points with
    // 30-point features become 3 cells, or 90 points.
    const int period =
        tilePeriodPoints > 0
            ? std::max(1, static_cast<int>(std::lround(tilePeriodPoints / featurePoints)))
            : 0;
    ValueNoise noise(seed, period);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int py = py0; py < py1; ++py) {
        // The stride is in bytes and may exceed the visible width, so the row is found in bytes
        // before it is treated as 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(data + py * stride);
        for (int px = px0; px < px1; ++px) {
            // Samples at pixel centres, measured from the canvas corner and not from the
            // rectangle. Two neighbouring fills with the same seed and settings therefore continue
            // one pattern.
            const double t = noise.fractal((px + 0.5) / d / featurePoints,
                                           (py + 0.5) / d / featurePoints, octaves);
            // Layered noise gathers around 0.5, so the contrast is stretched before mixing: 0.7
            // becomes 0.86, and 0.2 falls to -0.04 and is clamped to pure `low`.
            const Rgb c = low.mix(high, std::clamp((t - 0.5) * 1.8 + 0.5, 0.0, 1.0));
            const auto byte = [&](double v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            // Premultiplied ARGB, as cairo keeps it.
            row[px] =
                byte(c.a) << 24 | byte(c.r * c.a) << 16 | byte(c.g * c.a) << 8 | byte(c.b * c.a);
        }
    }
    // Tells cairo that the pixels changed behind its back; together with the flush at the start
    // this keeps its own drawing and the direct writes in step.
    cairo_surface_mark_dirty(s);
}

// --- Lettering ---

bool houseFontsInstalled(std::string* missing) {
    // Ask fontconfig which file each face resolves to: a substitute shows as another file.
    struct Face {
        const char* pattern;
        const char* file;
    };
    const Face faces[] = {
        {"DejaVu Sans:bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans:bold:oblique", "DejaVuSans-BoldOblique.ttf"},
        {"DejaVu Sans Condensed:bold", "DejaVuSansCondensed-Bold.ttf"},
        {"DejaVu Sans Condensed:bold:oblique", "DejaVuSansCondensed-BoldOblique.ttf"},
        {"DejaVu Serif:bold", "DejaVuSerif-Bold.ttf"},
    };
    for (const Face& face : faces) {
        FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(face.pattern));
        // Applies the system's font rules and fills in unset properties, both of which fontconfig
        // expects before a match.
        FcConfigSubstitute(nullptr, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        // Returns the nearest font even when the wanted one is absent, so a result by itself
        // proves nothing and the file name has to be compared.
        FcPattern* got = FcFontMatch(nullptr, want, &result);
        FcChar8* file = nullptr;
        const bool found =
            got && FcPatternGetString(got, FC_FILE, 0, &file) == FcResultMatch &&
            std::filesystem::path(reinterpret_cast<const char*>(file)).filename() == face.file;
        // `file` points into this pattern, so the comparison above must be finished before the
        // pattern is destroyed.
        if (got) FcPatternDestroy(got);
        FcPatternDestroy(want);
        // Stops at the first face that is not there and reports its file name. `missing` is left
        // alone when all are found.
        if (!found) {
            if (missing) *missing = face.file;
            return false;
        }
    }
    return true;
}

// Measures plain text at the style's full size, without the shrinking that drawText does and
// without outline or shadow. A wrapWidth of 0 or less breaks lines only where the text does.
TextExtent measureText(cairo_t* cr, std::string_view text, const TextStyle& style,
                       double wrapWidth) {
    Layout l(cr);
    applyStyle(l.layout, style, style.size);
    if (wrapWidth > 0) {
        pango_layout_set_width(l.layout, static_cast<int>(wrapWidth * PANGO_SCALE));
        pango_layout_set_wrap(l.layout, PANGO_WRAP_WORD);
    }
    // The length is passed along because a string_view need not end in a zero byte.
    pango_layout_set_text(l.layout, text.data(), static_cast<int>(text.size()));
    return logicalExtent(l.layout);
}

double drawText(cairo_t* cr, std::string_view text, double cx, double cy, TextStyle style,
                double maxWidth, double maxHeight) {
    Layout l(cr);
    double size = style.size;
    // Shrinks by 5 percent per round, 20, 19, 18.05 and so on, until the text fits. A limit of 0
    // or less does not count. The text is laid out anew each time since its extent depends on the
    // size.
    for (;;) {
        applyStyle(l.layout, style, size);
        pango_layout_set_text(l.layout, text.data(), static_cast<int>(text.size()));
        const TextExtent e = logicalExtent(l.layout);
        // Room for the outline on both the left and the right side, at the width paintLayout will
        // give it.
        const double pad = 2 * style.outlineWidth * size / std::max(style.size, 1.0);
        const bool fitsW = maxWidth <= 0 || e.width + pad <= maxWidth;
        // The line box includes space above and below the letters, so only 82 percent of it has to
        // fit: a box 20 points high passes a limit of 16.4.
        const bool fitsH = maxHeight <= 0 || e.height * 0.82 <= maxHeight;
        // Below size 4 the loop gives up, so it ends even when the space is impossibly small; the
        // text then sticks out.
        if ((fitsW && fitsH) || size < 4) break;
        size *= 0.95;
    }
    const TextExtent e = logicalExtent(l.layout);
    double top;
    if (pango_layout_get_line_count(l.layout) == 1) {
        // Centre on the capitals, so labels with and without descenders line up alike.
        const double baseline =
            static_cast<double>(pango_layout_get_baseline(l.layout)) / PANGO_SCALE;
        // Puts the baseline 0.365 of the size below cy, 7.3 points at size 20, so that capitals
        // reach about as far above cy as below it.
        top = cy - baseline + 0.365 * size;
    } else {
        top = cy - e.height / 2;
    }
    // cx is the middle of the text by default, but its left edge for left alignment and its right
    // edge for right alignment.
    double left = cx - e.width / 2;
    if (style.align == TextStyle::Align::Left) left = cx;
    if (style.align == TextStyle::Align::Right) left = cx - e.width;
    paintLayout(cr, l.layout, left, top, style, size);
    // Returns the size really used, which may be smaller than the one asked for.
    return size;
}

double drawParagraph(cairo_t* cr, std::string_view markup, double x, double y, double w, double h,
                     TextStyle style) {
    Layout l(cr);
    double size = style.size;
    // Copied because the markup is passed with length -1, which needs a terminating zero that a
    // string_view does not promise.
    const std::string text(markup);
    for (;;) {
        applyStyle(l.layout, style, size);
        pango_layout_set_width(l.layout, static_cast<int>(w * PANGO_SCALE));
        pango_layout_set_wrap(l.layout, PANGO_WRAP_WORD);
        // Has to follow applyStyle, which would wipe the attributes made from the markup's spans.
        pango_layout_set_markup(l.layout, text.c_str(), -1);
        // Only the height is checked, as wrapping takes care of the width. A single word wider
        // than w is not broken and sticks out.
        if (logicalExtent(l.layout).height <= h || size < 4) break;
        size *= 0.95;
    }
    const TextExtent e = logicalExtent(l.layout);
    // Splits the spare height evenly above and below. Horizontal alignment is done by the layout
    // within the width w.
    paintLayout(cr, l.layout, x, y + (h - e.height) / 2, style, size);
    return size;
}

// --- House-style pieces ---

void shine(cairo_t* cr, double x, double y, double w, double h, double radius, double strength) {
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, radius);
    // White that fades from `strength` at the top to 12 percent of it at the bottom: 0.42 ends at
    // about 0.05.
    fillVertical(cr, y, y + h, Rgb{1, 1, 1, strength}, Rgb{1, 1, 1, strength * 0.12});
    cairo_restore(cr);
}

void button(cairo_t* cr, double x, double y, double w, double h, const Rgb& base,
            std::string_view label, double labelSize) {
    const double r = std::min(w, h) * 0.34;
    const double line = std::clamp(h * 0.045, 1.0, 2.2);
    cairo_save(cr);
    // Drop shadow, then the body with its outline.
    roundedRect(cr, x + line * 0.3, y + line * 1.2, w, h, r);
    setColour(cr, palette::kInk.withAlpha(0.45));
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, r);
    // Keeps the path so that inkStroke can outline the same shape.
    fillVertical(cr, y, y + h, base.lighter(0.38), base.darker(0.28), true);
    inkStroke(cr, line);
    // A lighter rim just inside the outline and the glossy shine over the top half.
    roundedRect(cr, x + line, y + line, w - 2 * line, h - 2 * line, r - line);
    setColour(cr, Rgb{1, 1, 1, 0.35});
    cairo_set_line_width(cr, line * 0.6);
    cairo_stroke(cr);
    shine(cr, x + line * 1.8, y + line * 1.4, w - line * 3.6, h * 0.46, r * 0.8, 0.42);
    cairo_restore(cr);
    if (!label.empty()) {
        TextStyle style;
        style.size = labelSize > 0 ? labelSize : h * 0.5;
        style.outlineWidth = std::clamp(h * 0.055, 1.0, 3.0);
        // Leaves the rounded ends free of text: a 200 by 40 button offers about 177 by 32 points,
        // and a longer label is shrunk by drawText to fit.
        drawText(cr, label, x + w / 2, y + h / 2, style, w - 2 * r * 0.7 - 4, h * 0.8);
    }
}

// cairo_arc joins itself to a current point if there is one, so the context must come in with an
// empty path, or a line would be drawn to the circle.
void roundButton(cairo_t* cr, double cx, double cy, double r, const Rgb& base) {
    const double line = std::clamp(r * 0.09, 1.0, 3.0);
    cairo_save(cr);
    cairo_arc(cr, cx + line * 0.3, cy + line * 1.1, r, 0, 2 * kPi);
    setColour(cr, palette::kInk.withAlpha(0.45));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    fillVertical(cr, cy - r, cy + r, base.lighter(0.38), base.darker(0.3), true);
    inkStroke(cr, line);
    cairo_arc(cr, cx, cy, r - line, 0, 2 * kPi);
    setColour(cr, Rgb{1, 1, 1, 0.35});
    cairo_set_line_width(cr, line * 0.6);
    cairo_stroke(cr);
    // Shine: an ellipse over the upper half.
    cairo_save(cr);
    cairo_translate(cr, cx, cy - r * 0.42);
    cairo_scale(cr, r * 0.72, r * 0.42);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // Undoes the squeeze before filling. The path keeps its elliptical shape, while the gradient
    // below is again in normal coordinates and spans exactly the ellipse, from cy - 0.84 r to cy.
    cairo_restore(cr);
    fillVertical(cr, cy - r * 0.84, cy, Rgb{1, 1, 1, 0.5}, Rgb{1, 1, 1, 0.06});
    cairo_restore(cr);
}

void panel(cairo_t* cr, double x, double y, double w, double h, double radius, const Rgb& fill,
           const Rgb& rim) {
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, radius);
    fillVertical(cr, y, y + h, fill.lighter(0.08), fill.darker(0.2), true);
    setColour(cr, rim);
    // The rim is 2 percent of the shorter side within limits: 60 points give 1.2, while 190 would
    // give 3.8 and is held at 2.5.
    cairo_set_line_width(cr, std::clamp(std::min(w, h) * 0.02, 1.0, 2.5));
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Text size and limits follow from the radius, so a longer number shrinks to stay inside the disc.
// An empty text leaves a plain button.
void badge(cairo_t* cr, double cx, double cy, double r, const Rgb& base, std::string_view text) {
    roundButton(cr, cx, cy, r, base);
    if (!text.empty()) {
        TextStyle style;
        style.size = r * 1.15;
        style.outlineWidth = std::max(0.8, r * 0.1);
        drawText(cr, text, cx, cy, style, r * 1.6, r * 1.4);
    }
}

// A box 240 by 40 starts at size 31.2 with an outline of 3.6 and 236 points of room; long titles
// come out smaller. Setting fillBottom is what selects the gradient in paintLayout.
void titleText(cairo_t* cr, std::string_view text, double x, double y, double w, double h,
               const Rgb& top, const Rgb& bottom) {
    TextStyle style;
    style.font = "DejaVu Sans";
    style.italic = true;
    style.size = h * 0.78;
    style.fill = top;
    style.fillBottom = bottom;
    style.outlineWidth = std::max(1.5, h * 0.09);
    style.letterSpacing = h * 0.02;
    drawText(cr, text, x + w / 2, y + h / 2, style, w - 4, h);
}

// --- Glyphs ---

void arrowGlyph(cairo_t* cr, double cx, double cy, double size, Direction dir, const Rgb& fill) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    double angle = 0;  // pointing right
    if (dir == Direction::Left) angle = kPi;
    if (dir == Direction::Up) angle = -kPi / 2;
    if (dir == Direction::Down) angle = kPi / 2;
    // The shape below is defined once, pointing right, and turned into place. As y grows
    // downwards, a negative quarter turn points up.
    cairo_rotate(cr, angle);
    const double s = size / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.95, 0);
    cairo_line_to(cr, -s * 0.15, -s * 0.9);
    cairo_line_to(cr, -s * 0.15, -s * 0.38);
    cairo_line_to(cr, -s * 0.9, -s * 0.38);
    cairo_line_to(cr, -s * 0.9, s * 0.38);
    cairo_line_to(cr, -s * 0.15, s * 0.38);
    cairo_line_to(cr, -s * 0.15, s * 0.9);
    cairo_close_path(cr);
    setColour(cr, fill);
    cairo_fill_preserve(cr);
    inkStroke(cr, std::max(0.8, size * 0.08));
    cairo_restore(cr);
}

void doubleArrowGlyph(cairo_t* cr, double cx, double cy, double size, Direction dir) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    double angle = 0;
    if (dir == Direction::Left) angle = kPi;
    if (dir == Direction::Up) angle = -kPi / 2;
    if (dir == Direction::Down) angle = kPi / 2;
    cairo_rotate(cr, angle);
    const double s = size / 2;
    // Two triangles, one behind the other. At size 20 the first reaches from -8 to 1 and the
    // second from 0 to 9, so they overlap slightly and the front one is painted last.
    for (double off : {-s * 0.45, s * 0.35}) {
        cairo_new_path(cr);
        cairo_move_to(cr, off + s * 0.55, 0);
        cairo_line_to(cr, off - s * 0.35, -s * 0.85);
        cairo_line_to(cr, off - s * 0.35, s * 0.85);
        cairo_close_path(cr);
        setColour(cr, palette::kWhite);
        cairo_fill_preserve(cr);
        inkStroke(cr, std::max(0.8, size * 0.07));
    }
    cairo_restore(cr);
}

void gearGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double ro = size / 2, ri = ro * 0.74;
    const int teeth = 8;
    cairo_save(cr);
    cairo_new_path(cr);
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * kPi * 2 / (teeth * 4) - kPi / 2;
        // Four corners make one tooth: two on the outer radius, then two on the inner one. Eight
        // teeth give 32 corners.
        const double r = (i % 4 == 0 || i % 4 == 1) ? ro : ri;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, ro * 0.34, 0, -2 * kPi);
    // Makes the circle a hole, because the area inside both outlines is left out. The stroke
    // afterwards rims the hole as well as the teeth.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setColour(cr, palette::kWhite);
    cairo_fill_preserve(cr);
    inkStroke(cr, std::max(0.8, size * 0.07));
    cairo_restore(cr);
}

void pauseGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double w = size * 0.26, h = size;
    // The line settings made by inkStroke stay in force for the caller, as the context is not
    // saved here.
    for (double dx : {-size * 0.22, size * 0.22}) {
        roundedRect(cr, cx + dx - w / 2, cy - h / 2, w, h, w * 0.3);
        setColour(cr, palette::kWhite);
        cairo_fill_preserve(cr);
        inkStroke(cr, std::max(0.6, size * 0.07));
    }
}

void closeGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double s = size / 2;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Draws the cross twice, dark and wide, then white and narrower. At size 25 the strokes are
    // 10.5 and 6.5 points, leaving a 2-point rim. Finishing the dark pass first keeps dark edges
    // out of the crossing.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - s, cy - s);
        cairo_line_to(cr, cx + s, cy + s);
        cairo_move_to(cr, cx + s, cy - s);
        cairo_line_to(cr, cx - s, cy + s);
        if (pass == 0) {
            inkStroke(cr, size * 0.42);
        } else {
            setColour(cr, palette::kWhite);
            cairo_set_line_width(cr, size * 0.26);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

void checkGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& fill) {
    const double s = size / 2;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The same two passes as in closeGlyph: 0.36 of the size in ink under 0.2 in colour leaves a
    // rim of 0.08 on each side.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - s * 0.85, cy);
        cairo_line_to(cr, cx - s * 0.25, cy + s * 0.6);
        cairo_line_to(cr, cx + s * 0.9, cy - s * 0.7);
        if (pass == 0) {
            inkStroke(cr, size * 0.36);
        } else {
            setColour(cr, fill);
            cairo_set_line_width(cr, size * 0.2);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

void coinGlyph(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    const double line = std::max(0.6, r * 0.1);
    // Drawn in by half a line so that the outline ends exactly at r: for r = 15 the line is 1.5,
    // the circle 14.25 and the outer edge 15.
    cairo_arc(cr, cx, cy, r - line / 2, 0, 2 * kPi);
    fillVertical(cr, cy - r, cy + r, Rgb::hex(0xffe98a), Rgb::hex(0xe09000), true);
    inkStroke(cr, line);
    cairo_arc(cr, cx, cy, r * 0.7, 0, 2 * kPi);
    setColour(cr, Rgb::hex(0xb86e00, 0.9));
    cairo_set_line_width(cr, line * 0.8);
    cairo_stroke(cr);
    starPath(cr, cx, cy + r * 0.03, r * 0.5, r * 0.22, 5);
    fillVertical(cr, cy - r * 0.5, cy + r * 0.5, Rgb::hex(0xfff6c8), Rgb::hex(0xf5b700), true);
    setColour(cr, Rgb::hex(0xb86e00));
    cairo_set_line_width(cr, line * 0.6);
    cairo_stroke(cr);
    // A glint at the top left.
    softBlob(cr, cx - r * 0.4, cy - r * 0.45, r * 0.35, Rgb{1, 1, 1, 0.8});
    cairo_restore(cr);
}

void trophyGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& metal) {
    const double s = size / 2;
    const double line = std::max(0.7, size * 0.035);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Handles behind the bowl.
    for (int side : {-1, 1}) {
        // The handles are full rings whose inner parts disappear under the bowl, so they have to
        // be drawn first. Each is stroked in ink and then narrower in metal, which leaves a rim on
        // both sides.
        cairo_new_path(cr);
        cairo_arc(cr, cx + side * s * 0.55, cy - s * 0.45, s * 0.28, 0, 2 * kPi);
        cairo_set_line_width(cr, s * 0.16 + line * 2);
        setColour(cr, palette::kInk);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, s * 0.16);
        setColour(cr, metal.darker(0.1));
        cairo_stroke(cr);
    }
    // Base and stem.
    roundedRect(cr, cx - s * 0.5, cy + s * 0.68, s, s * 0.28, s * 0.06);
    fillVertical(cr, cy + s * 0.68, cy + s * 0.96, palette::kInk.lighter(0.3), palette::kInk, true);
    inkStroke(cr, line);
    cairo_new_path(cr);
    // Reaches a little into the base below and up behind the bowl, which is painted later and
    // hides the upper end.
    cairo_move_to(cr, cx - s * 0.12, cy + s * 0.05);
    cairo_line_to(cr, cx + s * 0.12, cy + s * 0.05);
    cairo_line_to(cr, cx + s * 0.2, cy + s * 0.7);
    cairo_line_to(cr, cx - s * 0.2, cy + s * 0.7);
    cairo_close_path(cr);
    fillVertical(cr, cy, cy + s * 0.7, metal.lighter(0.3), metal.darker(0.3), true);
    inkStroke(cr, line);
    // The bowl.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.62, cy - s * 0.95);
    cairo_line_to(cr, cx + s * 0.62, cy - s * 0.95);
    cairo_curve_to(cr, cx + s * 0.62, cy - s * 0.2, cx + s * 0.3, cy + s * 0.12, cx, cy + s * 0.12);
    cairo_curve_to(cr, cx - s * 0.3, cy + s * 0.12, cx - s * 0.62, cy - s * 0.2, cx - s * 0.62,
                   cy - s * 0.95);
    cairo_close_path(cr);
    // Runs sideways, unlike the other fills, with the light stripe 30 percent from the left, so
    // that the bowl looks round.
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - s * 0.62, 0, cx + s * 0.62, 0);
    const Rgb a = metal.lighter(0.55), b = metal, c = metal.darker(0.35);
    cairo_pattern_add_color_stop_rgba(p, 0, b.r, b.g, b.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.3, a.r, a.g, a.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.6, b.r, b.g, b.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    inkStroke(cr, line);
    starPath(cr, cx, cy - s * 0.48, s * 0.24, s * 0.1, 5);
    setColour(cr, Rgb{1, 1, 1, 0.85});
    cairo_fill(cr);
    cairo_restore(cr);
}

void helmetGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& shell,
                 const Rgb& stripe) {
    const double s = size / 2;
    const double line = std::max(0.7, size * 0.035);
    cairo_save(cr);
    // Shell, facing right.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.85, cy + s * 0.55);
    cairo_curve_to(cr, cx - s * 1.0, cy - s * 0.35, cx - s * 0.45, cy - s * 0.95, cx + s * 0.15,
                   cy - s * 0.9);
    cairo_curve_to(cr, cx + s * 0.75, cy - s * 0.85, cx + s * 0.98, cy - s * 0.3, cx + s * 0.9,
                   cy + s * 0.2);
    cairo_line_to(cr, cx + s * 0.75, cy + s * 0.62);
    cairo_close_path(cr);
    fillVertical(cr, cy - s, cy + s * 0.6, shell.lighter(0.35), shell.darker(0.25), true);
    inkStroke(cr, line);
    // Stripe over the crown.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.8, cy + s * 0.1);
    cairo_curve_to(cr, cx - s * 0.6, cy - s * 0.6, cx + s * 0.1, cy - s * 0.8, cx + s * 0.6,
                   cy - s * 0.6);
    // An unclipped stroke laid over the shell; the visor comes next and covers whatever reaches
    // into its area.
    cairo_set_line_width(cr, s * 0.2);
    setColour(cr, stripe);
    cairo_stroke(cr);
    // Visor.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.05, cy - s * 0.3);
    cairo_line_to(cr, cx + s * 0.88, cy - s * 0.3);
    cairo_line_to(cr, cx + s * 0.86, cy + s * 0.15);
    cairo_line_to(cr, cx + s * 0.05, cy + s * 0.12);
    cairo_close_path(cr);
    fillVertical(cr, cy - s * 0.3, cy + s * 0.15, Rgb::hex(0x6fd6ff), Rgb::hex(0x14386e), true);
    inkStroke(cr, line);
    cairo_new_path(cr);
    cairo_move_to(cr, cx + s * 0.1, cy - s * 0.2);
    cairo_line_to(cr, cx + s * 0.6, cy - s * 0.2);
    setColour(cr, Rgb{1, 1, 1, 0.7});
    cairo_set_line_width(cr, s * 0.07);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void cloudGlyph(cairo_t* cr, double cx, double cy, double size, const Rgb& fill) {
    const double s = size / 2;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx - s * 0.45, cy + s * 0.1, s * 0.35, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy - s * 0.15, s * 0.48, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + s * 0.5, cy + s * 0.08, s * 0.36, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    // Joins the three circles in one path, as roundedRect does not clear what is there.
    roundedRect(cr, cx - s * 0.8, cy, s * 1.65, s * 0.45, s * 0.22);
    // With this rule overlapping parts count as inside, so the four shapes fill as one cloud;
    // even-odd would punch holes where they overlap.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Outline first (wide), then the fill over it, so inner overlaps leave no lines.
    setColour(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, size * 0.08));
    cairo_stroke_preserve(cr);
    fillVertical(cr, cy - s * 0.65, cy + s * 0.45, fill.lighter(0.4), fill.darker(0.1));
    cairo_restore(cr);
}

void sunGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double s = size / 2;
    cairo_save(cr);
    // Twelve rays with the first pointing straight up. The disc drawn afterwards covers the middle
    // of the star.
    starPath(cr, cx, cy, s, s * 0.62, 12, -90);
    setColour(cr, palette::kOrange);
    cairo_fill_preserve(cr);
    inkStroke(cr, std::max(0.8, size * 0.05));
    cairo_arc(cr, cx, cy, s * 0.52, 0, 2 * kPi);
    fillVertical(cr, cy - s * 0.5, cy + s * 0.5, Rgb::hex(0xfff1a0), palette::kYellow.darker(0.05),
                 true);
    inkStroke(cr, std::max(0.8, size * 0.05));
    cairo_restore(cr);
}

void chequer(cairo_t* cr, double x, double y, double w, double h, double cell, const Rgb& dark,
             const Rgb& light) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // Cells are laid out whole from the top left corner, and the clip cuts off those that reach
    // past the right or bottom edge.
    cairo_clip(cr);
    setColour(cr, light);
    cairo_paint(cr);
    setColour(cr, dark);
    // Rounded up so that no strip stays uncovered: 30 points with cells of 8 need 4 columns, the
    // last one cut to 6 points. The cell size must be above zero.
    const int cols = static_cast<int>(std::ceil(w / cell)),
              rows = static_cast<int>(std::ceil(h / cell));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if ((r + c) % 2 == 0) cairo_rectangle(cr, x + c * cell, y + r * cell, cell, cell);
    // The dark cells were gathered into one path and are filled together, over the light colour
    // painted before. The top left cell is dark.
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace art
