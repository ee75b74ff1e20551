/*
 * Draws a stage's object tree through an SDL renderer. draw() walks down from the root, combining
 * transforms and alpha, and hands each leaf near the visible area to the method for its kind.
 * Images pass through copyImage(), which on SDL's software renderer can use cached stretched or
 * turned pixels and blit them unscaled; otherwise SDL transforms them at each copy. Text is
 * rasterised in white at its drawn size and tinted when copied. Cached textures carry the frame of
 * their last use, which the sweeps after the walk compare with frame_. Shapes share one vertex
 * batch, emptied by flushGeometry() after each.
 */
#include "engine/display/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "engine/core/console.h"
#include "engine/display/image_cache.h"
#include "engine/display/software_canvas.h"
#include "engine/display/stage.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;

// Embossed text: a light copy one point below and a dark copy one point above the glyphs.
constexpr Color kEmbossLight{1, 1, 1, 0.5};
constexpr Color kEmbossDark{0, 0, 0, 0.5};
constexpr double kEmbossOffset = 1;  // content points

// Window pixels per circle segment (upper bound).
constexpr double kCircleSegmentPixels = 6;
// With 6 pixels per segment the lower bound rules up to a radius of about 15 pixels and keeps
// small circles round; the upper one takes over from about 244 pixels and limits the vertex count.
constexpr int kMinCircleSegments = 16, kMaxCircleSegments = 256;

// Text textures are swept this often (frames).
constexpr std::uint64_t kTextSweepEvery = 30;

// Rounds before clamping: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and is cut to 255.
Uint8 channel(double v) {
    return static_cast<Uint8>(std::clamp(std::lround(v * 255), 0L, 255L));
}

// The alpha goes into the alpha channel alone. The colour is not premultiplied, which is what
// SDL_BLENDMODE_BLEND expects.
SDL_Color sdlColor(const Color& c, double alpha) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// No rotation or skew, within rounding (sin 180 degrees is not exactly 0).
bool axisAligned(const Affine& m) {
    // The tolerance grows with the matrix, so the answer does not depend on the scale. Half turns
    // and mirrors pass as aligned, with a negative a or d, and callers have to deal with those
    // signs; a quarter turn does not pass.
    double tol = 1e-9 * (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d));
    return std::fabs(m.b) <= tol && std::fabs(m.c) <= tol;
}

// The size of one local unit in window pixels, for objects drawn as if uniformly scaled.
double uniformScale(const Affine& m) {
    // The root of the determinant is the scale that keeps the area: scales of 2 and 8 along the
    // axes give 4.
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

// Right only for an aligned transform, where two opposite corners fix the rectangle. A mirror
// swaps them, so the minimum and the absolute difference keep the size from going negative; the
// mirroring itself is lost here and has to be passed to SDL as a flip.
SDL_FRect windowRect(const Affine& m, const Bounds& r) {
    auto [x0, y0] = m.apply(r.xMin, r.yMin);
    auto [x1, y1] = m.apply(r.xMax, r.yMax);
    return {static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
            static_cast<float>(std::fabs(x1 - x0)), static_cast<float>(std::fabs(y1 - y0))};
}

SDL_Vertex vertex(const Affine& m, double lx, double ly, SDL_Color color, float u = 0,
                  float v = 0) {
    auto [wx, wy] = m.apply(lx, ly);
    return {{static_cast<float>(wx), static_cast<float>(wy)}, color, {u, v}};
}

bool isWhite(SDL_Color c) {
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// Quarter turns as SDL's software renderer makes them: exact for angles that are whole multiples
// of 90 degrees (as SDL tests them), else -1.
int quarterTurns(double angleDeg) {
    const int turns = static_cast<int>(angleDeg / 90);
    if (turns != angleDeg / 90) return -1;
    // The remainder keeps its sign in C++: -90 degrees gives turns = -1, -1 % 4 is -1, and adding
    // 4 before the second % makes it 3.
    return ((turns % 4) + 4) % 4;
}

// Where SDL places the top left corner of a quarter-turned copy of a w x h rectangle turned about
// `centre` (relative to the rectangle's corner): the bounds of the turned pixel centres, taken
// with the same arithmetic, so the last bit of sin and cos falls the same way.
std::array<int, 2> quarterTurnCorner(int w, int h, double angleDeg, SDL_FPoint centre) {
    const double cx = centre.x, cy = centre.y;
    const double radians = angleDeg * (kPi / 180.0);
    const double sn = std::sin(radians), cs = std::cos(radians);
    // The outermost pixel centres lie half a pixel inside the edges. For w = 4, h = 2, a centre of
    // (0, 0) and 90 degrees, y runs from 0.5 to 1.5, so the smallest turned x is -1.5 and floors
    // to -2, while the smallest turned y is 0.5 and floors to 0: the 2 x 4 copy starts at (-2, 0).
    const double x0 = 0.5 - cx, y0 = 0.5 - cy, x1 = x0 + w - 1, y1 = y0 + h - 1;
    double minX = 1e300, minY = 1e300;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        minX = std::min(minX, x * cs - y * sn);
        minY = std::min(minY, x * sn + y * cs);
    }
    return {static_cast<int>(std::floor(cx + minX)), static_cast<int>(std::floor(cy + minY))};
}

// `from` (w x h) flipped top to bottom if asked, then turned clockwise by quarter turns, into `to`.
void turnPixels(const SDL_Surface& from, SDL_Surface& to, Renderer::Turn turn) {
    const int w = from.w, h = from.h;
    // The pitch counts bytes and may be larger than 4 * w, so the row is found through a byte
    // pointer before x counts pixels.
    auto at = [&from](int x, int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from.pixels) +
                                               static_cast<std::ptrdiff_t>(y) * from.pitch)[x];
    };
    // Walks the target and looks up the source pixel for each place, so no target pixel is left
    // unset. `to` must already have the turned size, with w and h swapped for an odd number of
    // quarters. For one quarter, target (0, 0) reads source (0, h - 1): the bottom left corner
    // comes to the top left.
    for (int r = 0; r < to.h; ++r) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(to.pixels) +
                                              static_cast<std::ptrdiff_t>(r) * to.pitch);
        for (int c = 0; c < to.w; ++c) {
            int x = c, y = r;
            switch (turn.quarters) {
                case 1:
                    x = r;
                    y = h - 1 - c;
                    break;
                case 2:
                    x = w - 1 - c;
                    y = h - 1 - r;
                    break;
                case 3:
                    x = w - 1 - r;
                    y = c;
                    break;
                default:
                    break;
            }
            // The flip comes first on the way from source to target, so it is applied last here,
            // where the lookup runs backwards.
            if (turn.flipV) y = h - 1 - y;
            row[c] = at(x, y);
        }
    }
}

