/*
 * Paints a stage's display tree depth first through an SDL renderer, turning each object's
 * transform into a map to window pixels and multiplying alpha on the way down. Images take one of
 * two routes, settled in the constructor: copies scaled by SDL, or, on a software renderer,
 * unscaled blits and resampled copies kept between frames. Textures are cached and stamped with
 * the frame counter that draw() advances, and old ones are dropped once the tree is painted.
 * draw() also sets the output size, clip stack and image cache that the other drawing methods
 * read, so they depend on it having begun the pass.
 */
#include "engine/display/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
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
constexpr int kMinCircleSegments = 16, kMaxCircleSegments = 256;

// Text textures are swept this often (frames).
constexpr std::uint64_t kTextSweepEvery = 30;

// Rounds to the nearest step and clamps: 0.5 gives 128, and 1.2 gives 306, held at 255, so a
// colour outside 0..1 cannot wrap round in the cast.
Uint8 channel(double v) {
    return static_cast<Uint8>(std::clamp(std::lround(v * 255), 0L, 255L));
}

// Only the alpha channel takes the inherited alpha. The colour channels stay unmultiplied, because
// SDL's blend mode multiplies them by alpha itself.
SDL_Color sdlColor(const Color& c, double alpha) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// No rotation or skew, within rounding (sin 180 degrees is not exactly 0).
bool axisAligned(const Affine& m) {
    // The tolerance grows with the map's own scale. A half turn at scale 2 leaves b near 2.4e-16
    // against a tolerance of 4e-9 and counts as aligned; a quarter turn does not, since its b is
    // as large as the scale.
    double tol = 1e-9 * (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d));
    return std::fabs(m.b) <= tol && std::fabs(m.c) <= tol;
}

// The size of one local unit in window pixels, for objects drawn as if uniformly scaled.
double uniformScale(const Affine& m) {
    // The square root of the area factor: scales of 2 and 8 give 4. A flip makes the determinant
    // negative, hence the fabs. A scale of 0 on either axis gives 0, which drawText() tests for.
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

// Two opposite corners describe the result only when m is axis aligned, so callers check that
// first. A flip swaps the corners; the min and fabs keep the size positive, so x running from 10
// to 4 becomes x = 4, w = 6.
SDL_FRect windowRect(const Affine& m, const Bounds& r) {
    auto [x0, y0] = m.apply(r.xMin, r.yMin);
    auto [x1, y1] = m.apply(r.xMax, r.yMax);
    return {static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
            static_cast<float>(std::fabs(x1 - x0)), static_cast<float>(std::fabs(y1 - y0))};
}

// u and v are fractions of the texture from 0 to 1, as SDL_RenderGeometry takes them; untextured
// shapes leave them at 0.
SDL_Vertex vertex(const Affine& m, double lx, double ly, SDL_Color color, float u = 0,
                  float v = 0) {
    auto [wx, wy] = m.apply(lx, ly);
    return {{static_cast<float>(wx), static_cast<float>(wy)}, color, {u, v}};
}

bool isWhite(SDL_Color c) {
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// Whether every pixel of `area` is opaque, and the bounds of its pixels that are not wholly
// transparent (empty when none is). ARGB8888 pixels.
void scanAlpha(const SDL_Surface& surface, const SDL_Rect& area, bool& opaque, SDL_Rect& visible) {
    opaque = true;
    // The limits start inside out, so the first visible pixel sets all four, and an area without
    // one still has xMax < xMin at the end.
    int xMin = area.x + area.w, yMin = area.y + area.h, xMax = area.x - 1, yMax = area.y - 1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        // The pitch is in bytes and may be larger than four times the width, so the row is found
        // by bytes before the cast to pixels.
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
        if (first < 0) continue;
        xMin = std::min(xMin, first);
        xMax = std::max(xMax, last);
        yMin = std::min(yMin, y);
        yMax = y;
    }
    visible = xMax < xMin ? SDL_Rect{area.x, area.y, 0, 0}
                          : SDL_Rect{xMin, yMin, xMax - xMin + 1, yMax - yMin + 1};
}

}  // namespace

// Splits m into a turn and two scales that SDL's rotated copy can reproduce. Returns false,
// leaving `out` untouched, when m is skewed or flattens the x axis. A quarter turn at scale 2 has
// a = 0, b = 2, c = -2, d = 0, which gives sx = 2, an angle of 90 degrees, sy = 2 and skew = 0.
bool Renderer::turnedCopy(const Affine& m, const Bounds& dst, TurnedCopy& out) {
    // m = R(angle) * diag(sx, sy) with sx > 0; a negative sy is a flip.
    const double sx = std::hypot(m.a, m.b);
    // Because sx is held positive, a horizontal mirror (a = -1, d = 1) comes out as a half turn
    // with sy = -1, that is, with a vertical flip.
    const double angle = std::atan2(m.b, m.a);
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double sy = -m.c * sn + m.d * cs;
    const double skew = m.c * cs + m.d * sn;
    // The negated test refuses a NaN scale as well as 0, and the skew limit is relative to the
    // scales, so rounding at a large scale is not taken for skew.
    if (!(sx > 0) || std::fabs(skew) > 1e-6 * (sx + std::fabs(sy))) return false;
    // In the unrotated frame around the pivot (the anchor point, local (0, 0)).
    double u0 = sx * dst.xMin, u1 = sx * dst.xMax;
    double v0 = sy * dst.yMin, v1 = sy * dst.yMax;
    const bool flipV = sy < 0;
    if (flipV) std::swap(v0, v1);
    out.rect = SDL_FRect{static_cast<float>(m.e + u0), static_cast<float>(m.f + v0),
                         static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)};
    // SDL counts the pivot from the rectangle's corner. With dst.xMin = -10, sx = 2 and m.e = 100,
    // the rectangle starts at 80 and the centre is 20, so the anchor stays at 100 whatever the
    // angle.
    out.centre = SDL_FPoint{static_cast<float>(-u0), static_cast<float>(-v0)};
    out.angleDeg = angle * kRadToDeg;
    out.flip = flipV ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    return true;
}

