/*
 * Paints a track's pictures with cairo: the world background, grass pieces, minimap, icon, title
 * and the bridge. A theme chosen by name supplies colours and the kind of scenery, and repeating
 * noise textures turn the ground colours into materials. The background is built from back to
 * front, so later layers hide the untidy edges of earlier ones, and the scenery comes last because
 * it must keep clear of everything placed before it. Shapes come from the layout's regions and
 * centre line in world points, and each picture sets its own transform from those to its canvas.
 * Seeds derive from the track number, which ties the grass pieces to the background's grass.
 */
#include "tools/tracks/render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tracks/track_facts.h"

namespace tracktools {

namespace {

using art::Rgb;

// paint() translates by the negative of this corner, so the world point (0, 0) lands at (50, 0) on
// the canvas.
constexpr double kWorldX0 = -50, kWorldY0 = 0;  // the background's top-left corner in the world
// Measured inwards from the road's edge, so kerbs take up road surface and not verge.
constexpr double kKerbWidth = 10;
// Serves both as the side of the texture canvas and, cast to int, as the period of the noise. It
// has to stay a whole number, or the two would differ and a seam would show.
constexpr double kTexturePeriod = 256;  // points; materials repeat seamlessly every this much

// The choice steers more than the shape of a tree: Buildings changes sizes and spacing in the
// scenery, and Rocks mixes stones with small trees.
enum class Scenery { Trees, Autumn, Pines, Palms, Rocks, Buildings };

// Each Low/High pair gives the two ends of a noise texture. The stripe colours are shared by the
// kerbs and the faces of the walls, so changing them alters both.
struct Theme {
    Rgb grassLow, grassHigh;
    bool mown;  // stripes of mown grass
    Rgb verge;
    Rgb gravelLow, gravelHigh;
    Rgb asphaltLow, asphaltHigh;
    Rgb pitLow, pitHigh;
    Rgb wallLow, wallHigh, stripeA, stripeB;
    Rgb water, shore;
    Scenery scenery;
    Rgb titleTop, titleBottom;
};

// Shared colours are set first and a matching branch then overrides what differs. The two grass
// colours and the verge have no shared value, so a new branch must set all three or they keep the
// value-initialised colour. A name that matches no branch gets the meadow colours.
Theme themeOf(const std::string& name) {
    Theme t{};
    t.asphaltLow = Rgb::hex(0x4a4c52);
    t.asphaltHigh = Rgb::hex(0x5d6067);
    t.pitLow = Rgb::hex(0x5c5f66);
    t.pitHigh = Rgb::hex(0x6d7078);
    t.wallLow = Rgb::hex(0xb9bcc4);
    t.wallHigh = Rgb::hex(0xd9dce2);
    t.stripeA = Rgb::hex(0xe0262b);
    t.stripeB = Rgb::hex(0xf4f4f4);
    t.water = Rgb::hex(0x2f7fc9);
    t.shore = Rgb::hex(0xd9c58f);
    t.gravelLow = Rgb::hex(0xc9b58a);
    t.gravelHigh = Rgb::hex(0xe3d3a8);
    t.mown = true;
    t.scenery = Scenery::Trees;
    t.titleTop = art::palette::kYellow;
    t.titleBottom = art::palette::kOrange;
    if (name == "desert") {
        t.grassLow = Rgb::hex(0xc99a5b);
        t.grassHigh = Rgb::hex(0xdcb377);
        t.verge = Rgb::hex(0xe6c58f);
        t.gravelLow = Rgb::hex(0xa8744a);
        t.gravelHigh = Rgb::hex(0xc08a5a);
        t.wallLow = Rgb::hex(0x8c5a3a);
        t.wallHigh = Rgb::hex(0xa8714b);
        t.stripeA = Rgb::hex(0xf08a24);
        t.stripeB = Rgb::hex(0xf6e7c8);
        t.mown = false;
        t.scenery = Scenery::Rocks;
        t.titleTop = Rgb::hex(0xffe08a);
        t.titleBottom = Rgb::hex(0xe0702a);
    } else if (name == "autumn") {
        t.grassLow = Rgb::hex(0x5e7a2c);
        t.grassHigh = Rgb::hex(0x7a9436);
        t.verge = Rgb::hex(0x8fa650);
        t.scenery = Scenery::Autumn;
        t.titleTop = Rgb::hex(0xffc94a);
        t.titleBottom = Rgb::hex(0xd9461e);
    } else if (name == "coast") {
        t.grassLow = Rgb::hex(0x4f9a46);
        t.grassHigh = Rgb::hex(0x66b455);
        t.verge = Rgb::hex(0x86c46c);
        t.scenery = Scenery::Palms;
        t.titleTop = Rgb::hex(0xbff3ff);
        t.titleBottom = Rgb::hex(0x1f9bd8);
    } else if (name == "city") {
        t.grassLow = Rgb::hex(0x6f7377);
        t.grassHigh = Rgb::hex(0x80858a);
        t.verge = Rgb::hex(0x5c9a4a);
        t.gravelLow = Rgb::hex(0x9aa0a6);
        t.gravelHigh = Rgb::hex(0xb3b8bd);
        t.stripeA = Rgb::hex(0x1f5fd8);
        t.mown = false;
        t.scenery = Scenery::Buildings;
        t.titleTop = art::palette::kWhite;
        t.titleBottom = art::palette::kCyan;
    } else if (name == "alpine") {
        t.grassLow = Rgb::hex(0x5d8a5a);
        t.grassHigh = Rgb::hex(0x78a070);
        t.verge = Rgb::hex(0xe8eef2);
        t.gravelLow = Rgb::hex(0xc4ccd2);
        t.gravelHigh = Rgb::hex(0xe4e9ec);
        t.water = Rgb::hex(0x5aa9d6);
        t.scenery = Scenery::Pines;
        t.titleTop = art::palette::kWhite;
        t.titleBottom = Rgb::hex(0x7aa7d8);
    } else {  // meadow
        t.grassLow = Rgb::hex(0x3f8a34);
        t.grassHigh = Rgb::hex(0x56a244);
        t.verge = Rgb::hex(0x79b85e);
    }
    return t;
}

// A repeating texture of fractal noise between two colours.
class Material {
  public:
    // The noise is drawn once into a canvas that becomes a repeating pattern. Cairo fixes a
    // pattern to the user space in force when it is set as source, so in the background the
    // texture is anchored to world points and neighbouring shapes of one material join without a
    // break.
    Material(const Rgb& low, const Rgb& high, double feature, std::uint32_t seed)
        : canvas_(kTexturePeriod, kTexturePeriod, 1.0) {
        art::noiseFill(canvas_, 0, 0, kTexturePeriod, kTexturePeriod, low, high, feature, seed, 4,
                       static_cast<int>(kTexturePeriod));
        pattern_ = cairo_pattern_create_for_surface(canvas_.surface());
        cairo_pattern_set_extend(pattern_, CAIRO_EXTEND_REPEAT);
    }
    ~Material() { cairo_pattern_destroy(pattern_); }
    // A copy would hold the same pattern pointer and both destructors would release it, so copying
    // is ruled out.
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    cairo_pattern_t* pattern() const { return pattern_; }