// Where the pixels that are not wholly transparent of `visible` (in the image) can land once part
// `source` is stretched to w x h and turned: bounds a little wider than the stretch spreads them.
SDL_Rect stretchedVisible(const SDL_Rect& visible, const SDL_Rect& source, int w, int h,
                          Renderer::Turn turn) {
    SDL_Rect kept;
    // With nothing visible in this part the result is empty, and blitUnscaled() then draws nothing
    // for it.
    if (!SDL_IntersectRect(&visible, &source, &kept)) return SDL_Rect{0, 0, 0, 0};
    const double sx = static_cast<double>(w) / source.w, sy = static_cast<double>(h) / source.h;
    // Linear sampling mixes neighbouring pixels, so a visible pixel can colour places about one
    // stretched pixel further out. A 10 x 10 part stretched to 20 x 20 has a margin of 2 + 2 = 4:
    // visible columns 4 and 5 map to 8..12 and are widened to 4..16. Bounds that are too wide only
    // cost time; too narrow ones would cut off the image's edge.
    const int mx = static_cast<int>(std::ceil(sx)) + 2, my = static_cast<int>(std::ceil(sy)) + 2;
    int x0 = std::max(0, static_cast<int>(std::floor((kept.x - source.x) * sx)) - mx);
    int y0 = std::max(0, static_cast<int>(std::floor((kept.y - source.y) * sy)) - my);
    int x1 = std::min(w, static_cast<int>(std::ceil((kept.x + kept.w - source.x) * sx)) + mx);
    int y1 = std::min(h, static_cast<int>(std::ceil((kept.y + kept.h - source.y) * sy)) + my);
    // Rows y0 up to y1 counted from the top become h - y1 up to h - y0. The pair is built from the
    // old values before either variable is assigned.
    if (turn.flipV) std::tie(y0, y1) = std::pair{h - y1, h - y0};
    // The ranges are half open, so the -1 of turnPixels() drops out: after one quarter, source row
    // y lies in column h - 1 - y, and rows y0 to y1 fill the columns from h - y1 to h - y0.
    switch (turn.quarters) {  // as turnPixels moves them
        case 1:
            return SDL_Rect{h - y1, x0, y1 - y0, x1 - x0};
        case 2:
            return SDL_Rect{w - x1, h - y1, x1 - x0, y1 - y0};
        case 3:
            return SDL_Rect{y0, w - x1, y1 - y0, x1 - x0};
        default:
            return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }
}

// The top left w x h pixels of a streaming texture as a surface, while it is locked.
class LockedPixels {
  public:
    // A failed lock leaves both members null, so surface() returns null and the destructor does
    // nothing. If just the surface fails, texture_ is set already and the lock is still released.
    LockedPixels(SDL_Texture* texture, int w, int h) {
        void* bytes = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &bytes, &pitch) != 0) return;
        texture_ = texture;
        surface_ =
            SDL_CreateRGBSurfaceWithFormatFrom(bytes, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    }
    // The surface only borrows the locked bytes, so it goes before the unlock that ends their
    // validity.
    ~LockedPixels() {
        if (surface_) SDL_FreeSurface(surface_);
        if (texture_) SDL_UnlockTexture(texture_);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;
    SDL_Surface* surface() const { return surface_; }

  private:
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* surface_ = nullptr;
};

// Whether every pixel of `area` is opaque, and the bounds of its pixels that are not wholly
// transparent (empty when none is). ARGB8888 pixels.
void scanAlpha(const SDL_Surface& surface, const SDL_Rect& area, bool& opaque, SDL_Rect& visible) {
    opaque = true;
    // Starts with the bounds inside out, so an area without a visible pixel ends with xMax < xMin
    // and is recognised as empty below.
    int xMin = area.x + area.w, yMin = area.y + area.h, xMax = area.x - 1, yMax = area.y - 1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface.pitch);
        int first = -1, last = -1;
        for (int x = area.x; x < area.x + area.w; ++x) {
            const Uint32 a = row[x] >> 24;
            if (a != 255) opaque = false;
            if (a != 0) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // A wholly transparent row must not touch the bounds, as its first and last are still -1.
        if (first < 0) continue;
        xMin = std::min(xMin, first);
        xMax = std::max(xMax, last);
        yMin = std::min(yMin, y);
        // Needs no max(), since the rows are visited from top to bottom.
        yMax = y;
    }
    visible = xMax < xMin ? SDL_Rect{area.x, area.y, 0, 0}
                          : SDL_Rect{xMin, yMin, xMax - xMin + 1, yMax - yMin + 1};
}

}  // namespace

// Splits m into a turn, a scale and perhaps a flip, the form SDL_RenderCopyExF takes. Returns
// false, leaving `out` as it was, when m is skewed or squeezes the x axis to nothing.
bool Renderer::turnedCopy(const Affine& m, const Bounds& dst, TurnedCopy& out) {
    // m = R(angle) * diag(sx, sy) with sx > 0; a negative sy is a flip.
    const double sx = std::hypot(m.a, m.b);
    // hypot() is never negative, so a mirror cannot show in sx; it ends up in sy. A left-right
    // mirror (a = -1, d = 1) has an angle of 180 degrees and sy = -1: a half turn of a vertically
    // flipped picture, which looks the same.
    const double angle = std::atan2(m.b, m.a);
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double sy = -m.c * sn + m.d * cs;
    const double skew = m.c * cs + m.d * sn;
    // The comparison is written as a negation so that a NaN is refused as well. The skew is
    // measured against the scales, as rounding errors grow with them.
    if (!(sx > 0) || std::fabs(skew) > 1e-6 * (sx + std::fabs(sy))) return false;
    // In the unrotated frame around the pivot (the anchor point, local (0, 0)).
    double u0 = sx * dst.xMin, u1 = sx * dst.xMax;
    double v0 = sy * dst.yMin, v1 = sy * dst.yMax;
    const bool flipV = sy < 0;
    // A negative sy puts dst.yMin below dst.yMax. Swapping keeps the height positive, and the flip
    // flag turns the pixels over instead.
    if (flipV) std::swap(v0, v1);
    out.rect = SDL_FRect{static_cast<float>(m.e + u0), static_cast<float>(m.f + v0),
                         static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)};
    // The pivot lies at (m.e, m.f) and the rectangle's corner at (m.e + u0, m.f + v0), so seen
    // from the corner the pivot is at (-u0, -v0). A picture 40 wide, anchored in its middle and
    // scaled by 2, has u0 = -40 and a centre 40 into its 80 pixels.
    out.centre = SDL_FPoint{static_cast<float>(-u0), static_cast<float>(-v0)};
    out.angleDeg = angle * kRadToDeg;
    out.flip = flipV ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    return true;
}

Renderer::Renderer(SDL_Renderer* renderer, std::string fontDir, SoftwareCopies copies)
    : sdl_(renderer), prepared_(false), fonts_(std::move(fontDir)) {
    SDL_RendererInfo info{};
    // Prepared copies imitate the software renderer pixel for pixel, so they stay off for other
    // renderers, and also when SDL cannot say which kind this is.
    if (copies == SoftwareCopies::Prepared && SDL_GetRendererInfo(renderer, &info) == 0)
        prepared_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    vertices_.reserve(1024);
    indices_.reserve(3072);
}

Renderer::~Renderer() {
    clearCache();
}