// Prepared copies need both the caller's wish and a renderer that reports itself as software; if
// the query fails, the flag stays false. The SDL renderer is held as a plain pointer and is not
// destroyed here. It must outlive this object, whose destructor destroys textures made with it.
Renderer::Renderer(SDL_Renderer* renderer, std::string fontDir, SoftwareCopies copies)
    : sdl_(renderer), prepared_(false), fonts_(std::move(fontDir)) {
    SDL_RendererInfo info{};
    if (copies == SoftwareCopies::Prepared && SDL_GetRendererInfo(renderer, &info) == 0)
        prepared_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Room for the largest single circle: a ring of 256 segments takes 514 vertices and 1536
    // indices. Clearing a vector keeps its capacity, so later frames reuse it.
    vertices_.reserve(1024);
    indices_.reserve(3072);
}

Renderer::~Renderer() {
    clearCache();
}

// The maps hold plain texture pointers, so each texture is destroyed before its entry goes. A null
// texture stands for a picture or text that could not be made. Everything dropped here is built
// again on its next use.
void Renderer::clearCache() {
    for (auto& [key, t] : imageTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    imageTextures_.clear();
    alphaFacts_.clear();
    for (auto& [object, r] : resampled_)
        if (r.texture) SDL_DestroyTexture(r.texture);
    resampled_.clear();
    for (auto& [key, t] : textTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    textTextures_.clear();
}

Letterbox Renderer::outputLetterbox(const Stage& stage) const {
    int w = 0, h = 0;
    // When the output size cannot be read, the window is taken to be as large as the content area,
    // which for 480x320 means a scale of 1 and no bars.
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) {
        w = static_cast<int>(stage.contentWidth());
        h = static_cast<int>(stage.contentHeight());
    }
    return Letterbox::fit(w, h, stage.contentWidth(), stage.contentHeight());
}

// Clearing to black is what fills the letterbox bars. draw() does not clear, so calling it
// directly paints over what is already there.
void Renderer::render(Stage& stage) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    draw(stage, outputLetterbox(stage));
}

void Renderer::draw(Stage& stage, const Letterbox& box) {
    // Advanced before anything is drawn, so entries used in this pass carry the current number and
    // the sweeps below can tell them from older ones.
    ++frame_;
    // Held for this pass only: imageEntry() finds pictures through it and returns null once it is
    // reset below.
    images_ = &stage.images();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) {
        w = static_cast<int>(std::lround(box.windowWidth));
        h = static_cast<int>(std::lround(box.windowHeight));
    }
    output_ = SDL_Rect{0, 0, w, h};
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    clipStack_.clear();
    SDL_RenderSetClipRect(sdl_, nullptr);
    // The root starts from the map of content to window and full alpha, as though the window were
    // its parent.
    drawObject(stage.root(), box.toWindow(), 1.0);
    SDL_RenderSetClipRect(sdl_, nullptr);
    images_ = nullptr;

    // A resampled copy is worth keeping only while it is drawn: its object may be gone.
    for (auto it = resampled_.begin(); it != resampled_.end();) {
        // Entries are keyed by object address. An object that is hidden or off screen for a single
        // frame loses its copy and has it sampled again when it returns.
        if (it->second.lastUsedFrame < frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = resampled_.erase(it);
        } else {
            ++it;
        }
    }
    if (frame_ % kTextSweepEvery == 0) {
        for (auto it = textTextures_.begin(); it != textTextures_.end();) {
            // Text that keeps changing gets a new entry for each wording. The old ones stop being
            // stamped and go at the first sweep more than kTextKeepFrames after their last use.
            if (it->second.lastUsedFrame + kTextKeepFrames < frame_) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = textTextures_.erase(it);
            } else {
                ++it;
            }
        }
        // Without prepared copies, image textures stay until clearCache() or until imageTexture()
        // replaces them.
        if (prepared_) sweepImageTextures();
    }
}