  private:
    art::Canvas canvas_;
    cairo_pattern_t* pattern_;
};

// Adds one closed outline to the current path without clearing it, which lets several rings build
// up into one shape. Callers must start from an empty path. Rings of fewer than two points are
// skipped, which also keeps r[0] from being read on an empty ring.
void ringPath(cairo_t* cr, const Ring& r) {
    if (r.size() < 2) return;
    cairo_move_to(cr, r[0].x, r[0].y);
    for (std::size_t i = 1; i < r.size(); ++i) cairo_line_to(cr, r[i].x, r[i].y);
    cairo_close_path(cr);
}

// With the even-odd rule a ring inside another cuts a hole, whichever way the two run. The rule
// stays set in the context afterwards, so a later clip or fill uses it too until cairo_restore.
void regionPath(cairo_t* cr, const Region& region) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (const Ring& r : region.rings()) ringPath(cr, r);
}

// The path is cleared first because anything left over would join the region and, under the
// even-odd rule, punch holes in it.
void fillRegion(cairo_t* cr, const Region& region, cairo_pattern_t* pattern) {
    cairo_new_path(cr);
    regionPath(cr, region);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
}

// The stroke is centred on the boundary, so half of the width falls inside the region and half
// outside.
void strokeRegion(cairo_t* cr, const Region& region, const Rgb& colour, double width) {
    cairo_new_path(cr);
    regionPath(cr, region);
    art::setColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The part of the band round the centre line between arc lengths s0 and s1 on one side
// (side +1 left, -1 right), from `from` to `to` beyond the road edge.
Region sideBand(const CentreLine& line, double s0, double s1, int side, double from, double to) {
    std::vector<Ring> pieces;
    // The mean spacing of the centre line's samples, so the band follows bends about as finely as
    // the line itself does.
    const double step = line.length() / static_cast<double>(line.samples().size());
    for (double s = s0; s < s1; s += step) {
        // The last piece is cut short at s1 by the min. A band across the start of the lap is
        // asked for with s running past the lap's length, so this relies on at() accepting such
        // values.
        const Sample a = line.at(s), b = line.at(std::min(s + step, s1));
        const auto edge = [&](const Sample& smp, double extra) {
            // The sign of side picks the direction: with a half width of 60, an extra of 26 and
            // side -1 the point lies 86 to the right of the centre line.
            return smp.at + smp.left() * (side * (smp.halfWidth + extra));
        };
        Ring q = {edge(a, from), edge(b, from), edge(b, to), edge(a, to)};
        // The same four corners run the opposite way round on the other side of the road. Turning
        // negative rings gives the union pieces of one orientation.
        if (signedArea(q) < 0) std::reverse(q.begin(), q.end());
        pieces.push_back(q);
    }
    return Region::unionOf(pieces);
}

void paintMownStripes(cairo_t* cr, double x0, double y0, double w, double h, double alpha) {
    // Broad diagonal bands of lighter grass, the mower's passes.
    cairo_save(cr);
    // The bands below are drawn far larger than needed, and this clip trims them to the wanted
    // rectangle.
    cairo_rectangle(cr, x0, y0, w, h);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    const double band = 64;
    // Each band is 64 wide with a gap of 64, and moves 2300 across while going 2300 down, which
    // makes 45 degrees. The band at d crosses y = 0 at x = d + 100 and y = 2000 at x = d + 2100,
    // so the range of d covers a 2000-point square with room to spare. Much larger areas would
    // need wider limits here.
    for (double d = -4000; d < 4000; d += 2 * band) {
        cairo_move_to(cr, d, -100);
        cairo_line_to(cr, d + band, -100);
        cairo_line_to(cr, d + band + 2300, 2200);
        cairo_line_to(cr, d + 2300, 2200);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- scenery ---

void paintTree(cairo_t* cr, const Theme& theme, Vec2 p, double r, art::Rng& rng) {
    // Shadow first, falling down and to the right.
    cairo_new_path(cr);
    cairo_arc(cr, p.x + r * 0.35, p.y + r * 0.45, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    cairo_fill(cr);
    Rgb crown;
    switch (theme.scenery) {
        case Scenery::Autumn: {
            const Rgb colours[] = {Rgb::hex(0xd9531e), Rgb::hex(0xe8a22a), Rgb::hex(0xb8341b),
                                   Rgb::hex(0x8a9a2c), Rgb::hex(0xf0c23a)};
            // The upper bound is the last index of the array above, so adding a colour means
            // raising it as well.
            crown = colours[rng.integer(0, 4)];
            break;
        }
        case Scenery::Pines:
            crown = Rgb::hex(0x1f5a3a).mix(Rgb::hex(0x2f7a4a), rng.uniform());
            break;
        case Scenery::Palms:
            crown = Rgb::hex(0x2f9a3a).mix(Rgb::hex(0x5cbf3a), rng.uniform());
            break;
        // Ordinary trees come here, and so do the few trees scattered among the stones of a Rocks
        // theme.
        default:
            crown = Rgb::hex(0x1f6a2a).mix(Rgb::hex(0x3a8a2f), rng.uniform());
            break;
    }
    // These crowns are two stars: a dark one at full size, then a lighter, smaller one moved up
    // and to the left, away from the shadow. The two are turned at random separately, so their
    // points do not line up.
    if (theme.scenery == Scenery::Pines || theme.scenery == Scenery::Palms) {
        const int spikes = theme.scenery == Scenery::Pines ? 9 : 7;
        art::starPath(cr, p.x, p.y, r, r * (theme.scenery == Scenery::Pines ? 0.6 : 0.3), spikes,
                      rng.range(0, 360));
        art::setColour(cr, crown.darker(0.25));
        cairo_fill(cr);
        art::starPath(cr, p.x - r * 0.1, p.y - r * 0.1, r * 0.7, r * 0.35, spikes,
                      rng.range(0, 360));
        art::setColour(cr, crown);
        cairo_fill(cr);
        if (theme.scenery == Scenery::Pines) {
            cairo_arc(cr, p.x - r * 0.15, p.y - r * 0.2, r * 0.22, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.55);  // snow on the top
            cairo_fill(cr);
        }
        return;
    }
    cairo_arc(cr, p.x, p.y, r, 0, 2 * M_PI);
    art::fillRadial(cr, p.x - r * 0.35, p.y - r * 0.35, r * 1.3, crown.lighter(0.25),
                    crown.darker(0.35));
    // Lighter clumps of leaves. A clump's centre is at most 0.55 r out and its radius at most 0.45
    // r, so it reaches r at the furthest and stays inside the crown. Raising either limit would
    // let clumps spill over the edge.
    for (int k = 0; k < 4; ++k) {
        const double a = rng.range(0, 2 * M_PI), d = rng.range(0.2, 0.55) * r;
        cairo_arc(cr, p.x + std::cos(a) * d, p.y + std::sin(a) * d, r * rng.range(0.3, 0.45), 0,
                  2 * M_PI);
        art::setColour(cr, crown.lighter(0.12).withAlpha(0.6));
        cairo_fill(cr);
    }
}

void paintRock(cairo_t* cr, Vec2 p, double r, art::Rng& rng) {
    Ring rock;
    const int n = rng.integer(6, 8);
    for (int k = 0; k < n; ++k) {
        // With eight corners the spacing is about 0.785 radians, and two neighbours can move 0.4
        // closer at most. The corners therefore keep their order and the outline does not cross
        // itself.
        const double a = 2 * M_PI * k / n + rng.range(-0.2, 0.2);
        const double d = r * rng.range(0.7, 1.0);
        rock.push_back({p.x + std::cos(a) * d, p.y + std::sin(a) * d});
    }
    // The shadow is the rock's own outline moved down and to the right, and is filled first so
    // that the rock covers most of it.
    Ring shadow;
    for (const Vec2& v : rock) shadow.push_back(v + Vec2{r * 0.3, r * 0.35});
    ringPath(cr, shadow);
    cairo_set_source_rgba(cr, 0.2, 0.1, 0.05, 0.3);
    cairo_fill(cr);
    ringPath(cr, rock);
    const Rgb base = Rgb::hex(0x9a6a44).mix(Rgb::hex(0xb88a5c), rng.uniform());
    art::fillRadial(cr, p.x - r * 0.3, p.y - r * 0.3, r * 1.4, base.lighter(0.25),
                    base.darker(0.3));
}

void paintBuilding(cairo_t* cr, Vec2 p, double w, double h, double rotationDeg, art::Rng& rng) {
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    // Everything after this is drawn round the origin in the building's own frame. The matching
    // restore at the end brings the world frame back for the next piece of scenery.
    cairo_rotate(cr, rotationDeg * M_PI / 180);
    cairo_rectangle(cr, -w / 2 + 7, -h / 2 + 9, w, h);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    const Rgb roofs[] = {Rgb::hex(0x9c4a3a), Rgb::hex(0x5a6472), Rgb::hex(0x8a8f96),
                         Rgb::hex(0xb0683c), Rgb::hex(0x4f5a66)};
    const Rgb roof = roofs[rng.integer(0, 4)];
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    art::setColour(cr, roof);
    // Keeping the path lets the darker outline below follow the same rectangle.
    cairo_fill_preserve(cr);
    art::setColour(cr, roof.darker(0.4));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Roof ridge and a few vents.
    cairo_move_to(cr, -w / 2 + 4, 0);
    cairo_line_to(cr, w / 2 - 4, 0);
    art::setColour(cr, roof.lighter(0.25));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int k = 0; k < 3; ++k) {
        // A vent is 7 square, so the upper limit of w / 2 - 12 puts its far edge 5 inside the
        // wall, the same margin as on the near side.
        cairo_rectangle(cr, rng.range(-w / 2 + 5, w / 2 - 12), rng.range(-h / 2 + 5, h / 2 - 12), 7,
                        7);
        art::setColour(cr, roof.darker(0.25));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void paintStand(cairo_t* cr, const Grandstand& s, art::Rng& rng) {
    cairo_save(cr);
    cairo_translate(cr, s.centre.x, s.centre.y);
    cairo_rotate(cr, s.rotationDeg * M_PI / 180);
    // The length runs along the stand's x axis. The depth of 56 is fixed, and standBox() counts on
    // it when it reserves ground for the stand.
    const double w = s.length, h = 56;
    cairo_rectangle(cr, -w / 2 + 6, -h / 2 + 8, w, h);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    art::setColour(cr, Rgb::hex(0x8e939b));
    cairo_fill(cr);
    // Rows of spectators, facing the track (towards -y in the stand's frame).
    const Rgb crowd[] = {art::palette::kRed,  art::palette::kYellow, art::palette::kWhite,
                         art::palette::kBlue, art::palette::kOrange, Rgb::hex(0x333333)};
    // With h = 56 the rows fall at y = -20, -12, -4, 4 and 12. The last row's dots end at about
    // 14, just short of the roof, which begins at 16.
    for (double y = -h / 2 + 8; y < h / 2 - 14; y += 8)
        for (double x = -w / 2 + 5; x < w / 2 - 4; x += 5) {
            cairo_arc(cr, x + rng.range(-0.8, 0.8), y, 1.9, 0, 2 * M_PI);
            art::setColour(cr, crowd[rng.integer(0, 5)]);
            cairo_fill(cr);
        }
    cairo_rectangle(cr, -w / 2, h / 2 - 12, w, 12);  // the roof at the back
    art::setColour(cr, Rgb::hex(0x2a5fb0));
    cairo_fill(cr);
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    art::setColour(cr, Rgb::hex(0x3a3f48));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Rounds off a lake's corners (Chaikin's corner cutting).
Ring smoothed(const Ring& ring, int rounds = 3) {
    Ring r = ring;
    for (int k = 0; k < rounds; ++k) {
        Ring next;
        for (std::size_t i = 0, n = r.size(); i < n; ++i) {
            const Vec2 a = r[i], b = r[(i + 1) % n];
            // Each edge gives way to two points a quarter and three quarters along it, and the old
            // corners are dropped. An edge from (0, 0) to (100, 0) yields (25, 0) and (75, 0). The
            // point count doubles each round, so four corners become 32 after three rounds, and an
            // empty ring stays empty.
            next.push_back(a * 0.75 + b * 0.25);
            next.push_back(a * 0.25 + b * 0.75);
        }
        r = next;
    }
    return r;
}

// The ground a stand needs, turned with it: 10 points more than its painted length at either end,
// and 38 to front and back, which is half the painted depth of 56 plus 10. The offset shadow fits
// within that margin.
Ring standBox(const Grandstand& s) {
    Ring out;
    for (const Vec2& p : box(-s.length / 2 - 10, -38, s.length / 2 + 10, 38))
        out.push_back(s.centre + rotated(p, s.rotationDeg));
    return out;
}

// Covers the road's strip, widened by extra on both sides, so that scenery can keep off it. A road
// of fewer than two points gives an empty region.
Region sideRoadRegion(const SideRoad& road, double extra) {
    std::vector<Ring> pieces;
    const double half = road.width / 2 + extra;
    for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
        const Vec2 a = road.points[i], b = road.points[i + 1];
        const Vec2 n = (b - a).unit().left() * half;
        Ring q = {a + n, b + n, b - n, a - n};
        if (signedArea(q) < 0) std::reverse(q.begin(), q.end());
        pieces.push_back(q);
        Ring disc;
        // Two straight strips leave a wedge open on the outside of a bend. A 16-sided disc at the
        // end of each segment closes it, and at the last point it also rounds off the road's end.
        for (int k = 0; k < 16; ++k) disc.push_back(b + direction(k * 22.5) * half);
        pieces.push_back(disc);
    }
    return Region::unionOf(pieces);
}

void paintSideRoad(cairo_t* cr, const SideRoad& road, const Theme& theme,
                   cairo_pattern_t* asphalt) {
    if (road.points.size() < 2) return;
    // cairo_stroke uses up the path, so it is rebuilt for each of the three passes: a verge 5
    // points wider on either side, the asphalt, then the dashed middle line.
    const auto path = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, road.points[0].x, road.points[0].y);
        for (std::size_t i = 1; i < road.points.size(); ++i)
            cairo_line_to(cr, road.points[i].x, road.points[i].y);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    path();
    art::setColour(cr, theme.verge.darker(0.2));
    cairo_set_line_width(cr, road.width + 10);
    cairo_stroke(cr);
    path();
    cairo_set_source(cr, asphalt);
    cairo_set_line_width(cr, road.width);
    cairo_stroke(cr);
    path();
    const double dash[] = {18, 14};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_source_rgba(cr, 1, 0.95, 0.6, 0.85);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // No save and restore surrounds this function, so the dash has to be switched off by hand or
    // later strokes would come out dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Paints the layers of one background. It keeps a reference to the layout and borrows the canvas's
// context, so both must outlive it.
class BackgroundPainter {
  public:
    // The track number times 7919 spaces the seeds far apart, so the small offsets for the
    // materials and the scenery do not run into those of the next track. Track 2 starts at 15838
    // and its grass uses 15839. The walls are merged here once because walls() needs them as a
    // single shape three times.
    BackgroundPainter(art::Canvas& canvas, const TrackLayout& lay, const TrackOutlines& outlines)
        : cr_(canvas.cr()),
          lay_(lay),
          theme_(themeOf(lay.design.theme)),
          seed_(static_cast<std::uint32_t>(lay.design.track) * 7919u),
          grass_(theme_.grassLow, theme_.grassHigh, 18, seed_ + 1),
          verge_(theme_.verge.darker(0.08), theme_.verge.lighter(0.08), 10, seed_ + 2),
          gravel_(theme_.gravelLow, theme_.gravelHigh, 3, seed_ + 3),
          asphalt_(theme_.asphaltLow, theme_.asphaltHigh, 2.5, seed_ + 4),
          pit_(theme_.pitLow, theme_.pitHigh, 2.5, seed_ + 5),
          wall_(theme_.wallLow, theme_.wallHigh, 4, seed_ + 6),
          water_(theme_.water.darker(0.1), theme_.water.lighter(0.12), 24, seed_ + 7),
          wallsU_(Region::unionOf(outlines.walls)) {}

    // The order matters. Side roads come after the lakes so they can cross them, the road covers
    // the ragged ends of the verges and the pit lane, and the walls go over all ground layers.
    // Shadows fall on the finished road and walls. The translation lets every layer work in world
    // points.
    void paint() {
        cairo_save(cr_);
        cairo_translate(cr_, -kWorldX0, -kWorldY0);
        ground();
        lakes();
        for (const SideRoad& r : lay_.design.sideRoads)
            paintSideRoad(cr_, r, theme_, asphalt_.pattern());
        verges();
        pitLane();
        road();
        kerbsAndLines();
        startAndGrid();
        walls();
        bridgeShadows();
        scenery();
        cairo_restore(cr_);
    }

  private:
    // cairo_paint covers the whole canvas, so no part is left empty whatever the later layers
    // leave out.
    void ground() {
        cairo_set_source(cr_, grass_.pattern());
        cairo_paint(cr_);
        if (theme_.mown) paintMownStripes(cr_, kWorldX0, kWorldY0, 2000, 2000, 0.045);
    }

    void lakes() {
        for (const Ring& lake : lay_.design.lakes) {
            cairo_new_path(cr_);
            ringPath(cr_, smoothed(lake));
            art::setColour(cr_, theme_.shore);
            cairo_set_line_width(cr_, 14);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            // The 14-wide shore is stroked before the water is filled over its inner half, which
            // leaves a rim 7 points wide outside the lake.
            cairo_stroke_preserve(cr_);
            cairo_set_source(cr_, water_.pattern());
            cairo_fill(cr_);
        }
    }

    void verges() {
        const CentreLine& line = lay_.line;
        const Region verge = centreBand(
            line, [](const Sample& s) { return s.halfWidth + s.verge; },
            [](const Sample& s) { return s.halfWidth + s.verge; });
        fillRegion(cr_, verge, verge_.pattern());
        // Gravel traps on the outside of every corner, kept off the walls.
        for (const CornerArc& c : line.corners()) {
            // A positive turn puts the outside on the left (+1), so positive turns are those to
            // the right.
            const int outside = c.turnDeg > 0 ? 1 : -1;
            double s0 = c.s0 - 20, s1 = c.s1 + 50;
            // A corner that spans the start of the lap ends at a smaller s than it began. On a lap
            // of 3000 with s0 = 2880 and s1 = 90, s1 becomes 3090, so the midpoint and the band
            // both run forwards.
            if (s1 < s0) s1 += line.length();
            const Sample mid = line.at((s0 + s1) / 2);
            const double gap = outside > 0 ? mid.wallLeft : mid.wallRight;
            // With so little room between road and wall there is no space for a useful trap.
            if (gap < 20) continue;
            // The width stops 6 short of the wall or 26 past the verge, whichever comes first: a
            // gap of 40 and a verge of 20 give 34, a gap of 80 gives 46. The gap is measured at
            // the middle of the corner alone, so the intersection with the shrunken corridor trims
            // the band where the walls stand closer.
            Region trap = sideBand(line, s0, s1, outside, 0, std::min(gap - 6, mid.verge + 26)) &
                          lay_.roadCorridor.offset(-4);
            fillRegion(cr_, trap, gravel_.pattern());
        }
    }

    void pitLane() {
        const Region lane = Region::unionOf(lay_.pitLane);
        fillRegion(cr_, lane, pit_.pattern());
        // The lane's own lines: white edges, boxes along the far side, the stop box.
        double x0, y0, x1, y1;
        lane.bounds(x0, y0, x1, y1);
        const tracks::Point sensor = tracks::pitSensorCentre(lay_.design.track);
        // World y grows downwards, so a smaller y means the pit lane lies above the start
        // straight. The layout of the boxes, divider and garages is mirrored on this.
        const bool above = sensor.y < lay_.line.at(0).at.y;
        const double farY = above ? sensor.y - 60 : sensor.y + 60;  // the lane's far edge
        const double boxDepth = 34;
        for (double x = x0 + 150; x + 36 < x1 - 150; x += 46) {
            // Leaves out a box whose centre is within 30 of the sensor, where the stop box is
            // drawn.
            if (std::abs(x + 18 - sensor.x) < 30) continue;
            // The boxes stand 3 in from the far edge. With the lane above and the sensor at y =
            // 500, the far edge is 440 and the boxes run from 443 to 477.
            const double y = above ? farY + 3 : farY - 3 - boxDepth;
            cairo_rectangle(cr_, x, y, 36, boxDepth);
            cairo_set_source_rgba(cr_, 1, 1, 1, 0.75);
            cairo_set_line_width(cr_, 2);
            cairo_stroke(cr_);
        }
        // The stop box round the trigger.
        cairo_rectangle(cr_, sensor.x - 14, sensor.y - 58, 28, 116);
        art::setColour(cr_, art::palette::kYellow.withAlpha(0.9));
        cairo_set_line_width(cr_, 3);
        cairo_stroke(cr_);
        cairo_move_to(cr_, sensor.x, sensor.y - 56);
        cairo_line_to(cr_, sensor.x, sensor.y + 56);
        const double dash[] = {8, 6};
        cairo_set_dash(cr_, dash, 2, 0);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
        // The fast lane's divider along the middle of the lane.
        const double midY = above ? sensor.y + 30 : sensor.y - 30;
        cairo_move_to(cr_, x0 + 120, midY);
        cairo_line_to(cr_, x1 - 120, midY);
        const double dash2[] = {14, 12};
        cairo_set_dash(cr_, dash2, 2, 0);
        cairo_set_source_rgba(cr_, 1, 1, 1, 0.5);
        cairo_set_line_width(cr_, 2);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
        // The garages beyond the outer wall.
        const double gy = above ? y0 - 28 - 96 : y1 + 28 + 8;
        const double gx0 = x0 + 200, gx1 = x1 - 200;
        cairo_rectangle(cr_, gx0 + 6, gy + 8, gx1 - gx0, 88);
        cairo_set_source_rgba(cr_, 0, 0, 0, 0.3);
        cairo_fill(cr_);
        cairo_rectangle(cr_, gx0, gy, gx1 - gx0, 88);
        art::setColour(cr_, Rgb::hex(0xdfe3e8));
        cairo_fill_preserve(cr_);
        art::setColour(cr_, Rgb::hex(0x5a606a));
        cairo_set_line_width(cr_, 2);
        cairo_stroke(cr_);
        for (double x = gx0 + 40; x < gx1 - 10; x += 40) {
            cairo_move_to(cr_, x, gy + 4);
            cairo_line_to(cr_, x, gy + 84);
        }
        art::setColour(cr_, Rgb::hex(0xaab0b8));
        cairo_set_line_width(cr_, 1.5);
        cairo_stroke(cr_);
        // The red band goes on the side that faces the lane: the lower edge when the garages are
        // above, the upper edge otherwise.
        cairo_rectangle(cr_, gx0, above ? gy + 74 : gy, gx1 - gx0, 14);
        art::setColour(cr_, art::palette::kRed);
        cairo_fill(cr_);
    }

    void road() {
        fillRegion(cr_, lay_.road, asphalt_.pattern());
        strokeRegion(cr_, lay_.road, Rgb::hex(0x2a2b2f, 0.6), 1.5);
    }

    void kerbsAndLines() {
        const std::vector<Sample>& samples = lay_.line.samples();
        const std::size_t n = samples.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Sample& a = samples[i];
            // The wrap joins the last sample to the first, which closes the edge lines at the
            // start of the lap.
            const Sample& b = samples[(i + 1) % n];
            for (int side : {1, -1}) {
                // Both ends must carry the flag, so a kerb starts and stops at a sample that has
                // one, and the white line takes over in between.
                const bool kerb =
                    side > 0 ? (a.kerbLeft && b.kerbLeft) : (a.kerbRight && b.kerbRight);
                const auto edge = [&](const Sample& smp, double inset) {
                    return smp.at + smp.left() * (side * (smp.halfWidth - inset));
                };
                if (kerb) {
                    Ring q = {edge(a, 0), edge(b, 0), edge(b, kKerbWidth), edge(a, kKerbWidth)};
                    // Stripes are 16 points long by arc length: s = 40 gives 2, which is even and
                    // takes stripeA, while s = 20 gives 1 and takes stripeB. The start of a piece
                    // decides for all of it, so colours change at samples.
                    const bool red = static_cast<long>(std::floor(a.s / 16)) % 2 == 0;
                    ringPath(cr_, q);
                    art::setColour(cr_, red ? theme_.stripeA : theme_.stripeB);
                    cairo_fill(cr_);
                } else {
                    cairo_move_to(cr_, edge(a, 5).x, edge(a, 5).y);
                    cairo_line_to(cr_, edge(b, 5).x, edge(b, 5).y);
                    cairo_set_source_rgba(cr_, 1, 1, 1, 0.85);
                    cairo_set_line_width(cr_, 2.5);
                    // The line is stroked piece by piece, and round caps fill the nicks that would
                    // show between pieces in a bend.
                    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                    cairo_stroke(cr_);
                }
            }
        }
    }

    void startAndGrid() {
        const Sample line = lay_.line.at(0);
        // Taken straight up and down from the centre, which assumes that the road runs level at
        // the start line.
        const double top = line.at.y - line.halfWidth, bottom = line.at.y + line.halfWidth;
        const double cell = 5;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; top + row * cell < bottom; ++row) {
                // The last row is cut to what remains of the road: a width of 122 gives 24 full
                // rows and one of 2. The x position is fixed, so the start line has to lie there
                // on every track.
                cairo_rectangle(cr_, 1310 + col * cell, top + row * cell, cell,
                                std::min(cell, bottom - (top + row * cell)));
                if ((col + row) % 2 == 0)
                    cairo_set_source_rgb(cr_, 0.95, 0.95, 0.95);
                else
                    cairo_set_source_rgb(cr_, 0.08, 0.08, 0.1);
                cairo_fill(cr_);
            }
        for (int p = 1; p <= 8; ++p) {
            const tracks::Point g = tracks::gridSlot(p);
            // A bracket open towards +x, the side the car's nose points to, with its back 26
            // behind the slot's point.
            cairo_move_to(cr_, g.x - 12, g.y - 15);
            cairo_line_to(cr_, g.x - 26, g.y - 15);
            cairo_line_to(cr_, g.x - 26, g.y + 15);
            cairo_line_to(cr_, g.x - 12, g.y + 15);
            cairo_set_source_rgba(cr_, 1, 1, 1, 0.9);
            cairo_set_line_width(cr_, 2.5);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr_);
        }
    }

    void walls() {
        fillRegion(cr_, wallsU_, wall_.pattern());
        // The face of the barrier towards the track in the track's stripes.
        cairo_save(cr_);
        cairo_new_path(cr_);
        regionPath(cr_, wallsU_);
        // The stroke below runs along the corridor's boundary, half on the road side. Clipping to
        // the walls keeps the outer 5 of its 10 points, so the stripes sit on the barrier.
        cairo_clip(cr_);
        cairo_new_path(cr_);
        regionPath(cr_, lay_.corridor);
        cairo_set_line_width(cr_, 10);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        art::setColour(cr_, theme_.stripeB);
        // A solid band in the second colour goes down first, and the path is kept so that the
        // dashes of the first colour land exactly on it. The band shows through the gaps as the
        // other stripe.
        cairo_stroke_preserve(cr_);
        const double dash[] = {12, 12};
        cairo_set_dash(cr_, dash, 2, 0);
        art::setColour(cr_, theme_.stripeA);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_restore(cr_);
        strokeRegion(cr_, wallsU_, Rgb::hex(0x222428, 0.7), 1.5);
    }

    void bridgeShadows() {
        for (const PlacedBridge& b : lay_.bridges) {
            // Three copies at growing offsets give a soft edge. Where all three overlap the
            // darkness adds up to about 0.36, and at the rim a single copy leaves 0.14.
            for (int k = 0; k < 3; ++k) {
                Ring shadow;
                for (const Vec2& p : b.deck) shadow.push_back(p + Vec2{8.0 + 4 * k, 11.0 + 4 * k});
                ringPath(cr_, shadow);
                cairo_set_source_rgba(cr_, 0, 0, 0, 0.14);
                cairo_fill(cr_);
            }
        }
    }

    void scenery() {
        // One generator serves the stands and all the trees in turn. An extra draw anywhere in the
        // painting functions therefore shifts the position and look of everything that follows.
        art::Rng rng(seed_ + 11);
        // The margin of 34 takes in the walls, which are 28 deep, and leaves 6 more.
        Region avoid = lay_.corridor.offset(34);
        for (const Ring& lake : lay_.design.lakes) avoid = avoid | Region::of(lake).offset(12);
        for (const SideRoad& r : lay_.design.sideRoads) avoid = avoid | sideRoadRegion(r, 14);
        for (const Grandstand& s : lay_.design.stands) avoid = avoid | Region::of(standBox(s));
        for (const PlacedBridge& b : lay_.bridges) avoid = avoid | Region::of(b.deck).offset(20);
        // The pit garages.
        {
            double x0, y0, x1, y1;
            Region::unionOf(lay_.pitLane).bounds(x0, y0, x1, y1);
            avoid = avoid | Region::of(box(x0 + 190, y0 - 140, x1 - 190, y1 + 140));
        }
        // Built after the last obstacle has been added, because the loop below tests up to nine
        // points per attempt against it.
        const RegionIndex avoidIndex(avoid, 100);
        for (const Grandstand& s : lay_.design.stands) paintStand(cr_, s, rng);
        std::vector<Vec2> placed;
        const int wanted = lay_.design.trees;
        const bool buildings = theme_.scenery == Scenery::Buildings;
        // Tries are limited to 30 per wanted tree, so a crowded track ends up with fewer trees and
        // the loop still ends. With none wanted it does not run.
        for (int attempt = 0; attempt < wanted * 30 && static_cast<int>(placed.size()) < wanted;
             ++attempt) {
            const Vec2 p{rng.range(-40, 1940), rng.range(10, 1990)};
            const double r = buildings ? rng.range(30, 55) : rng.range(13, 24);
            bool ok = !avoidIndex.contains(p);
            // The centre alone would let a crown hang over a wall or a road, so eight points round
            // its rim are tested too.
            for (int k = 0; ok && k < 8; ++k)
                if (avoidIndex.contains(p + direction(k * 45) * r)) ok = false;
            // The distance depends on the newcomer's radius and not on its neighbour's: a tree of
            // radius 20 needs 30 points. Crowns may therefore overlap into clumps, with the later
            // one on top, while buildings ask for 2.2 times their radius.
            for (const Vec2& q : placed)
                if (ok && distance(p, q) < (buildings ? 2.2 * r : 1.5 * r)) ok = false;
            if (!ok) continue;
            placed.push_back(p);
            if (buildings)
                paintBuilding(cr_, p, r * 1.6, r * rng.range(0.9, 1.3), rng.integer(0, 1) * 90,
                              rng);
            else if (theme_.scenery == Scenery::Rocks)
                (rng.uniform() < 0.7 ? paintRock(cr_, p, r * 0.8, rng)
                                     : paintTree(cr_, theme_, p, r * 0.6, rng));
            else
                paintTree(cr_, theme_, p, r, rng);
        }
    }

    cairo_t* cr_;
    const TrackLayout& lay_;
    Theme theme_;
    std::uint32_t seed_;
    // Members are initialised in the order of declaration, so these must stay below theme_ and
    // seed_, from which the constructor builds them.
    Material grass_, verge_, gravel_, asphalt_, pit_, wall_, water_;
    Region wallsU_;
};

// Uses the same colours, grain, seed offset and stripe strength as the background's ground(), so
// that the pieces look like the same grass. A change to one must be made to the other.
void paintGrass(art::Canvas& canvas, const TrackLayout& layout) {
    const Theme theme = themeOf(layout.design.theme);
    Material grass(theme.grassLow, theme.grassHigh, 18,
                   static_cast<std::uint32_t>(layout.design.track) * 7919u + 1);
    cairo_t* cr = canvas.cr();
    cairo_set_source(cr, grass.pattern());
    cairo_paint(cr);
    if (theme.mown) paintMownStripes(cr, 0, 0, canvas.width(), canvas.height(), 0.045);
}

// Fits the world box into the picture box, keeping the aspect.
void fitWorld(cairo_t* cr, double wx0, double wy0, double wx1, double wy1, double px0, double py0,
              double px1, double py1) {
    // The smaller ratio wins, so the whole world box fits and the other direction is left with a
    // margin. A box of 2000 by 1500 in a picture of 60 by 40 gets 40 / 1500, about 0.027. The
    // world box must have some width and height.
    const double scale = std::min((px1 - px0) / (wx1 - wx0), (py1 - py0) / (wy1 - wy0));
    // Cairo applies the last transform to a point first: the world box's centre moves to the
    // origin, is scaled there, and then goes to the centre of the picture box.
    cairo_translate(cr, (px0 + px1) / 2, (py0 + py1) / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -(wx0 + wx1) / 2, -(wy0 + wy1) / 2);
}

}  // namespace

// The painter and its textures live just for this call. The canvas needs to be large enough for
// the world, as nothing here scales to fit.
void paintBackground(art::Canvas& canvas, const TrackLayout& layout,
                     const TrackOutlines& outlines) {
    BackgroundPainter(canvas, layout, outlines).paint();
}

// The strip and the corner are the same painting, and the canvas passed in decides how much grass
// there is.
void paintGrassStrip(art::Canvas& canvas, const TrackLayout& layout) {
    paintGrass(canvas, layout);
}

void paintGrassCorner(art::Canvas& canvas, const TrackLayout& layout) {
    paintGrass(canvas, layout);
}

void paintMinimap(art::Canvas& canvas, const TrackLayout& layout) {
    cairo_t* cr = canvas.cr();
    art::roundedRect(cr, 0.5, 0.5, 49, 49, 6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.38);
    cairo_fill(cr);
    cairo_save(cr);
    // Forty world points make one point of the map. The translation comes after the scale and so
    // counts in world points: a world x of 1300 ends up at 1310 / 40 = 32.75.
    cairo_scale(cr, 1.0 / 40, 1.0 / 40);
    cairo_translate(cr, 10, 5);
    const Region road = layout.road | Region::unionOf(layout.pitLane);
    cairo_new_path(cr);
    regionPath(cr, road);
    // In world points, so 2.5 on the map. The white fill then covers the inner half, which leaves
    // a dark outline of 1.25 round the road.
    cairo_set_line_width(cr, 100);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    art::setColour(cr, art::palette::kInk.withAlpha(0.9));
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
    const Sample line = layout.line.at(0);
    // Reaches 20 world points past the road on both sides, half a point on the map, so that the
    // mark stands out at this size.
    cairo_rectangle(cr, 1300, line.at.y - line.halfWidth - 20, 40, 2 * line.halfWidth + 40);
    art::setColour(cr, art::palette::kRed);
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintIcon(art::Canvas& canvas, const TrackLayout& layout) {
    const Theme theme = themeOf(layout.design.theme);
    cairo_t* cr = canvas.cr();
    art::roundedRect(cr, 1, 1, 68, 48, 6);
    cairo_save(cr);
    // The clip keeps the track and the lakes inside the rounded panel, and preserving the path
    // lets the background fill use it as well.
    cairo_clip_preserve(cr);
    art::fillVertical(cr, 1, 49, theme.grassHigh.lighter(0.1), theme.grassLow.darker(0.15), true);
    cairo_new_path(cr);
    double x0, y0, x1, y1;
    layout.corridor.bounds(x0, y0, x1, y1);
    fitWorld(cr, x0, y0, x1, y1, 5, 5, 65, 45);
    for (const Ring& lake : layout.design.lakes) {
        ringPath(cr, smoothed(lake));
        art::setColour(cr, theme.water);
        cairo_fill(cr);
    }
    const Region road = layout.road | Region::unionOf(layout.pitLane);
    cairo_new_path(cr);
    // The widened road in white lies under the dark road and shows as an outline 14 world points
    // wide.
    regionPath(cr, road.offset(14));
    art::setColour(cr, art::palette::kWhite);
    cairo_fill(cr);
    cairo_new_path(cr);
    regionPath(cr, road);
    art::setColour(cr, theme.asphaltLow.darker(0.2));
    cairo_fill(cr);
    const Sample line = layout.line.at(0);
    // Four blocks of half a half-width span the road exactly: a half width of 60 gives four blocks
    // of 30.
    for (int k = 0; k < 4; ++k) {
        cairo_rectangle(cr, 1300, line.at.y - line.halfWidth + k * line.halfWidth / 2, 40,
                        line.halfWidth / 2);
        art::setColour(cr, k % 2 == 0 ? art::palette::kWhite : art::palette::kRed);
        cairo_fill(cr);
    }
    // Undoes the clip and the world transform before the frame is drawn. Otherwise the clip would
    // cut away the outer half of the frame's line.
    cairo_restore(cr);
    art::roundedRect(cr, 1, 1, 68, 48, 6);
    art::inkStroke(cr, 2);
}

void paintTitle(art::Canvas& canvas, const TrackLayout& layout) {
    const Theme theme = themeOf(layout.design.theme);
    art::titleText(canvas.cr(), layout.design.title, 0, 0, 90, 25, theme.titleTop,
                   theme.titleBottom);
}

// Style 1 is the concrete bridge and any other value gives the iron one. The origin is moved to
// the centre without a save and restore, so the canvas stays shifted afterwards and should not be
// painted on twice.
void paintBridge(art::Canvas& canvas, int style) {
    cairo_t* cr = canvas.cr();
    // The frame of the bridge outline: origin at the centre, x across, y along.
    cairo_translate(cr, kBridgeWidth / 2, kBridgeLength / 2);
    const double w = kBridgeWidth, l = kBridgeLength;
    const std::vector<Ring> ends = bridgeEndWalls();
    if (style == 1) {
        art::Canvas concreteCanvas(64, 64, 2.0);
        art::noiseFill(concreteCanvas, 0, 0, 64, 64, art::Rgb::hex(0xaeb2b8),
                       art::Rgb::hex(0xc8ccd2), 3, 17, 4, 64);
        cairo_pattern_t* concrete = cairo_pattern_create_for_surface(concreteCanvas.surface());
        cairo_pattern_set_extend(concrete, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // A pattern matrix maps user space to texture space, the reverse of a drawing transform. A
        // scale of 2 therefore shows the texture at half size, with 32 user points spanning 64 of
        // its units.
        cairo_matrix_init_scale(&m, 2, 2);
        cairo_pattern_set_matrix(concrete, &m);
        // Deck with its parapets.
        cairo_rectangle(cr, -w / 2, -l / 2, w, l);
        cairo_set_source(cr, concrete);
        cairo_fill(cr);
        // The parapets are 9 wide, and the lamp posts further down stand 4.5 in from the edge,
        // along their middle.
        cairo_rectangle(cr, -w / 2, -l / 2, 9, l);
        cairo_rectangle(cr, w / 2 - 9, -l / 2, 9, l);
        art::setColour(cr, art::Rgb::hex(0xe4e7eb));
        cairo_fill(cr);
        // Road across the deck, along its length.
        cairo_rectangle(cr, -46, -l / 2, 92, l);
        art::setColour(cr, art::Rgb::hex(0x4a4d54));
        cairo_fill(cr);
        for (double x : {-42.0, 42.0}) {
            cairo_move_to(cr, x, -l / 2);
            cairo_line_to(cr, x, l / 2);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_move_to(cr, 0, -l / 2);
        cairo_line_to(cr, 0, l / 2);
        const double dash[] = {14, 10};
        cairo_set_dash(cr, dash, 2, 4);
        art::setColour(cr, art::palette::kYellow);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        // Lamp posts on the parapets.
        for (double y = -l / 2 + 30; y < l / 2 - 20; y += 60)
            for (double x : {-w / 2 + 4.5, w / 2 - 4.5}) {
                cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
                art::setColour(cr, art::Rgb::hex(0x5a5f68));
                cairo_fill(cr);
            }
        // Released after its last use as a source. The context holds its own reference while the
        // pattern is still set, so this does not disturb it.
        cairo_pattern_destroy(concrete);
        // The end walls: the abutments where the bridge stands beside the road below.
        for (const Ring& e : ends) {
            ringPath(cr, e);
            art::setColour(cr, art::Rgb::hex(0x8a8f97));
            cairo_fill_preserve(cr);
            art::inkStroke(cr, 1.5);
        }
    } else {
        // An iron truss bridge: plank deck between two red girders.
        cairo_rectangle(cr, -w / 2 + 8, -l / 2, w - 16, l);
        art::setColour(cr, art::Rgb::hex(0x7a5232));
        cairo_fill(cr);
        for (double y = -l / 2; y < l / 2; y += 7) {
            cairo_move_to(cr, -w / 2 + 8, y);
            cairo_line_to(cr, w / 2 - 8, y);
        }
        art::setColour(cr, art::Rgb::hex(0x5e3c22));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_rectangle(cr, -38, -l / 2, 76, l);  // wheel tracks worn into the planks
        cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        cairo_fill(cr);
        const art::Rgb girder = art::Rgb::hex(0xb8402a);
        for (double x : {-w / 2, w / 2 - 12}) {
            cairo_rectangle(cr, x, -l / 2, 12, l);
            art::setColour(cr, girder);
            cairo_fill_preserve(cr);
            art::inkStroke(cr, 1.5);
            // One cross of bracing to each 30 points of length, gathered into a single path and
            // stroked once per girder.
            for (double y = -l / 2; y < l / 2; y += 30) {
                cairo_move_to(cr, x + 1, y);
                cairo_line_to(cr, x + 11, y + 30);
                cairo_move_to(cr, x + 11, y);
                cairo_line_to(cr, x + 1, y + 30);
            }
            art::setColour(cr, girder.darker(0.35));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
        // Starting at 15 puts the cross beams halfway between the ends of the bracing crosses, and
        // they span from one girder's inner edge to the other's.
        for (double y = -l / 2 + 15; y < l / 2; y += 30) {
            cairo_rectangle(cr, -w / 2 + 12, y - 2, w - 24, 4);
            art::setColour(cr, girder.darker(0.15).withAlpha(0.8));
            cairo_fill(cr);
        }
        for (const Ring& e : ends) {
            ringPath(cr, e);
            art::setColour(cr, art::Rgb::hex(0x9a8a78));
            cairo_fill_preserve(cr);
            art::inkStroke(cr, 1.5);
        }
    }
    // Inset by half the line's width, so that the whole outline stays within the picture.
    cairo_rectangle(cr, -w / 2 + 0.75, -l / 2 + 0.75, w - 1.5, l - 1.5);
    art::inkStroke(cr, 1.5);
}

}  // namespace tracktools