// SDL destroys a renderer's textures together with the renderer, so this has to run while sdl_
// still exists; the destructor relies on the same order. Everything dropped here is made again on
// its next use. The fonts stay loaded.
void Renderer::clearCache() {
    for (auto& [key, t] : imageTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    imageTextures_.clear();
    for (auto& [key, t] : preparedTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    preparedTextures_.clear();
    for (auto& [key, t] : turnsTaken_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    turnsTaken_.clear();
    turnsAsked_.clear();
    alphaFacts_.clear();
    for (auto& [key, t] : textTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    textTextures_.clear();
}

Letterbox Renderer::outputLetterbox(const Stage& stage) const {
    int w = 0, h = 0;
    // Without an output size the stage's own size stands in, which gives a scale of 1 and no bars.
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) {
        w = static_cast<int>(stage.contentWidth());
        h = static_cast<int>(stage.contentHeight());
    }
    return Letterbox::fit(w, h, stage.contentWidth(), stage.contentHeight());
}

// Clears to black first, which also paints the strips beside the content. draw() itself does not
// clear, so calling it directly puts the stage over whatever is there. Neither of them presents
// the frame.
void Renderer::render(Stage& stage) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    draw(stage, outputLetterbox(stage));
}

void Renderer::draw(Stage& stage, const Letterbox& box) {
    // Counted up before the walk, so whatever this pass uses is stamped with the current number
    // and the sweeps below can tell it from older entries.
    ++frame_;
    // Borrowed for this one walk and set back to null after it; imageEntry() finds nothing without
    // it.
    images_ = &stage.images();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) {
        w = static_cast<int>(std::lround(box.windowWidth));
        h = static_cast<int>(std::lround(box.windowHeight));
    }
    // The visible area while no clip is in force; onScreen() and cutByClipInside() measure against
    // it in output pixels.
    output_ = SDL_Rect{0, 0, w, h};
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    clipStack_.clear();
    SDL_RenderSetClipRect(sdl_, nullptr);
    drawObject(stage.root(), box.toWindow(), 1.0);
    SDL_RenderSetClipRect(sdl_, nullptr);
    images_ = nullptr;

    if (prepared_) {
        // A taken turn is worth keeping only while it holds: gone once a frame passes without it.
        for (auto it = turnsTaken_.begin(); it != turnsTaken_.end();) {
            if (it->second.lastUsedFrame < frame_) {
                // Needs no null test: turnedTexture() stores an entry only once it has a texture.
                SDL_DestroyTexture(it->second.texture);
                it = turnsTaken_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (frame_ % kTextSweepEvery == 0) {
        for (auto it = textTextures_.begin(); it != textTextures_.end();) {
            // The sweep runs on every 30th frame, so a texture may outlive its keep time by up to
            // 29 frames.
            if (it->second.lastUsedFrame + kTextKeepFrames < frame_) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = textTextures_.erase(it);
            } else {
                ++it;
            }
        }
        if (prepared_) {
            sweepImageTextures();
            // A request from before the last frame can no longer count as two frames running, and
            // turnedTexture() would start it afresh anyway, so dropping it changes nothing but the
            // size of the map.
            std::erase_if(turnsAsked_,
                          [this](const auto& asked) { return asked.second + 1 < frame_; });
        }
    }
}

// Runs after the tree has been drawn, when no draw method still holds a pointer into these maps. A
// swept image gets a new texture when it is next drawn; its alpha facts are kept, so an unchanged
// image is not scanned again.
void Renderer::sweepImageTextures() {
    for (auto* textures : {&imageTextures_, &preparedTextures_}) {
        for (auto it = textures->begin(); it != textures->end();) {
            if (it->second.lastUsedFrame + kImageKeepFrames < frame_) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = textures->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Renderer::drawObject(const DisplayObject& object, const Affine& parentToWindow,
                          double parentAlpha) {
    // Returning here or on zero alpha drops the whole subtree of a group, as the children are
    // reached only through it.
    if (!object.isVisible) return;
    const double alpha = parentAlpha * object.alpha;
    if (!(alpha > 0)) return;
    // The object's own transform applies first and its parent's after it, so m takes local points
    // straight to window pixels.
    const Affine m = object.localTransform().then(parentToWindow);
    // Leaves wholly outside the visible area cost nothing (most of a race's world is off screen,
    // and SDL would still turn and scale a sprite before clipping it away).
    if (object.kind() != DisplayObject::Kind::Group && !onScreen(m, object.localBounds())) return;
    switch (object.kind()) {
        case DisplayObject::Kind::Group: {
            const auto& group = static_cast<const Group&>(object);
            if (group.clip) {
                pushClip(m, *group.clip);
                // For an empty clip pushClip() leaves SDL's clip as it was, so children drawn now
                // would show through the outer one. They are skipped instead, and the pop still
                // matches the push.
                if (clipStack_.back().w > 0 && clipStack_.back().h > 0)
                    for (const auto& child : group.children()) drawObject(*child, m, alpha);
                popClip();
            } else {
                for (const auto& child : group.children()) drawObject(*child, m, alpha);
            }
            break;
        }
        case DisplayObject::Kind::Rect:
            drawRect(static_cast<const Rect&>(object), m, alpha);
            break;
        case DisplayObject::Kind::Circle:
            drawCircle(static_cast<const Circle&>(object), m, alpha);
            break;
        case DisplayObject::Kind::Line:
            drawLine(static_cast<const Line&>(object), m, alpha);
            break;
        case DisplayObject::Kind::Image:
            drawImage(static_cast<const Image&>(object), m, alpha);
            break;
        case DisplayObject::Kind::Sprite:
            drawSprite(static_cast<const Sprite&>(object), m, alpha);
            break;
        case DisplayObject::Kind::Text:
            drawText(static_cast<const Text&>(object), m, alpha);
            break;
    }
}

// Tests the box around the four transformed corners against the innermost clip, or the whole
// output without one. A turned object whose box touches the area though its pixels do not is still
// drawn, so a mistake costs time but loses nothing.
bool Renderer::onScreen(const Affine& m, const Bounds& local) const {
    double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
    for (auto [px, py] : {m.apply(local.xMin, local.yMin), m.apply(local.xMax, local.yMin),
                          m.apply(local.xMin, local.yMax), m.apply(local.xMax, local.yMax)}) {
        xMin = std::min(xMin, px);
        yMin = std::min(yMin, py);
        xMax = std::max(xMax, px);
        yMax = std::max(yMax, py);
    }
    // Lines and strokes reach a little past their bounds; a margin keeps their ends.
    constexpr double kMarginPixels = 8;
    const SDL_Rect& visible = clipStack_.empty() ? output_ : clipStack_.back();
    return xMax + kMarginPixels >= visible.x && yMax + kMarginPixels >= visible.y &&
           xMin - kMarginPixels <= visible.x + visible.w &&
           yMin - kMarginPixels <= visible.y + visible.h;
}

void Renderer::pushClip(const Affine& m, const Bounds& clip) {
    double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
    for (auto [px, py] : {m.apply(clip.xMin, clip.yMin), m.apply(clip.xMax, clip.yMin),
                          m.apply(clip.xMin, clip.yMax), m.apply(clip.xMax, clip.yMax)}) {
        xMin = std::min(xMin, px);
        yMin = std::min(yMin, py);
        xMax = std::max(xMax, px);
        yMax = std::max(yMax, py);
    }
    // Rotated clips are clipped to their bounding box: SDL clips to axis-aligned rectangles.
    int x0 = static_cast<int>(std::lround(xMin)), y0 = static_cast<int>(std::lround(yMin));
    int x1 = static_cast<int>(std::lround(xMax)), y1 = static_cast<int>(std::lround(yMax));
    // SDL knows a single clip rectangle, so nesting is done by intersecting with the outer one. A
    // clip on the stack therefore never reaches beyond those below it, and looking at the top is
    // enough.
    if (!clipStack_.empty()) {
        const SDL_Rect& outer = clipStack_.back();
        x0 = std::max(x0, outer.x);
        y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w);
        y1 = std::min(y1, outer.y + outer.h);
    }
    // Clips that do not meet give x1 < x0, which is cut to a width of 0. The empty rectangle is
    // pushed all the same to keep push and pop in pairs.
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    clipStack_.push_back(r);
    if (r.w > 0 && r.h > 0) SDL_RenderSetClipRect(sdl_, &r);
}

void Renderer::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
    // Puts back the clip that held before the matching push, or no clip at all once the stack is
    // empty.
    if (!clipStack_.empty() && clipStack_.back().w > 0 && clipStack_.back().h > 0)
        SDL_RenderSetClipRect(sdl_, &clipStack_.back());
    else
        SDL_RenderSetClipRect(sdl_, nullptr);
}

// Draws the collected triangles and empties the batch even when there was nothing to draw. The
// indices count from the start of vertices_, so a leftover vertex would shift the next shape;
// drawCircle() starts its indices at 0 and relies on this.
void Renderer::flushGeometry(SDL_Texture* texture) {
    if (!vertices_.empty() && !indices_.empty())
        SDL_RenderGeometry(sdl_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void Renderer::fillQuad(const Affine& m, const Bounds& r, const Color& color, double alpha) {
    SDL_Color c = sdlColor(color, alpha);
    if (c.a == 0 || r.width() <= 0 || r.height() <= 0) return;
    // An aligned rectangle needs no triangles. windowRect() has removed any mirroring, which makes
    // no difference to a plain colour.
    if (axisAligned(m)) {
        SDL_FRect rect = windowRect(m, r);
        SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl_, &rect);
        return;
    }
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertex(m, r.xMin, r.yMin, c));
    vertices_.push_back(vertex(m, r.xMax, r.yMin, c));
    vertices_.push_back(vertex(m, r.xMax, r.yMax, c));
    vertices_.push_back(vertex(m, r.xMin, r.yMax, c));
    // Two triangles sharing the diagonal from corner 0 to corner 2; the corners were pushed in
    // order round the rectangle.
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    flushGeometry();
}

// Draws part of a texture in one of three ways: a plain or flipped copy for an aligned transform,
// SDL's rotated copy when m splits into a turn and scales, and textured triangles for the rest.
// `src` is in texture pixels, `dst` in the object's local units.
void Renderer::copyTexture(SDL_Texture* texture, const SDL_Rect& src, int textureW, int textureH,
                           const Affine& m, const Bounds& dst, const Color& mod, double alpha,
                           bool snapToPixels) {
    SDL_Color c = sdlColor(mod, alpha);
    if (c.a == 0 || dst.width() <= 0 || dst.height() <= 0) return;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // an unscaled blit may have copied
    // These settings stay with the texture until they are changed, and one texture serves many
    // objects, so they are set anew before the copy.
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);

    if (axisAligned(m)) {
        SDL_FRect rect = windowRect(m, dst);
        // Asked for by drawText() at whole scales. Under a uniform scale the text is then drawn at
        // its own pixel size, so only a fraction in the position is left to remove, and linear
        // filtering has nothing to blur.
        if (snapToPixels) {
            rect.x = std::round(rect.x);
            rect.y = std::round(rect.y);
            rect.w = std::round(rect.w);
            rect.h = std::round(rect.h);
        }
        // windowRect() has dropped the signs, so they come back as flips. Both flips together make
        // a half turn, which axisAligned() lets through to here.
        int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0)
            SDL_RenderCopyF(sdl_, texture, &src, &rect);
        else
            SDL_RenderCopyExF(sdl_, texture, &src, &rect, 0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        return;
    }

    TurnedCopy turned;
    if (turnedCopy(m, dst, turned)) {
        SDL_RenderCopyExF(sdl_, texture, &src, &turned.rect, turned.angleDeg, &turned.centre,
                          turned.flip);
        return;
    }

    // Skewed (rotation inside an unevenly scaled group): textured triangles.
    const float tu0 = static_cast<float>(src.x) / textureW,
                tu1 = static_cast<float>(src.x + src.w) / textureW;
    const float tv0 = static_cast<float>(src.y) / textureH,
                tv1 = static_cast<float>(src.y + src.h) / textureH;
    const SDL_Color vc{c.r, c.g, c.b, c.a};
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertex(m, dst.xMin, dst.yMin, vc, tu0, tv0));
    vertices_.push_back(vertex(m, dst.xMax, dst.yMin, vc, tu1, tv0));
    vertices_.push_back(vertex(m, dst.xMax, dst.yMax, vc, tu1, tv1));
    vertices_.push_back(vertex(m, dst.xMin, dst.yMax, vc, tu0, tv1));
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    // Vertex colours carry the tint; the texture's own mods must not apply twice.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    flushGeometry(texture);
}

template <class... Args>
void Renderer::setKey(std::string_view head, const char* format, Args... args) {
    char part[160];
    // snprintf returns the length the full text would have had, or a negative number on error. The
    // clamp turns both into the characters really present, at most 159. Each call overwrites
    // keyBuffer_.
    const int n = std::snprintf(part, sizeof part, format, args...);
    keyBuffer_.assign(head);
    keyBuffer_.append(
        part, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof part) - 1)));
}

