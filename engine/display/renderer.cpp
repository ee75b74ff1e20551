#include "engine/display/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/display/image_cache.h"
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

Uint8 channel(double v) {
    return static_cast<Uint8>(std::clamp(std::lround(v * 255), 0L, 255L));
}

SDL_Color sdlColor(const Color& c, double alpha) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// No rotation or skew, within rounding (sin 180 degrees is not exactly 0).
bool axisAligned(const Affine& m) {
    double tol = 1e-9 * (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d));
    return std::fabs(m.b) <= tol && std::fabs(m.c) <= tol;
}

// The size of one local unit in window pixels, for objects drawn as if uniformly scaled.
double uniformScale(const Affine& m) {
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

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

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string fontDir)
    : sdl_(renderer), fonts_(std::move(fontDir)) {
    vertices_.reserve(1024);
    indices_.reserve(3072);
}

Renderer::~Renderer() {
    clearCache();
}

void Renderer::clearCache() {
    for (auto& [key, t] : imageTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    imageTextures_.clear();
    for (auto& [key, t] : textTextures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    textTextures_.clear();
}

Letterbox Renderer::outputLetterbox(const Stage& stage) const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) {
        w = static_cast<int>(stage.contentWidth());
        h = static_cast<int>(stage.contentHeight());
    }
    return Letterbox::fit(w, h, stage.contentWidth(), stage.contentHeight());
}

void Renderer::render(Stage& stage) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    draw(stage, outputLetterbox(stage));
}