// On the prepared route only unscaled blits and image-filled circles use these full-size textures;
// resampled copies read the decoded pixels. A texture whose image has since been scaled or turned
// therefore ages out here, and imageTexture() makes it again if it is wanted.
void Renderer::sweepImageTextures() {
    for (auto it = imageTextures_.begin(); it != imageTextures_.end();) {
        if (it->second.lastUsedFrame + kImageKeepFrames < frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = imageTextures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Applies the object's own map first and its parent's after it, then paints the object or descends
// into the group. Children go in list order, so later ones cover earlier ones. A hidden or wholly
// transparent group cuts off its entire subtree; alphas multiply, so 0.5 inside 0.5 paints at
// 0.25.
void Renderer::drawObject(const DisplayObject& object, const Affine& parentToWindow,
                          double parentAlpha) {
    if (!object.isVisible) return;
    const double alpha = parentAlpha * object.alpha;
    // Written as a negation so that a NaN alpha is skipped along with 0 and negative values.
    if (!(alpha > 0)) return;
    const Affine m = object.localTransform().then(parentToWindow);
    // Leaves wholly outside the visible area cost nothing (most of a race's world is off screen,
    // and SDL would still turn and scale a sprite before clipping it away).
    if (object.kind() != DisplayObject::Kind::Group && !onScreen(m, object.localBounds())) return;
    // The kind is fixed by each class's constructor, which is what makes the static_casts below
    // valid without a run-time check.
    switch (object.kind()) {
        case DisplayObject::Kind::Group: {
            const auto& group = static_cast<const Group&>(object);
            if (group.clip) {
                pushClip(m, *group.clip);
                // pushClip() does not hand an empty rectangle to SDL, so the earlier clip would
                // still be in force. The children must be skipped here or they would be painted
                // outside the group's clip.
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

// Compares the box around the four mapped corners with the current clip, or with the whole output
// when there is none. The box of a turned object is larger than the object, so some that do not
// show still pass. With the visible area starting at x = 0, a box ending at -5 is drawn and one
// ending at -9 is not.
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

// Intersects the mapped clip with the enclosing one, so nesting can only narrow it, and each push
// needs its popClip(). Inside an outer clip from 0 to 100, an inner one from 80 to 150 becomes 80
// to 100; one from 120 to 150 would be negative in width and is held at 0.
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
    if (!clipStack_.empty()) {
        const SDL_Rect& outer = clipStack_.back();
        x0 = std::max(x0, outer.x);
        y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w);
        y1 = std::min(y1, outer.y + outer.h);
    }
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    clipStack_.push_back(r);
    if (r.w > 0 && r.h > 0) SDL_RenderSetClipRect(sdl_, &r);
}

// SDL holds one clip rectangle at a time, so the enclosing one has to be set again; with an empty
// stack clipping is lifted.
void Renderer::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
    if (!clipStack_.empty() && clipStack_.back().w > 0 && clipStack_.back().h > 0)
        SDL_RenderSetClipRect(sdl_, &clipStack_.back());
    else
        SDL_RenderSetClipRect(sdl_, nullptr);
}

// Draws the collected triangles, in plain vertex colours when the texture is null, and empties the
// batch even if there was nothing to draw. drawCircle() relies on that, because its indices count
// from 0.
void Renderer::flushGeometry(SDL_Texture* texture) {
    if (!vertices_.empty() && !indices_.empty())
        SDL_RenderGeometry(sdl_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// Aligned rectangles use SDL's rectangle fill; others become two triangles that share a diagonal.
// Alpha is tested after conversion to 0..255, so anything below about 0.002 rounds to 0 and draws
// nothing.
void Renderer::fillQuad(const Affine& m, const Bounds& r, const Color& color, double alpha) {
    SDL_Color c = sdlColor(color, alpha);
    if (c.a == 0 || r.width() <= 0 || r.height() <= 0) return;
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
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    flushGeometry();
}

// Tries three routes in turn: a plain or flipped copy when m is axis aligned, SDL's rotated copy
// when turnedCopy() can split m, and textured triangles when m is skewed. Tint, alpha and blend
// mode stay on a texture between calls, so all of them are set again each time.
void Renderer::copyTexture(SDL_Texture* texture, const SDL_Rect& src, int textureW, int textureH,
                           const Affine& m, const Bounds& dst, const Color& mod, double alpha,
                           bool snapToPixels) {
    SDL_Color c = sdlColor(mod, alpha);
    if (c.a == 0 || dst.width() <= 0 || dst.height() <= 0) return;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // an unscaled blit may have copied
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);

    if (axisAligned(m)) {
        SDL_FRect rect = windowRect(m, dst);
        if (snapToPixels) {
            // Position and size both go to whole pixels, so a texture drawn at its own size is not
            // smeared by linear filtering: x = 10.4 becomes 10.
            rect.x = std::round(rect.x);
            rect.y = std::round(rect.y);
            rect.w = std::round(rect.w);
            rect.h = std::round(rect.h);
        }
        // windowRect() has already made the size positive, so a mirror has to be passed on
        // separately as a flip.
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
    // A source at y = 64, 32 high, in a texture 256 high runs from v = 0.25 to 0.375; u works the
    // same way.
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
    // snprintf returns the length it wanted to write. The clamp brings that down to the 159
    // characters that fit, and a negative error value up to 0, before it is used as a count.
    const int n = std::snprintf(part, sizeof part, format, args...);
    keyBuffer_.assign(head);
    keyBuffer_.append(
        part, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof part) - 1)));
}

// Scans a picture's pixels once per decode and needs a non-null surface. The scan covers the whole
// picture, so a sheet counts as opaque only when all its frames are, and `visible` is in sheet
// pixels, not in those of one frame.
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

// Null means an empty path or no pass in progress. A picture that failed to decode still has an
// entry, with a null surface, so callers must allow for both.
const ImageCache::Entry* Renderer::imageEntry(const std::string& path) {
    if (path.empty() || !images_) return nullptr;
    if (const ImageCache::Entry* entry = images_->find(path)) return entry;
    // A fill image set after its object was made, or an image the cache let go while its object
    // was off the stage: decoded once here, like a factory would.
    images_->surface(path);
    return images_->find(path);
}

// Returns the texture of the whole picture, made on first use and made again when the decode id or
// the cache differs, as after a reload under the same path. A failure is stored with a null
// texture, so it is not attempted and reported afresh on the next frame.
const Renderer::ImageTexture* Renderer::imageTexture(const std::string& path,
                                                     const ImageCache::Entry& image) {
    SDL_Surface* pixels = image.surface;
    auto it = imageTextures_.find(path);
    if (it != imageTextures_.end() && it->second.cache == images_ &&
        it->second.imageId == image.id) {
        it->second.lastUsedFrame = frame_;
        return it->second.texture ? &it->second : nullptr;
    }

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
            // Only blitUnscaled() reads these facts, and it runs only on the prepared route, so
            // the pixel scan is skipped otherwise.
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
        // The entry is about to be overwritten, and with it the only pointer to the old texture.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it->second = made;
    } else {
        it = imageTextures_.emplace(path, made).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

void Renderer::blitUnscaled(const ImageTexture& t, SDL_Rect from, int x, int y, SDL_Color c) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    // Skipping the blend is right only at full alpha: without blending, a faded copy would replace
    // the window's pixels instead of mixing with them.
    if (t.opaque && c.a == 255 && isWhite(c)) {
        mode = SDL_BLENDMODE_NONE;  // blending opaque pixels onto the window copies them
    } else {
        // Wholly transparent pixels leave the window as it is.
        SDL_Rect kept;
        // `visible` spans the whole sheet, so the part is cut down to it and the target moves by
        // the same amount: a part from x = 32 with visible pixels from 40 shifts the target by 8.
        if (!SDL_IntersectRect(&from, &t.visible, &kept)) return;
        x += kept.x - from.x;
        y += kept.y - from.y;
        from = kept;
    }
    SDL_SetTextureBlendMode(t.texture, mode);
    SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.texture, c.a);
    const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(from.w),
                         static_cast<float>(from.h)};
    SDL_RenderCopyF(sdl_, t.texture, &from, &rect);
}

namespace {

// The whole window pixels a window-space box touches, within `limit`.
SDL_Rect pixelsTouched(double xMin, double yMin, double xMax, double yMax, const SDL_Rect& limit) {
    // Low sides round down and high sides up, so partly covered pixels count: a box from 10.2 to
    // 12.1 gives x = 10 and a width of 3.
    const int x0 = std::max(limit.x, static_cast<int>(std::floor(xMin)));
    const int y0 = std::max(limit.y, static_cast<int>(std::floor(yMin)));
    const int x1 = std::min(limit.x + limit.w, static_cast<int>(std::ceil(xMax)));
    const int y1 = std::min(limit.y + limit.h, static_cast<int>(std::ceil(yMax)));
    return SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect boxOf(const Affine& m, const SDL_Rect& r, double margin, const SDL_Rect& limit) {
    double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
    // The margin is added before mapping and so is in the part's own pixels: at scale 3 a margin
    // of 1 widens the box by three window pixels on each side.
    const double l = r.x - margin, t = r.y - margin, rr = r.x + r.w + margin,
                 b = r.y + r.h + margin;
    for (auto [px, py] : {m.apply(l, t), m.apply(rr, t), m.apply(l, b), m.apply(rr, b)}) {
        xMin = std::min(xMin, px);
        yMin = std::min(yMin, py);
        xMax = std::max(xMax, px);
        yMax = std::max(yMax, py);
    }
    return pixelsTouched(xMin, yMin, xMax, yMax, limit);
}

// Opaque parts of a skewed copy reach this far past their edge (in their pixels), so that
// neighbours cover every pixel between them whatever the last bit of the arithmetic.
constexpr double kOpaqueReach = 1.0 / 256;

}  // namespace

// Draws a part from a copy already scaled or turned in software, one kept per object. It narrows
// the area to where something shows, checks whether the kept copy was sampled the same way and
// covers that area, samples again if not, and then copies pixel for pixel. `partToWindow` serves
// only to narrow the area; `mapping` decides the samples.
void Renderer::drawResampled(const void* object, const std::string& path,
                             const ImageCache::Entry& image, const SDL_Rect& source,
                             const PartMapping& mapping, const Affine& partToWindow, SDL_Rect area,
                             SDL_Color c) {
    const AlphaFacts& facts = alphaFacts(path, image);
    // Only where the part's pixels that are not wholly transparent land (a pixel's reach more).
    SDL_Rect visible;
    if (!SDL_IntersectRect(&facts.visible, &source, &visible)) return;
    // From sheet pixels to pixels counted from the part's corner, which is what `partToWindow`
    // expects.
    visible.x -= source.x;
    visible.y -= source.y;
    const SDL_Rect& limit = clipStack_.empty() ? output_ : clipStack_.back();
    const SDL_Rect reach = boxOf(partToWindow, visible, 1, limit);
    if (!SDL_IntersectRect(&area, &reach, &area)) return;

    // A stretch is kept in its own pixels (from the stretched image's corner), so that while the
    // world slides at one scale the copy only moves; a turn is kept as it lands in the window.
    const SDL_Point origin =
        mapping.stretch ? SDL_Point{mapping.rect.x, mapping.rect.y} : SDL_Point{area.x, area.y};
    // For a stretch whose corner is at x = 100 and an area starting at 110 this gives 10. If both
    // slide by 3 it is still 10, so the copy can be reused.
    const SDL_Rect needed{area.x - origin.x, area.y - origin.y, area.w, area.h};
    Resampled& r = resampled_[object];
    r.lastUsedFrame = frame_;
    auto sameRect = [](const SDL_Rect& p, const SDL_Rect& q) {
        return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
    };
    const bool sameImage = r.texture && r.cache == images_ && r.imageId == image.id &&
                           sameRect(r.source, source) && r.mapping.stretch == mapping.stretch;
    auto sameAffine = [](const Affine& p, const Affine& q) {
        return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
    };
    const PartMapping& was = r.mapping;
    const bool sameSize = was.rect.w == mapping.rect.w && was.rect.h == mapping.rect.h;
    // What has to match depends on the kind of mapping. A stretch depends on its size alone,
    // because its samples are counted from its own corner.
    const bool sameSamples =
        sameImage && was.sdlTurn == mapping.sdlTurn &&
        (mapping.stretch ? sameSize
         : mapping.sdlTurn
             ? sameSize && was.quarterTurn == mapping.quarterTurn &&
                   sameAffine(was.toStretched, mapping.toStretched) &&
                   sameAffine(was.cover, mapping.cover)
             : sameAffine(was.toPart, mapping.toPart) && sameAffine(was.cover, mapping.cover) &&
                   was.origin.x == origin.x && was.origin.y == origin.y);
    SDL_Rect kept;
    // The intersection equals `needed` only when every needed pixel was sampled before; a partial
    // overlap does not count.
    const bool holds =
        sameSamples && SDL_IntersectRect(&r.region, &needed, &kept) && sameRect(kept, needed);
    if (!holds) {
        SDL_Rect region = needed;
        if (sameSamples) {
            // The copy held and the world slid: sample a margin ahead of it (less for a small
            // copy, which would otherwise be mostly margin).
            const int margin = std::clamp(std::min(needed.w, needed.h) / 4, 4, kSlideMargin);
            // A needed area of 80 by 12 gives 12 / 4 = 3, raised to a margin of 4, so the region
            // becomes 88 by 20.
            region = SDL_Rect{needed.x - margin, needed.y - margin, needed.w + 2 * margin,
                              needed.h + 2 * margin};
            if (mapping.stretch) {
                // (A stretch may cover one pixel past SDL's rectangle, up to its neighbour.)
                const SDL_Rect whole{0, 0, mapping.rect.w + 1, mapping.rect.h + 1};
                SDL_IntersectRect(&region, &whole, &region);
            }
        }
        // A texture too small in either direction is replaced; one that is larger than needed is
        // kept and only its top left corner is used.
        if (r.texture && (region.w > r.allocatedW || region.h > r.allocatedH)) {
            SDL_DestroyTexture(r.texture);
            r.texture = nullptr;
        }
        if (!r.texture) {
            // Rounded up, so a copy that grows a little keeps its texture.
            auto roundUp = [](int v) {
                return (v + kResampledSlack - 1) / kResampledSlack * kResampledSlack;
            };
            r.allocatedW = roundUp(region.w);
            r.allocatedH = roundUp(region.h);
            r.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, r.allocatedW, r.allocatedH);
            if (!r.texture) {
                // `r` refers to the entry erased here, so nothing may touch it afterwards.
                resampled_.erase(object);
                return;
            }
        }
        void* pixels = nullptr;
        int pitch = 0;
        const SDL_Rect used{0, 0, region.w, region.h};
        // The whole region is sampled again, not just the strip that was missing, because a locked
        // streaming texture does not promise its earlier pixels.
        if (SDL_LockTexture(r.texture, &used, &pixels, &pitch) != 0) return;
        // resamplePart() is given window positions, so the region is moved back by the origin it
        // was counted from.
        const SDL_Rect inWindow{origin.x + region.x, origin.y + region.y, region.w, region.h};
        resamplePart(*image.surface, source, mapping, static_cast<Uint32*>(pixels), pitch,
                     inWindow.x, inWindow.y, inWindow);
        SDL_UnlockTexture(r.texture);
        r.cache = images_;
        r.imageId = image.id;
        r.source = source;
        r.mapping = mapping;
        r.region = region;
    }
    // A stretch of an opaque image is opaque; a turn leaves transparent corners.
    const bool copy = mapping.stretch && facts.opaque && c.a == 255 && isWhite(c);
    SDL_SetTextureBlendMode(r.texture, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(r.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(r.texture, c.a);
    // Finds the needed pixels inside the kept region: needed.x = 10 in a region starting at 6
    // reads from x = 4. Source and target have the same size, so SDL scales nothing here.
    const SDL_Rect from{needed.x - r.region.x, needed.y - r.region.y, area.w, area.h};
    SDL_RenderCopy(sdl_, r.texture, &from, &area);
}

// The common way in for images, sprites and picture-filled rectangles. Without prepared copies it
// hands over to copyTexture(). Otherwise an upright part at its own size is blitted, an upright
// part at another size becomes a stretch, and a turned, flipped or skewed one gets a map from
// window pixels back to the part.
void Renderer::copyImage(const void* object, const std::string& path,
                         const ImageCache::Entry& image, const SDL_Rect& source, const Affine& m,
                         const Bounds& dst, const Color& mod, double alpha) {
    const SDL_Color c = sdlColor(mod, alpha);
    if (c.a == 0 || dst.width() <= 0 || dst.height() <= 0 || !image.surface) return;
    if (!prepared_) {
        if (const ImageTexture* t = imageTexture(path, image))
            copyTexture(t->texture, source, t->width, t->height, m, dst, mod, alpha);
        return;
    }
    const SDL_Rect& limit = clipStack_.empty() ? output_ : clipStack_.back();
    if (axisAligned(m) && m.a > 0 && m.d > 0) {
        // SDL's software renderer cuts the rectangle it is given to whole pixels, toward zero.
        const SDL_FRect rect = windowRect(m, dst);
        const int x = static_cast<int>(rect.x), y = static_cast<int>(rect.y);
        // The cut sizes are compared, so a 32 pixel frame that maps to 32.7 pixels is still a
        // plain blit.
        if (static_cast<int>(rect.w) == source.w && static_cast<int>(rect.h) == source.h) {
            if (const ImageTexture* t = imageTexture(path, image))
                blitUnscaled(*t, source, x, y, c);
            return;
        }
        // Stretched as SDL stretches it, and on up to where the next image along begins, cut the
        // same way: images that meet leave no pixel between them.
        const int w = static_cast<int>(rect.w), h = static_cast<int>(rect.h);
        if (w <= 0 || h <= 0) return;
        const auto [xEnd, yEnd] = m.apply(dst.xMax, dst.yMax);
        // An image from x = 10.6 to 31.2 is cut to start at 10 with a width of 20 and would end at
        // 30, while its neighbour starts at 31. Here the cover becomes 31 - 10 = 21 wide and
        // closes that gap.
        const SDL_Rect cover{x, y, std::max(w, static_cast<int>(static_cast<float>(xEnd)) - x),
                             std::max(h, static_cast<int>(static_cast<float>(yEnd)) - y)};
        PartMapping mapping;
        mapping.stretch = true;
        mapping.rect = SDL_Rect{x, y, w, h};
        SDL_Rect area;
        if (!SDL_IntersectRect(&cover, &limit, &area)) return;
        const Affine partToWindow{static_cast<double>(w) / source.w,
                                  0,
                                  0,
                                  static_cast<double>(h) / source.h,
                                  static_cast<double>(x),
                                  static_cast<double>(y)};
        drawResampled(object, path, image, source, mapping, partToWindow, area, c);
        return;
    }
    // Turned, flipped or skewed: window pixels are mapped back into the part, covered where the
    // part lies.
    const double sx = source.w / dst.width(), sy = source.h / dst.height();
    // Takes dst.xMin to 0 and dst.xMax to the source width: for -16..16 and a 64 pixel source, sx
    // = 2, and x = -16 gives -32 + 32 = 0.
    const Affine localToPart{sx, 0, 0, sy, -dst.xMin * sx, -dst.yMin * sy};
    const std::optional<Affine> toLocal = m.inverse();
    // A map flattened by a scale of 0 has no inverse, and nothing of the part would show.
    if (!toLocal) return;
    PartMapping mapping;
    // Window to local to part. The same map first serves for which pixel is read and for where the
    // part lies; a turn adjusts the second below.
    mapping.cover = mapping.toPart = toLocal->then(localToPart);
    if (alphaFacts(path, image).opaque) mapping.reach = kOpaqueReach;
    TurnedCopy turned;
    if (turnedCopy(m, dst, turned)) {
        // Sampled where SDL's turn samples: SDL cuts the unturned rectangle to whole pixels,
        // toward zero, stretches the part to that size and turns it about the pivot there.
        const int x = static_cast<int>(turned.rect.x), y = static_cast<int>(turned.rect.y);
        const int w = static_cast<int>(turned.rect.w), h = static_cast<int>(turned.rect.h);
        if (w <= 0 || h <= 0) return;
        const double radians = turned.angleDeg * (kPi / 180.0);
        const double cs = std::cos(radians), sn = std::sin(radians);
        const double cx = turned.centre.x, cy = turned.centre.y;
        // From the cut corner (so that a copy the world only slides keeps its samples): to the
        // stretched part, turned about the pivot; a flip turns it upside down first.
        const double flip = turned.flip == SDL_FLIP_VERTICAL ? -1 : 1;
        // The turn undone about the pivot, for a point p counted from the cut corner: u = cs(px -
        // cx) + sn(py - cy) + cx and v = -sn(px - cx) + cs(py - cy) + cy. v0 is the constant part
        // of v. The pivot maps to itself, and a flip replaces v with h - v.
        const double v0 = cy + sn * cx - cs * cy;
        mapping.origin = SDL_Point{x, y};
        mapping.toStretched = Affine{
            cs, -sn * flip, sn, cs * flip, cx - cs * cx - sn * cy, v0 * flip + (flip < 0 ? h : 0)};
        // Copied before the one-pixel shift for flips below, which changes the pixel that is read
        // but not where the part lies.
        const Affine covered = mapping.toStretched;
        mapping.sdlTurn = true;
        // SDL moves pixels for a turn by whole quarters, without mixing them; for any other turn
        // its flip samples one pixel further along than a mirror would.
        const int quarters = static_cast<int>(turned.angleDeg / 90);
        // The cast drops any fraction, so 90 / 90 = 1 matches and 45 / 90 = 0.5 does not. An angle
        // of 0 matches too, which is how an upright image with a vertical flip comes through.
        mapping.quarterTurn = quarters == turned.angleDeg / 90;
        if (flip < 0 && !mapping.quarterTurn) mapping.toStretched.f += 1;
        mapping.rect = SDL_Rect{x, y, w, h};
        const bool opaque = alphaFacts(path, image).opaque;
        if (opaque && !mapping.quarterTurn) {
            // A turned opaque image (a tile while the camera shakes) covers where it truly lies,
            // so tiles that meet cover every pixel between them.
            Affine& cover = mapping.cover;
            // `cover` was built for window positions. Adding a * x + c * y makes it take points
            // counted from the cut corner instead, as `toStretched` does.
            cover.e += cover.a * x + cover.c * y;
            cover.f += cover.b * x + cover.d * y;
            mapping.reach = kOpaqueReach;
        } else {
            // Covered where SDL's turn puts the part, so a copy the world only slides keeps its
            // samples. SDL's cut moves neighbours apart by up to two pixels: opaque images (a
            // quarter-turned strip of grass) reach a pixel past their edge, their edge pixels
            // repeated, so that neighbours cover every pixel between them.
            const double ku = static_cast<double>(source.w) / w;
            const double kv = static_cast<double>(source.h) / h;
            const Affine& t = covered;
            // Converts stretched pixels back to part pixels: a source 32 wide stretched to 64 has
            // ku = 0.5, so stretched column 40 is part column 20. One stretched pixel is therefore
            // ku part pixels, which is how the reach below is measured.
            mapping.cover = Affine{t.a * ku, t.b * kv, t.c * ku, t.d * kv, t.e * ku, t.f * kv};
            if (opaque) mapping.reach = std::max(ku, kv);
        }
    }
    // The reverse of `localToPart` followed by m, so the part's corners land where the object's
    // bounds do.
    const Affine partToWindow = Affine{1 / sx, 0, 0, 1 / sy, dst.xMin, dst.yMin}.then(m);
    const SDL_Rect area = boxOf(partToWindow, SDL_Rect{0, 0, source.w, source.h}, 0, limit);
    if (area.w <= 0 || area.h <= 0) return;
    drawResampled(object, path, image, source, mapping, partToWindow, area, c);
}

// Glyphs are rendered in white and coloured when drawn, so one texture serves the text and its
// embossed copies, and objects with the same wording, size and layout share it. A failure is
// stored as a null texture and not tried again while that text goes on being drawn.
const Renderer::TextTexture* Renderer::textTexture(const Text& text, int pixelSize,
                                                   int wrapPixels) {
    const FontFace face = FontLibrary::quietFaceOf(text.font);
    // Key: face, size, wrap and alignment, then the text itself.
    setKey({}, "%c%d:%d:%d\x1f", face == FontFace::Bold ? 'b' : 'r', pixelSize, wrapPixels,
           static_cast<int>(text.align));
    // The text follows the separator, so digits in it cannot be mistaken for the size or wrap.
    // Regular text at 28 pixels, unwrapped and left aligned, has the key r28:0:0, the separator
    // and then its wording.
    keyBuffer_ += text.text;

    auto it = textTextures_.find(keyBuffer_);
    if (it != textTextures_.end()) {
        it->second.lastUsedFrame = frame_;
        return it->second.texture ? &it->second : nullptr;
    }

    TextTexture made;
    made.lastUsedFrame = frame_;
    if (TTF_Font* font = fonts_.font(face, pixelSize)) {
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* surface = nullptr;
        // SDL_ttf's single-line call does not break lines, so text containing a newline takes the
        // wrapped call as well; with a wrap of 0 that call breaks only at newlines.
        if (wrapPixels > 0 || text.text.find('\n') != std::string::npos) {
            int align = text.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                        : text.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT;
            // Alignment is a setting of the font, which all texts of this face and size share, so
            // it is set before each wrapped rendering.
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
            copyImage(&rect, rect.fillImage, *image,
                      SDL_Rect{0, 0, image->surface->w, image->surface->h}, m, b, Color{1, 1, 1, 1},
                      alpha);
    } else {
        fillQuad(m, b, rect.fill, alpha);
    }
    if (rect.strokeWidth > 0 && rect.stroke.a > 0) {
        // At most half the shorter side, so opposite strips can meet but not overlap: a 100 by 10
        // rectangle with a stroke of 8 gets w = 5.
        const double w = std::min(rect.strokeWidth, std::min(b.width(), b.height()) / 2);
        if (w <= 0) return;
        fillQuad(m, {b.xMin, b.yMin, b.xMax, b.yMin + w}, rect.stroke, alpha);
        fillQuad(m, {b.xMin, b.yMax - w, b.xMax, b.yMax}, rect.stroke, alpha);
        // The side strips stop where the top and bottom ones begin. Overlapping corners would
        // blend a translucent stroke twice.
        fillQuad(m, {b.xMin, b.yMin + w, b.xMin + w, b.yMax - w}, rect.stroke, alpha);
        fillQuad(m, {b.xMax - w, b.yMin + w, b.xMax, b.yMax - w}, rect.stroke, alpha);
    }
}

// Fills with a fan of triangles round the centre, then lays the stroke over it as a ring. The
// centre comes from the bounds, which already include the anchor.
void Renderer::drawCircle(const Circle& circle, const Affine& m, double alpha) {
    const double r = circle.radius;
    if (!(r > 0)) return;
    const Bounds b = circle.localBounds();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    const double pixelRadius = r * std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    // A radius of 48 window pixels gives 301.6 / 6 = 50.3, so 51 segments; a radius of 5 gives 6,
    // raised to 16. Under uneven scaling the longer axis decides.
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
    // A fill image that is set but has no texture leaves the inside empty; the fill colour does
    // not take its place.
    if (fill.a > 0 && (image || circle.fillImage.empty())) {
        // Lays the whole picture over the circle's bounding box, so the centre reads from (0.5,
        // 0.5) and the picture's corners are cut off.
        auto uv = [&](double lx, double ly) {
            return std::array<float, 2>{static_cast<float>((lx - b.xMin) / b.width()),
                                        static_cast<float>((ly - b.yMin) / b.height())};
        };
        auto [u, v] = uv(cx, cy);
        vertices_.push_back(vertex(m, cx, cy, fill, u, v));
        // Runs to n inclusive: the last point repeats the first and closes the ring. Vertex 0 is
        // the centre and the ring takes 1 to n + 1.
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
            // Alpha is already in the vertex colours, and the shared texture may still carry the
            // tint of an earlier copy.
            SDL_SetTextureColorMod(image->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(image->texture, 255);
        }
        flushGeometry(image ? image->texture : nullptr);
    }

    SDL_Color stroke = sdlColor(circle.stroke, alpha);
    if (circle.strokeWidth > 0 && stroke.a > 0) {
        // A stroke wider than the radius gives an inner radius of 0, which makes the ring a full
        // disc.
        const double inner = std::max(0.0, r - circle.strokeWidth);
        for (int i = 0; i <= n; ++i) {
            auto [ox, oy] = ringPoint(i, r);
            auto [ix, iy] = ringPoint(i, inner);
            vertices_.push_back(vertex(m, ox, oy, stroke));
            vertices_.push_back(vertex(m, ix, iy, stroke));
        }
        for (int i = 0; i < n; ++i) {
            // Outer and inner points alternate, so step i uses vertices 2i to 2i + 3. For i = 0
            // the triangles are 0, 2, 1 and 1, 2, 3.
            int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * i + 2, i1 = 2 * i + 3;
            for (int k : {o0, o1, i0, i0, o1, i1}) indices_.push_back(k);
        }
        flushGeometry();
    }
}

// Each segment becomes its own quad, built in window pixels after mapping so that its thickness is
// the same in every direction, and one flush draws them all.
void Renderer::drawLine(const Line& line, const Affine& m, double alpha) {
    SDL_Color c = sdlColor(line.color, alpha);
    if (c.a == 0 || line.points.size() < 2) return;
    // Thickness in window pixels, never thinner than one pixel.
    const double half = std::max(0.5, line.strokeWidth * uniformScale(m) / 2);
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        auto [x0, y0] = m.apply(line.points[i][0], line.points[i][1]);
        auto [x1, y1] = m.apply(line.points[i + 1][0], line.points[i + 1][1]);
        double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // Points that coincide have no direction, and dividing by their distance would give no
        // usable one.
        if (len < 1e-9) continue;
        // Square caps half the thickness long close the gaps where segments meet.
        double ux = dx / len * half, uy = dy / len * half;
        // u runs along the segment and n across it, both half the thickness long. From (0, 0) to
        // (10, 0) with half = 2, the quad spans x from -2 to 12 and y from -2 to 2.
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
    copyImage(&image, image.path, *entry, SDL_Rect{0, 0, entry->surface->w, entry->surface->h}, m,
              image.localBounds(), image.tint, alpha);
}

// Finds the current frame's rectangle in the decoded sheet and passes it to copyImage(); the drawn
// size comes from the sprite's bounds, independent of the pixels read.
void Renderer::drawSprite(const Sprite& sprite, const Affine& m, double alpha) {
    const ImageCache::Entry* entry = imageEntry(sprite.path);
    if (!entry || !entry->surface || sprite.frameWidth <= 0 || sprite.frameHeight <= 0) return;
    const int sheetW = entry->surface->w, sheetH = entry->surface->h;
    // Pixels per 1x sheet pixel: 2 for art made at 2x.
    const double kx = sprite.sheetWidth > 0 ? static_cast<double>(sheetW) / sprite.sheetWidth : 1;
    // With only the sheet's width given, the vertical factor follows the horizontal one.
    const double ky =
        sprite.sheetHeight > 0 ? static_cast<double>(sheetH) / sprite.sheetHeight : kx;
    const int fw = std::max(1, static_cast<int>(std::lround(sprite.frameWidth * kx)));
    const int fh = std::max(1, static_cast<int>(std::lround(sprite.frameHeight * ky)));
    const int columns = std::max(1, sheetW / fw);
    // For a 512 pixel sheet declared as 256 wide, kx = 2, a 32 pixel square frame is 64 pixels and
    // there are 8 columns. Frame 11 has index 10: column 2, row 1, so it is read from (128, 64).
    const int index = sprite.sheetFrame() - 1;
    SDL_Rect src{(index % columns) * fw, (index / columns) * fh, fw, fh};
    if (index < 0 || src.x + fw > sheetW || src.y + fh > sheetH) return;  // not in the sheet
    copyImage(&sprite, sprite.path, *entry, src, m, sprite.localBounds(), Color{1, 1, 1, 1}, alpha);
}

// Renders glyphs at the size they take in the window, then divides the texture's size by the scale
// so that m brings it back to one texture pixel per window pixel. At scale 2 a 14 point text is
// rendered at 28 pixels; a texture 120 wide becomes 60 points, which m maps to 120 pixels.
void Renderer::drawText(const Text& text, const Affine& m, double alpha) {
    if (text.text.empty() || !(text.fontSize > 0)) return;
    const double s = uniformScale(m);
    if (!(s > 0)) return;
    const int pixelSize = static_cast<int>(std::lround(text.fontSize * s));
    if (pixelSize < 1) return;
    // Held to at least 1, because 0 would mean no wrapping.
    const int wrapPixels =
        text.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(text.wrapWidth * s))) : 0;
    const TextTexture* t = textTexture(text, pixelSize, wrapPixels);
    if (!t) return;

    // The texture at its own pixel size, placed so the anchor point stays exact (a right-anchored
    // text ends on its x however the glyphs measure at this size).
    const double tw = t->width / s, th = t->height / s;
    double x0 = -text.anchorX * tw;
    const double y0 = -text.anchorY * th;
    // The texture may be narrower than the wrap box, so alignment decides where it sits: in a box
    // from -100 to 100, a right-aligned texture 60 wide starts at 40.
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
    const bool snap = std::fabs(s - std::round(s)) < 1e-9;
    if (text.embossed) {
        // The embossed copies have colours of their own, so the text's alpha is multiplied in
        // here: at 0.5 each copy is drawn at 0.25. They go first, so the glyphs cover all but
        // their edges.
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

// Draws the stage on a temporary canvas as large as the content area and returns a duplicate of
// its pixels, since the canvas ends with this function. The result is null when the canvas or the
// duplicate cannot be made.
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

// Draws the stage afresh and returns true only once the file is written. SDL_image reports success
// as 0.
bool saveContentPng(Stage& stage, const std::string& path) {
    SurfacePtr surface = renderContentSurface(stage);
    if (!surface) return false;
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        console("screenshot " + path + ": cannot write (" + IMG_GetError() + ")");
        return false;
    }
    return true;
}

}  // namespace engine