// Scans an image once per decode and keeps the result under its path, so its full texture and all
// its prepared sizes and turns share one scan. The image must have a surface, as it is read
// without a test.
const Renderer::AlphaFacts& Renderer::alphaFacts(const std::string& path,
                                                 const ImageCache::Entry& image) {
    AlphaFacts& facts = alphaFacts_[path];
    if (facts.imageId != image.id) {
        facts.imageId = image.id;
        const SDL_Surface& pixels = *image.surface;
        scanAlpha(pixels, SDL_Rect{0, 0, pixels.w, pixels.h}, facts.opaque, facts.visible);
    }
    return facts;
}

// Null means an empty path or no draw under way. A failed or refused image still has an entry, as
// surface() stores those too, so callers must look at its surface as well.
const ImageCache::Entry* Renderer::imageEntry(const std::string& path) {
    if (path.empty() || !images_) return nullptr;
    if (const ImageCache::Entry* entry = images_->find(path)) return entry;
    // A fill image set after its object was made, or an image the cache let go while its object
    // was off the stage: decoded once here, like a factory would.
    images_->surface(path);
    return images_->find(path);
}

const Renderer::ImageTexture* Renderer::imageTexture(const std::string& path,
                                                     const ImageCache::Entry& image) {
    SDL_Surface* pixels = image.surface;
    auto it = imageTextures_.find(path);
    // The id alone would not do: each ImageCache counts from 1, so another cache can use the same
    // number for a different picture.
    if (it != imageTextures_.end() && it->second.cache == images_ &&
        it->second.imageId == image.id) {
        it->second.lastUsedFrame = frame_;
        return it->second.texture ? &it->second : nullptr;
    }

    // A failed texture is stored as null with the image's id. Later draws then return null at
    // once, and the console line is not repeated until the image is decoded again or its entry is
    // dropped.
    ImageTexture made;
    made.cache = images_;
    made.imageId = image.id;
    made.lastUsedFrame = frame_;
    if (pixels) {
        made.texture = SDL_CreateTextureFromSurface(sdl_, pixels);
        if (made.texture) {
            SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
            made.width = pixels->w;
            made.height = pixels->h;
            if (prepared_) {
                const AlphaFacts& facts = alphaFacts(path, image);
                made.opaque = facts.opaque;
                made.visible = facts.visible;
            }
        } else {
            console("image \"" + path + "\": cannot make a texture (" + SDL_GetError() + ")");
        }
    }
    if (it != imageTextures_.end()) {
        // The entry is for an older decode or another cache; its texture is about to be
        // overwritten and would leak.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it->second = made;
    } else {
        it = imageTextures_.emplace(path, made).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

// Returns `source` stretched to w x h and then flipped and turned, as a texture to be copied
// without scaling. Width and height of the result are those after the turn. Null means it could
// not be made and nothing was kept, so the next call tries again.
const Renderer::ImageTexture* Renderer::preparedTexture(const std::string& path,
                                                        const ImageCache::Entry& image,
                                                        const SDL_Rect& source, int w, int h,
                                                        Turn turn) {
    SDL_Surface* pixels = image.surface;
    if (!pixels) return nullptr;
    // The size is left out of the key on purpose: the same part at a new size finds its old entry
    // and can reuse the texture.
    setKey(path, "\x1f%d,%d,%d,%d,%d%c", source.x, source.y, source.w, source.h, turn.quarters,
           turn.flipV ? 'v' : '-');
    auto it = preparedTextures_.find(keyBuffer_);
    if (it == preparedTextures_.end())
        it = preparedTextures_.emplace(keyBuffer_, ImageTexture{}).first;
    ImageTexture& t = it->second;
    t.lastUsedFrame = frame_;
    // An odd number of quarters swaps the sides: 40 x 20 becomes 20 x 40.
    const bool sideways = turn.quarters % 2 != 0;
    const int outW = sideways ? h : w, outH = sideways ? w : h;
    if (t.texture && t.cache == images_ && t.imageId == image.id && t.width == outW &&
        t.height == outH)
        return &t;

    // One copy per image part and turn: a new size (the camera zooming) replaces the old one,
    // in the same texture while it fits, so a zoom does not allocate every frame.
    auto fits = [](int used, int allocated) {
        return used <= allocated && allocated - used < 2 * kPreparedSlack;
    };
    if (t.texture && !(fits(outW, t.allocatedW) && fits(outH, t.allocatedH))) {
        SDL_DestroyTexture(t.texture);
        t.texture = nullptr;
    }
    if (!t.texture) {
        auto roundUp = [](int n) {
            // Rounds up to a multiple of the slack; with a slack of 10, say, 41 becomes 50 and 50
            // stays 50.
            return (n + kPreparedSlack - 1) / kPreparedSlack * kPreparedSlack;
        };
        t.allocatedW = roundUp(outW);
        t.allocatedH = roundUp(outH);
        t.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      t.allocatedW, t.allocatedH);
        if (!t.texture) {
            preparedTextures_.erase(it);
            return nullptr;
        }
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    }
    t.cache = images_;
    t.imageId = image.id;
    t.width = outW;
    t.height = outH;
    bool made = false;
    {
        // The inner block ends the lock before the texture is destroyed or handed out for drawing.
        LockedPixels locked(t.texture, outW, outH);
        SDL_Surface* target = locked.surface();
        const bool turned = turn.quarters != 0 || turn.flipV;
        // turnPixels() cannot work in place, so a turned copy is stretched into a surface of its
        // own first. Without a turn the stretch writes straight into the texture.
        SDL_Surface* stretched =
            turned ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : target;
        if (target && stretched) {
            SDL_Rect from = source;
            if (w == source.w && h == source.h) {
                // The part as it is: SDL copies it without a stretch too.
                for (int y = 0; y < h; ++y)
                    std::memcpy(static_cast<Uint8*>(stretched->pixels) +
                                    static_cast<std::ptrdiff_t>(y) * stretched->pitch,
                                static_cast<const Uint8*>(pixels->pixels) +
                                    static_cast<std::ptrdiff_t>(from.y + y) * pixels->pitch +
                                    static_cast<std::ptrdiff_t>(from.x) * 4,
                                static_cast<std::size_t>(w) * 4);
                made = true;
            } else {
                // The stretch SDL itself makes of a scaled copy.
                made = SDL_SoftStretchLinear(pixels, &from, stretched, nullptr) == 0;
            }
            if (made && turned) turnPixels(*stretched, *target, turn);
            if (made) {
                const AlphaFacts& facts = alphaFacts(path, image);
                // Taken from the whole image, not just this part. An opaque part of an image with
                // transparent pixels elsewhere is merely blended, which gives the same result more
                // slowly.
                t.opaque = facts.opaque;
                t.visible = stretchedVisible(facts.visible, source, w, h, turn);
            }
        }
        // Without a turn `stretched` is the locked surface itself, which `locked` frees.
        if (stretched && stretched != target) SDL_FreeSurface(stretched);
    }
    // The size and id were already noted above, so an entry left here would pass for a good copy
    // with whatever pixels it holds.
    if (!made) {
        SDL_DestroyTexture(t.texture);
        preparedTextures_.erase(it);
        return nullptr;
    }
    return &t;
}

// Copies at the part's own size, leaving out the transparent border. With `from` 64 x 64 at (0, 0)
// and visible pixels in 40 x 30 at (10, 12), a copy to (100, 50) becomes one of 40 x 30 to (110,
// 62).
void Renderer::blitUnscaled(const ImageTexture& t, SDL_Rect from, int x, int y, SDL_Color c) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (t.opaque && c.a == 255 && isWhite(c)) {
        mode = SDL_BLENDMODE_NONE;  // blending opaque pixels onto the window copies them
    } else {
        // Wholly transparent pixels leave the window as it is.
        SDL_Rect kept;
        if (!SDL_IntersectRect(&from, &t.visible, &kept)) return;
        x += kept.x - from.x;
        y += kept.y - from.y;
        from = kept;
    }
    // The mode stays on the shared texture, so whoever blends with it later has to set it back, as
    // copyTexture() and copyImage() do.
    SDL_SetTextureBlendMode(t.texture, mode);
    SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.texture, c.a);
    const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(from.w),
                         static_cast<float>(from.h)};
    SDL_RenderCopyF(sdl_, t.texture, &from, &rect);
}