void Renderer::draw(Stage& stage, const Letterbox& box) {
    ++frame_;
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
    drawObject(stage.root(), box.toWindow(), 1.0);
    SDL_RenderSetClipRect(sdl_, nullptr);
    images_ = nullptr;

    if (frame_ % kTextSweepEvery == 0) {
        for (auto it = textTextures_.begin(); it != textTextures_.end();) {
            if (it->second.lastUsedFrame + kTextKeepFrames < frame_) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = textTextures_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Renderer::drawObject(const DisplayObject& object, const Affine& parentToWindow,
                          double parentAlpha) {
    if (!object.isVisible) return;
    const double alpha = parentAlpha * object.alpha;
    if (!(alpha > 0)) return;
    const Affine m = object.localTransform().then(parentToWindow);
    // Leaves wholly outside the visible area cost nothing (most of a race's world is off screen,
    // and SDL would still turn and scale a sprite before clipping it away).
    if (object.kind() != DisplayObject::Kind::Group && !onScreen(m, object.localBounds())) return;
    switch (object.kind()) {
        case DisplayObject::Kind::Group: {
            const auto& group = static_cast<const Group&>(object);
            if (group.clip) {
                pushClip(m, *group.clip);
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

void Renderer::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
    if (!clipStack_.empty() && clipStack_.back().w > 0 && clipStack_.back().h > 0)
        SDL_RenderSetClipRect(sdl_, &clipStack_.back());
    else
        SDL_RenderSetClipRect(sdl_, nullptr);
}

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

void Renderer::copyTexture(SDL_Texture* texture, const SDL_Rect& src, int textureW, int textureH,
                           const Affine& m, const Bounds& dst, const Color& mod, double alpha,
                           bool snapToPixels) {
    SDL_Color c = sdlColor(mod, alpha);
    if (c.a == 0 || dst.width() <= 0 || dst.height() <= 0) return;
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);

    if (axisAligned(m)) {
        SDL_FRect rect = windowRect(m, dst);
        if (snapToPixels) {
            rect.x = std::round(rect.x);
            rect.y = std::round(rect.y);
            rect.w = std::round(rect.w);
            rect.h = std::round(rect.h);
        }
        int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0)
            SDL_RenderCopyF(sdl_, texture, &src, &rect);
        else
            SDL_RenderCopyExF(sdl_, texture, &src, &rect, 0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        return;
    }

    // Rotation and scale: m = R(angle) * diag(sx, sy) with sx > 0; a negative sy is a flip.
    const double sx = std::hypot(m.a, m.b);
    const double angle = std::atan2(m.b, m.a);
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double sy = -m.c * sn + m.d * cs;
    const double skew = m.c * cs + m.d * sn;
    if (sx > 0 && std::fabs(skew) <= 1e-6 * (sx + std::fabs(sy))) {
        // In the unrotated frame around the pivot (the anchor point, local (0, 0)).
        double u0 = sx * dst.xMin, u1 = sx * dst.xMax;
        double v0 = sy * dst.yMin, v1 = sy * dst.yMax;
        bool flipV = sy < 0;
        if (flipV) std::swap(v0, v1);
        SDL_FRect rect{static_cast<float>(m.e + u0), static_cast<float>(m.f + v0),
                       static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)};
        SDL_FPoint centre{static_cast<float>(-u0), static_cast<float>(-v0)};
        SDL_RenderCopyExF(sdl_, texture, &src, &rect, angle * kRadToDeg, &centre,
                          flipV ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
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

const Renderer::ImageTexture* Renderer::imageTexture(const std::string& path) {
    if (path.empty() || !images_) return nullptr;
    const ImageCache::Entry* entry = images_->find(path);
    if (!entry) {
        // A fill image set after its object was made: decoded once here, like a factory would.
        images_->surface(path);
        entry = images_->find(path);
        if (!entry) return nullptr;
    }
    auto it = imageTextures_.find(path);
    if (it != imageTextures_.end() && it->second.cache == images_ &&
        it->second.imageId == entry->id)
        return it->second.texture ? &it->second : nullptr;

    ImageTexture made;
    made.cache = images_;
    made.imageId = entry->id;
    if (entry->surface) {
        made.texture = SDL_CreateTextureFromSurface(sdl_, entry->surface);
        if (made.texture) {
            SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
            made.width = entry->surface->w;
            made.height = entry->surface->h;
        } else {
            console("image \"" + path + "\": cannot make a texture (" + SDL_GetError() + ")");
        }
    }
    if (it != imageTextures_.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it->second = made;
    } else {
        it = imageTextures_.emplace(path, made).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

const Renderer::TextTexture* Renderer::textTexture(const Text& text, int pixelSize,
                                                   int wrapPixels) {
    const FontFace face = FontLibrary::quietFaceOf(text.font);
    // Key: face, size, wrap and alignment, then the text itself.
    char prefix[48];
    int n =
        std::snprintf(prefix, sizeof prefix, "%c%d:%d:%d\x1f", face == FontFace::Bold ? 'b' : 'r',
                      pixelSize, wrapPixels, static_cast<int>(text.align));
    keyBuffer_.assign(
        prefix, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof prefix) - 1)));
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
        if (wrapPixels > 0 || text.text.find('\n') != std::string::npos) {
            int align = text.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                        : text.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT;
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
        if (const ImageTexture* t = imageTexture(rect.fillImage))
            copyTexture(t->texture, SDL_Rect{0, 0, t->width, t->height}, t->width, t->height, m, b,
                        Color{1, 1, 1, 1}, alpha);
    } else {
        fillQuad(m, b, rect.fill, alpha);
    }
    if (rect.strokeWidth > 0 && rect.stroke.a > 0) {
        const double w = std::min(rect.strokeWidth, std::min(b.width(), b.height()) / 2);
        if (w <= 0) return;
        fillQuad(m, {b.xMin, b.yMin, b.xMax, b.yMin + w}, rect.stroke, alpha);
        fillQuad(m, {b.xMin, b.yMax - w, b.xMax, b.yMax}, rect.stroke, alpha);
        fillQuad(m, {b.xMin, b.yMin + w, b.xMin + w, b.yMax - w}, rect.stroke, alpha);
        fillQuad(m, {b.xMax - w, b.yMin + w, b.xMax, b.yMax - w}, rect.stroke, alpha);
    }
}

void Renderer::drawCircle(const Circle& circle, const Affine& m, double alpha) {
    const double r = circle.radius;
    if (!(r > 0)) return;
    const Bounds b = circle.localBounds();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    const double pixelRadius = r * std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    const int n =
        std::clamp(static_cast<int>(std::ceil(2 * kPi * pixelRadius / kCircleSegmentPixels)),
                   kMinCircleSegments, kMaxCircleSegments);
    auto ringPoint = [&](int i, double radius) {
        double t = 2 * kPi * i / n;
        return std::array<double, 2>{cx + radius * std::cos(t), cy + radius * std::sin(t)};
    };

    const ImageTexture* image = circle.fillImage.empty() ? nullptr : imageTexture(circle.fillImage);
    SDL_Color fill = image ? sdlColor(Color{1, 1, 1, 1}, alpha) : sdlColor(circle.fill, alpha);
    if (fill.a > 0 && (image || circle.fillImage.empty())) {
        auto uv = [&](double lx, double ly) {
            return std::array<float, 2>{static_cast<float>((lx - b.xMin) / b.width()),
                                        static_cast<float>((ly - b.yMin) / b.height())};
        };
        auto [u, v] = uv(cx, cy);
        vertices_.push_back(vertex(m, cx, cy, fill, u, v));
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
            SDL_SetTextureColorMod(image->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(image->texture, 255);
        }
        flushGeometry(image ? image->texture : nullptr);
    }

    SDL_Color stroke = sdlColor(circle.stroke, alpha);
    if (circle.strokeWidth > 0 && stroke.a > 0) {
        const double inner = std::max(0.0, r - circle.strokeWidth);
        for (int i = 0; i <= n; ++i) {
            auto [ox, oy] = ringPoint(i, r);
            auto [ix, iy] = ringPoint(i, inner);
            vertices_.push_back(vertex(m, ox, oy, stroke));
            vertices_.push_back(vertex(m, ix, iy, stroke));
        }
        for (int i = 0; i < n; ++i) {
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
    const ImageTexture* t = imageTexture(image.path);
    if (!t) return;
    copyTexture(t->texture, SDL_Rect{0, 0, t->width, t->height}, t->width, t->height, m,
                image.localBounds(), image.tint, alpha);
}

void Renderer::drawSprite(const Sprite& sprite, const Affine& m, double alpha) {
    const ImageTexture* t = imageTexture(sprite.path);
    if (!t || sprite.frameWidth <= 0 || sprite.frameHeight <= 0) return;
    // Pixels per 1x sheet pixel: 2 for art made at 2x.
    const double kx = sprite.sheetWidth > 0 ? static_cast<double>(t->width) / sprite.sheetWidth : 1;
    const double ky =
        sprite.sheetHeight > 0 ? static_cast<double>(t->height) / sprite.sheetHeight : kx;
    const int fw = std::max(1, static_cast<int>(std::lround(sprite.frameWidth * kx)));
    const int fh = std::max(1, static_cast<int>(std::lround(sprite.frameHeight * ky)));
    const int columns = std::max(1, t->width / fw);
    const int index = sprite.sheetFrame() - 1;
    SDL_Rect src{(index % columns) * fw, (index / columns) * fh, fw, fh};
    if (index < 0 || src.x + fw > t->width || src.y + fh > t->height) return;  // not in the sheet
    copyTexture(t->texture, src, t->width, t->height, m, sprite.localBounds(), Color{1, 1, 1, 1},
                alpha);
}

void Renderer::drawText(const Text& text, const Affine& m, double alpha) {
    if (text.text.empty() || !(text.fontSize > 0)) return;
    const double s = uniformScale(m);
    if (!(s > 0)) return;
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

SurfacePtr renderContentSurface(Stage& stage) {
    SurfacePtr none(nullptr, SDL_FreeSurface);
    const int w = static_cast<int>(std::lround(stage.contentWidth()));
    const int h = static_cast<int>(std::lround(stage.contentHeight()));
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888),
                       SDL_FreeSurface);
    if (!surface) {
        console(std::string("screenshot: cannot make a surface (") + SDL_GetError() + ")");
        return none;
    }
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    if (!software) {
        console(std::string("screenshot: cannot make a software renderer (") + SDL_GetError() +
                ")");
        return none;
    }
    {
        Renderer renderer(software);
        renderer.render(stage);
        SDL_RenderFlush(software);
    }
    SDL_DestroyRenderer(software);
    return surface;
}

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