// Returns a picture already turned, on a square canvas, once the same turn has been asked for in
// two frames running; until then, or when it cannot be made, null, and the caller lets SDL turn
// it. turned.rect must have whole sizes by now.
const Renderer::ImageTexture* Renderer::turnedTexture(const std::string& path,
                                                      const ImageCache::Entry& image,
                                                      const ImageTexture& texture, bool stretched,
                                                      const SDL_Rect& from,
                                                      const TurnedCopy& turned) {
    // Position, tint and alpha are not in the key, as they come in at the blit: an object that
    // moves or fades without turning keeps its copy. %a writes the numbers exactly, so angles that
    // differ in the last bit do not share one.
    setKey(path, "\x1e%d,%d,%d,%d,%d,%d,%a,%a,%a,%d", from.x, from.y, from.w, from.h,
           static_cast<int>(turned.rect.w), static_cast<int>(turned.rect.h), turned.angleDeg,
           static_cast<double>(turned.centre.x), static_cast<double>(turned.centre.y),
           static_cast<int>(turned.flip));
    // An entry under the right key may still show an older decode of the image; that one is
    // dropped and has to qualify again.
    if (auto it = turnsTaken_.find(keyBuffer_); it != turnsTaken_.end()) {
        if (it->second.cache == images_ && it->second.imageId == image.id) {
            it->second.lastUsedFrame = frame_;
            return &it->second;
        }
        SDL_DestroyTexture(it->second.texture);
        turnsTaken_.erase(it);
    }
    // A turn that changes every frame (a kart steering) is left to SDL: it is taken only when
    // asked for in two frames running.
    auto [asked, first] = turnsAsked_.try_emplace(keyBuffer_, frame_);
    if (first || asked->second + 1 < frame_) {
        asked->second = frame_;
        return nullptr;
    }
    if (asked->second == frame_) return nullptr;  // drawn twice in one frame: still SDL's
    const std::string key = keyBuffer_;
    // Removed before the work starts, so if that fails, the turn waits another two frames before
    // the next attempt.
    turnsAsked_.erase(asked);

    // SDL turns the pixels into a scratch surface and blends that onto the window. Drawn without
    // blending onto a transparent canvas, the turned pixels land as they are; blended from there,
    // they give the window what SDL's own copy would, tint and fade included (those come last).
    const int w = static_cast<int>(turned.rect.w), h = static_cast<int>(turned.rect.h);
    const double cx = turned.centre.x, cy = turned.centre.y;
    // The distance from the pivot to the farthest corner, plus a border, covers the picture at any
    // angle. For 40 x 30 turned about (20, 15) it is hypot(20, 15) = 25, so reach is 27 and side
    // is 56.
    const int reach =
        static_cast<int>(std::ceil(std::hypot(std::max(std::fabs(cx), std::fabs(w - cx)),
                                              std::max(std::fabs(cy), std::fabs(h - cy))))) +
        2;
    const int side = 2 * reach + 2;
    // For the same 40 x 30 the limit is 176. A pivot at (300, 15) gives a reach of 303 and a side
    // of 608, a canvas of mostly empty pixels.
    if (side > 4 * std::max(w, h) + 16) return nullptr;  // turned about a far pivot: SDL's
    // Puts the pivot at the canvas centre: with reach 27 and cx = 20 the corner goes to 8 and the
    // pivot to 28. The floor keeps the origin whole, so copyImage() can subtract it without
    // shifting by part of a pixel.
    const int originX = reach + 1 - static_cast<int>(std::floor(cx));
    const int originY = reach + 1 - static_cast<int>(std::floor(cy));
    SDL_Surface* canvas =
        SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return nullptr;
    bool taken = false;
    // A texture belongs to the renderer that made it, so the pixels are copied into a new one for
    // the scratch renderer: from the stretched texture's memory, or from the decoded image.
    if (SDL_Renderer* scratch = SDL_CreateSoftwareRenderer(canvas)) {
        SDL_Texture* copy = nullptr;
        if (stretched) {
            LockedPixels locked(texture.texture, texture.width, texture.height);
            if (locked.surface()) copy = SDL_CreateTextureFromSurface(scratch, locked.surface());
        } else if (image.surface) {
            copy = SDL_CreateTextureFromSurface(scratch, image.surface);
        }
        if (copy) {
            SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
            const SDL_FRect at{static_cast<float>(originX), static_cast<float>(originY),
                               turned.rect.w, turned.rect.h};
            taken = SDL_RenderCopyExF(scratch, copy, &from, &at, turned.angleDeg, &turned.centre,
                                      turned.flip) == 0;
            // SDL may queue its drawing; the canvas is certain to hold the pixels only after the
            // flush.
            SDL_RenderFlush(scratch);
            SDL_DestroyTexture(copy);
        }
        // The scratch renderer draws into `canvas`, so it goes before the canvas is read and
        // freed.
        SDL_DestroyRenderer(scratch);
    }
    ImageTexture made;
    if (taken) made.texture = SDL_CreateTextureFromSurface(sdl_, canvas);
    if (made.texture) {
        SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        made.cache = images_;
        made.imageId = image.id;
        made.width = made.height = side;
        made.originX = originX;
        made.originY = originY;
        made.lastUsedFrame = frame_;
        // Most of the square is usually empty; the bounds found here let blitUnscaled() leave that
        // out.
        scanAlpha(*canvas, SDL_Rect{0, 0, side, side}, made.opaque, made.visible);
    }
    SDL_FreeSurface(canvas);
    if (!made.texture) return nullptr;
    return &turnsTaken_.emplace(key, made).first->second;
}

// True when the clip alone cuts the rectangle, not the edge of the output. In an output of 960 x
// 640 with a clip over x 100 to 300, a copy at x = 250 and 100 wide is cut; without a clip the
// answer is no.
bool Renderer::cutByClipInside(int x, int y, int w, int h) const {
    if (clipStack_.empty()) return false;
    const SDL_Rect& clip = clipStack_.back();
    const bool insideOutput =
        x >= 0 && y >= 0 && x + w <= output_.x + output_.w && y + h <= output_.y + output_.h;
    const bool insideClip =
        x >= clip.x && y >= clip.y && x + w <= clip.x + clip.w && y + h <= clip.y + clip.h;
    return insideOutput && !insideClip;
}

// Chooses the cheapest way to draw part of an image. With prepared copies on, upright images are
// blitted, quarter turns use a turned copy, and other turns a kept one or SDL's own. Mirrored and
// skewed images, and all images with prepared copies off, go to copyTexture() at the end.
void Renderer::copyImage(const std::string& path, const ImageCache::Entry& image,
                         const SDL_Rect& source, const Affine& m, const Bounds& dst,
                         const Color& mod, double alpha) {
    const SDL_Color c = sdlColor(mod, alpha);
    if (c.a == 0 || dst.width() <= 0 || dst.height() <= 0) return;
    if (prepared_ && axisAligned(m) && m.a > 0 && m.d > 0) {
        // SDL's software renderer cuts the rectangle it is given to whole pixels, toward zero.
        const SDL_FRect rect = windowRect(m, dst);
        const int w = static_cast<int>(rect.w), h = static_cast<int>(rect.h);
        // Less than a whole pixel in either direction draws nothing.
        if (w <= 0 || h <= 0) return;
        const bool unscaled = w == source.w && h == source.h;
        if (!unscaled &&
            cutByClipInside(static_cast<int>(rect.x), static_cast<int>(rect.y), w, h)) {
            // SDL samples the part a clip leaves of a stretch anew; drawn its way.
            if (const ImageTexture* t = imageTexture(path, image))
                copyTexture(t->texture, source, t->width, t->height, m, dst, mod, alpha);
            return;
        }
        // At its own size the part is read from the full texture at `source`. A prepared copy
        // holds just the part, which is why its rectangle starts at (0, 0).
        const ImageTexture* t = unscaled ? imageTexture(path, image)
                                         : preparedTexture(path, image, source, w, h, Turn{});
        if (!t) return;
        blitUnscaled(*t, unscaled ? source : SDL_Rect{0, 0, w, h}, static_cast<int>(rect.x),
                     static_cast<int>(rect.y), c);
        return;
    }
    TurnedCopy turned;
    if (prepared_ && !axisAligned(m) && turnedCopy(m, dst, turned)) {
        const int w = static_cast<int>(turned.rect.w), h = static_cast<int>(turned.rect.h);
        const int quarters = quarterTurns(turned.angleDeg);
        if (w > 0 && h > 0 && quarters >= 0) {
            // A quarter turn only moves pixels: the turned copy is made once and blitted.
            const Turn turn{quarters, turned.flip == SDL_FLIP_VERTICAL};
            if (const ImageTexture* t = preparedTexture(path, image, source, w, h, turn)) {
                // The offset from the unturned rectangle's corner to where the turned copy begins,
                // since the sides may have changed places about the pivot.
                const auto [dx, dy] = quarterTurnCorner(w, h, turned.angleDeg, turned.centre);
                blitUnscaled(*t, SDL_Rect{0, 0, t->width, t->height},
                             static_cast<int>(turned.rect.x) + dx,
                             static_cast<int>(turned.rect.y) + dy, c);
                return;
            }
        } else if (w > 0 && h > 0) {
            // SDL turns the part stretched to its drawn size (handed over so, SDL only turns it).
            const bool stretched = w != source.w || h != source.h;
            const ImageTexture* t = stretched ? preparedTexture(path, image, source, w, h, Turn{})
                                              : imageTexture(path, image);
            if (!t) return;
            const SDL_Rect from = stretched ? SDL_Rect{0, 0, w, h} : source;
            // Cut to whole pixels before turnedTexture() and SDL see them, so that both work on
            // the same size as the prepared pixels and nothing is stretched a second time.
            turned.rect.w = static_cast<float>(w);
            turned.rect.h = static_cast<float>(h);
            if (const ImageTexture* taken =
                    turnedTexture(path, image, *t, stretched, from, turned)) {
                // On the canvas the rectangle's corner lies at the origin, so that much is taken
                // off: with rect.x = 200 and originX = 8 the canvas goes to 192.
                blitUnscaled(*taken, SDL_Rect{0, 0, taken->width, taken->height},
                             static_cast<int>(turned.rect.x) - taken->originX,
                             static_cast<int>(turned.rect.y) - taken->originY, c);
                return;
            }
            // The same texture may have been left without blending by an unscaled blit.
            SDL_SetTextureBlendMode(t->texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(t->texture, c.a);
            SDL_RenderCopyExF(sdl_, t->texture, &from, &turned.rect, turned.angleDeg,
                              &turned.centre, turned.flip);
            return;
        }
    }
    // Also reached when a quarter turn could not be prepared, or when a turned image is under one
    // pixel wide or high.
    if (const ImageTexture* t = imageTexture(path, image))
        copyTexture(t->texture, source, t->width, t->height, m, dst, mod, alpha);
}

const Renderer::TextTexture* Renderer::textTexture(const Text& text, int pixelSize,
                                                   int wrapPixels) {
    const FontFace face = FontLibrary::quietFaceOf(text.font);
    // Key: face, size, wrap and alignment, then the text itself.
    setKey({}, "%c%d:%d:%d\x1f", face == FontFace::Bold ? 'b' : 'r', pixelSize, wrapPixels,
           static_cast<int>(text.align));
    keyBuffer_ += text.text;

    auto it = textTextures_.find(keyBuffer_);
    if (it != textTextures_.end()) {
        it->second.lastUsedFrame = frame_;
        // A text that could not be drawn is remembered as null and not tried again on each frame
        // while it is still asked for.
        return it->second.texture ? &it->second : nullptr;
    }

    TextTexture made;
    made.lastUsedFrame = frame_;
    if (TTF_Font* font = fonts_.font(face, pixelSize)) {
        // The colour mod multiplies, so white glyphs take on exactly the tint. One texture thus
        // serves any colour, the two embossing copies included.
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* surface = nullptr;
        // The plain call does not break lines, so a text with a newline takes the wrapped one even
        // without a wrap width; a width of 0 makes SDL_ttf break at newlines only.
        if (wrapPixels > 0 || text.text.find('\n') != std::string::npos) {
            int align = text.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                        : text.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT;
            // The alignment stays set on the font, which other texts may use too, so it is set
            // before each wrapped text.
            TTF_SetFontWrappedAlign(font, align);
            surface = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), white,
                                                     static_cast<Uint32>(wrapPixels));
        } else {
            surface = TTF_RenderUTF8_Blended(font, text.text.c_str(), white);
        }
        if (surface) {
            made.texture = SDL_CreateTextureFromSurface(sdl_, surface);
            if (made.texture) {
                SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
                made.width = surface->w;
                made.height = surface->h;
            }
            SDL_FreeSurface(surface);
        }
    }
    it = textTextures_.emplace(keyBuffer_, made).first;
    return it->second.texture ? &it->second : nullptr;
}

void Renderer::drawRect(const Rect& rect, const Affine& m, double alpha) {
    const Bounds b = rect.localBounds();
    if (!rect.fillImage.empty()) {
        // A fill image that failed draws nothing, like an image that failed.
        if (const ImageCache::Entry* image = imageEntry(rect.fillImage); image && image->surface)
            copyImage(rect.fillImage, *image, SDL_Rect{0, 0, image->surface->w, image->surface->h},
                      m, b, Color{1, 1, 1, 1}, alpha);
    } else {
        fillQuad(m, b, rect.fill, alpha);
    }
    if (rect.strokeWidth > 0 && rect.stroke.a > 0) {
        // The stroke lies inside the bounds and is held to half the shorter side: a 10 x 4
        // rectangle with a stroke of 3 gets 2, where the bars just meet.
        const double w = std::min(rect.strokeWidth, std::min(b.width(), b.height()) / 2);
        if (w <= 0) return;
        fillQuad(m, {b.xMin, b.yMin, b.xMax, b.yMin + w}, rect.stroke, alpha);
        fillQuad(m, {b.xMin, b.yMax - w, b.xMax, b.yMax}, rect.stroke, alpha);
        // The side bars leave out the corners, which the top and bottom bars have covered; a
        // translucent stroke would show darker there if painted twice.
        fillQuad(m, {b.xMin, b.yMin + w, b.xMin + w, b.yMax - w}, rect.stroke, alpha);
        fillQuad(m, {b.xMax - w, b.yMin + w, b.xMax, b.yMax - w}, rect.stroke, alpha);
    }
}

void Renderer::drawCircle(const Circle& circle, const Affine& m, double alpha) {
    const double r = circle.radius;
    if (!(r > 0)) return;
    const Bounds b = circle.localBounds();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // The longer axis counts, so a circle stretched to an ellipse is still smooth along it. A
    // radius of 100 pixels gives 628.3 / 6, rounded up to 105 segments.
    const double pixelRadius = r * std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    const int n =
        std::clamp(static_cast<int>(std::ceil(2 * kPi * pixelRadius / kCircleSegmentPixels)),
                   kMinCircleSegments, kMaxCircleSegments);
    auto ringPoint = [&](int i, double radius) {
        double t = 2 * kPi * i / n;
        return std::array<double, 2>{cx + radius * std::cos(t), cy + radius * std::sin(t)};
    };

    const ImageCache::Entry* entry =
        circle.fillImage.empty() ? nullptr : imageEntry(circle.fillImage);
    const ImageTexture* image = entry ? imageTexture(circle.fillImage, *entry) : nullptr;
    SDL_Color fill = image ? sdlColor(Color{1, 1, 1, 1}, alpha) : sdlColor(circle.fill, alpha);
    // A fill image that failed leaves `image` null while the path is set, so nothing is filled,
    // not even with the plain colour.
    if (fill.a > 0 && (image || circle.fillImage.empty())) {
        // Spreads the whole picture over the circle's bounding box; the corners outside the circle
        // are not shown.
        auto uv = [&](double lx, double ly) {
            return std::array<float, 2>{static_cast<float>((lx - b.xMin) / b.width()),
                                        static_cast<float>((ly - b.yMin) / b.height())};
        };
        auto [u, v] = uv(cx, cy);
        vertices_.push_back(vertex(m, cx, cy, fill, u, v));
        // A fan round the centre, vertex 0. The ring's first point is pushed again at the end, so
        // triangle n can use i + 1 like the others.
        for (int i = 0; i <= n; ++i) {
            auto [px, py] = ringPoint(i, r);
            auto [pu, pv] = uv(px, py);
            vertices_.push_back(vertex(m, px, py, fill, pu, pv));
        }
        for (int i = 1; i <= n; ++i) {
            indices_.push_back(0);
            indices_.push_back(i);
            indices_.push_back(i + 1);
        }
        if (image) {
            // The vertex colours already carry the alpha, and an earlier copy may have left its
            // own tint on this texture.
            SDL_SetTextureColorMod(image->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(image->texture, 255);
        }
        flushGeometry(image ? image->texture : nullptr);
    }

    SDL_Color stroke = sdlColor(circle.stroke, alpha);
    if (circle.strokeWidth > 0 && stroke.a > 0) {
        // A stroke wider than the radius reaches the centre and no further, which makes a full
        // disc.
        const double inner = std::max(0.0, r - circle.strokeWidth);
        for (int i = 0; i <= n; ++i) {
            auto [ox, oy] = ringPoint(i, r);
            auto [ix, iy] = ringPoint(i, inner);
            vertices_.push_back(vertex(m, ox, oy, stroke));
            vertices_.push_back(vertex(m, ix, iy, stroke));
        }
        for (int i = 0; i < n; ++i) {
            // Outer points have even indices and inner ones odd. The first piece has 0 and 1 on
            // one side, 2 and 3 on the other, and becomes the triangles 0, 2, 1 and 1, 2, 3.
            int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * i + 2, i1 = 2 * i + 3;
            for (int k : {o0, o1, i0, i0, o1, i1}) indices_.push_back(k);
        }
        flushGeometry();
    }
}

void Renderer::drawLine(const Line& line, const Affine& m, double alpha) {
    SDL_Color c = sdlColor(line.color, alpha);
    if (c.a == 0 || line.points.size() < 2) return;
    // Thickness in window pixels, never thinner than one pixel.
    const double half = std::max(0.5, line.strokeWidth * uniformScale(m) / 2);
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        auto [x0, y0] = m.apply(line.points[i][0], line.points[i][1]);
        auto [x1, y1] = m.apply(line.points[i + 1][0], line.points[i + 1][1]);
        double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // Repeated points have no direction, and dividing by their length would give no usable
        // numbers.
        if (len < 1e-9) continue;
        // Square caps half the thickness long close the gaps where segments meet.
        double ux = dx / len * half, uy = dy / len * half;
        double nx = -uy, ny = ux;
        auto push = [&](double px, double py) {
            vertices_.push_back({{static_cast<float>(px), static_cast<float>(py)}, c, {0, 0}});
        };
        int base = static_cast<int>(vertices_.size());
        push(x0 - ux + nx, y0 - uy + ny);
        push(x1 + ux + nx, y1 + uy + ny);
        push(x1 + ux - nx, y1 + uy - ny);
        push(x0 - ux - nx, y0 - uy - ny);
        for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    }
    flushGeometry();
}

void Renderer::drawImage(const Image& image, const Affine& m, double alpha) {
    const ImageCache::Entry* entry = imageEntry(image.path);
    if (!entry || !entry->surface) return;
    copyImage(image.path, *entry, SDL_Rect{0, 0, entry->surface->w, entry->surface->h}, m,
              image.localBounds(), image.tint, alpha);
}

void Renderer::drawSprite(const Sprite& sprite, const Affine& m, double alpha) {
    const ImageCache::Entry* entry = imageEntry(sprite.path);
    if (!entry || !entry->surface || sprite.frameWidth <= 0 || sprite.frameHeight <= 0) return;
    const int sheetW = entry->surface->w, sheetH = entry->surface->h;
    // Pixels per 1x sheet pixel: 2 for art made at 2x.
    const double kx = sprite.sheetWidth > 0 ? static_cast<double>(sheetW) / sprite.sheetWidth : 1;
    const double ky =
        sprite.sheetHeight > 0 ? static_cast<double>(sheetH) / sprite.sheetHeight : kx;
    const int fw = std::max(1, static_cast<int>(std::lround(sprite.frameWidth * kx)));
    const int fh = std::max(1, static_cast<int>(std::lround(sprite.frameHeight * ky)));
    const int columns = std::max(1, sheetW / fw);
    // Frames count from 1, left to right and then down. With 8 columns of 64 pixels, frame 10 has
    // index 9: column 1, row 1, so src.x is 64.
    const int index = sprite.sheetFrame() - 1;
    SDL_Rect src{(index % columns) * fw, (index / columns) * fh, fw, fh};
    if (index < 0 || src.x + fw > sheetW || src.y + fh > sheetH) return;  // not in the sheet
    copyImage(sprite.path, *entry, src, m, sprite.localBounds(), Color{1, 1, 1, 1}, alpha);
}

void Renderer::drawText(const Text& text, const Affine& m, double alpha) {
    if (text.text.empty() || !(text.fontSize > 0)) return;
    const double s = uniformScale(m);
    if (!(s > 0)) return;
    // Rasterised at the size it will have in the window: 16 points at a scale of 2.25 make 36
    // pixels. Each new rounded size needs another texture.
    const int pixelSize = static_cast<int>(std::lround(text.fontSize * s));
    if (pixelSize < 1) return;
    const int wrapPixels =
        text.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(text.wrapWidth * s))) : 0;
    const TextTexture* t = textTexture(text, pixelSize, wrapPixels);
    if (!t) return;

    // The texture at its own pixel size, placed so the anchor point stays exact (a right-anchored
    // text ends on its x however the glyphs measure at this size).
    const double tw = t->width / s, th = t->height / s;
    double x0 = -text.anchorX * tw;
    const double y0 = -text.anchorY * th;
    // Wrapped text is placed within its wrap box, as the texture can be narrower than the box; the
    // anchor is already part of localBounds().
    if (text.wrapWidth > 0) {
        const Bounds box = text.localBounds();
        switch (text.align) {
            case TextAlign::Left:
                x0 = box.xMin;
                break;
            case TextAlign::Center:
                x0 = (box.xMin + box.xMax - tw) / 2;
                break;
            case TextAlign::Right:
                x0 = box.xMax - tw;
                break;
        }
    }
    const SDL_Rect src{0, 0, t->width, t->height};
    // At a whole scale the texture can land on whole pixels; copyTexture() does the rounding.
    const bool snap = std::fabs(s - std::round(s)) < 1e-9;
    // Both copies go down before the text, so the glyphs cover them and only the offset rims show.
    // The text colour's own alpha is included, so they fade along with it.
    if (text.embossed) {
        const double a = alpha * text.color.a;
        copyTexture(t->texture, src, t->width, t->height, m,
                    {x0, y0 + kEmbossOffset, x0 + tw, y0 + th + kEmbossOffset}, kEmbossLight, a,
                    snap);
        copyTexture(t->texture, src, t->width, t->height, m,
                    {x0, y0 - kEmbossOffset, x0 + tw, y0 + th - kEmbossOffset}, kEmbossDark, a,
                    snap);
    }
    copyTexture(t->texture, src, t->width, t->height, m, {x0, y0, x0 + tw, y0 + th}, text.color,
                alpha, snap);
}

// Draws the stage on a canvas sized by its content area alone, whatever the window's size. The
// canvas goes away on return, so the caller gets a copy; null means that either step failed.
SurfacePtr renderContentSurface(Stage& stage) {
    const int w = static_cast<int>(std::lround(stage.contentWidth()));
    const int h = static_cast<int>(std::lround(stage.contentHeight()));
    SoftwareCanvas canvas(w, h);
    if (!canvas.ok()) return SurfacePtr(nullptr, SDL_FreeSurface);
    canvas.render(stage);
    SurfacePtr surface(SDL_DuplicateSurface(canvas.surface()), SDL_FreeSurface);
    if (!surface)
        console(std::string("screenshot: cannot copy the canvas (") + SDL_GetError() + ")");
    return surface;
}

bool saveContentPng(Stage& stage, const std::string& path) {
    // The smart pointer frees the surface on each way out, including a failed write.
    SurfacePtr surface = renderContentSurface(stage);
    if (!surface) return false;
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        console("screenshot " + path + ": cannot write (" + IMG_GetError() + ")");
        return false;
    }
    return true;
}

}  // namespace engine
