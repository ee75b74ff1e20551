// Draws a stage with an SDL_Renderer: the content area letterboxed into the whole output, black
// where nothing is drawn. Everything is drawn at window resolution: positions go straight from
// content points to window pixels through the letterbox, images are textures made at their full
// pixel size (art made at 2x stays sharp in a 2x window), and texts are rendered by SDL_ttf at the
// size they occupy in window pixels.
//
// Per frame the renderer walks the tree once with the transforms multiplied on the way down,
// skips leaves that fall wholly outside the window (or their group's clip), and reuses its vertex
// buffers; text textures live until they have gone unused for a while. Text textures hold white
// glyphs and take their colour from the texture's colour mod, so a text that blinks between two
// colours, and the light and dark copies of embossed text, share one texture. Image pixels come
// from the stage's image cache, which the factories filled; an image the cache let go while its
// object was off the stage is decoded again when it is next drawn.
//
// What needs which SDL call: unrotated rects (and their strokes) are filled directly; rotated
// ones, circles and lines are triangles (SDL_RenderGeometry); images, sprite frames and texts are
// copied, with SDL_RenderCopyEx around their anchor when rotated or flipped, and as textured
// triangles in the rare case of a skewed transform (a rotated child inside an unevenly scaled
// group).
//
// On SDL's software renderer (every headless run, and a window whose only GPU is a software one)
// a scaled or turned copy is the expensive part: SDL stretches the whole source into a scratch
// surface on every copy, even when most of it falls off the window, and turns it into another.
// There the renderer stretches and turns images itself (engine/display/resample.h), sampling only
// the window pixels a copy covers, as SDL samples them, into a texture kept per display object: a
// copy that holds still is not sampled again, and a stretch that only slides is sampled a margin
// ahead. A copy covers the pixels where its image truly lies, so tiles that meet leave no pixel
// between them (SDL's rounding leaves some). Images drawn at their own size and unturned go to SDL
// as they are, pixel for pixel SDL's; their fully transparent border is skipped, and a wholly
// opaque image drawn without tint or fade is copied instead of blended. Image textures unused for
// a while are let go there (they are plain copies of the cache's pixels); a GPU renderer keeps its
// textures and scales for free.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/fonts.h"
#include "engine/display/image_cache.h"
#include "engine/display/letterbox.h"
#include "engine/display/resample.h"

namespace engine {

class Stage;

class Renderer {
  public:
    // How images reach SDL's software renderer: stretched and turned here as described above, or
    // every copy handed to SDL exactly as asked (what the frames are checked against).
    enum class SoftwareCopies { Prepared, Direct };

    // Draws with `renderer`, which the caller owns and keeps alive longer than this object.
    explicit Renderer(SDL_Renderer* renderer, std::string fontDir = kSystemFontDir,
                      SoftwareCopies copies = SoftwareCopies::Prepared);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output to black and draws the stage letterboxed into the whole output (its
    // pixel size). The caller presents.
    void render(Stage& stage);
    // Draws the stage into the current target with the given letterbox, without clearing.
    void draw(Stage& stage, const Letterbox& box);
    // The letterbox of the current output.
    Letterbox outputLetterbox(const Stage& stage) const;

    // Destroys every cached texture (they are made again as needed).
    void clearCache();
    std::size_t imageTextureCount() const { return imageTextures_.size(); }
    std::size_t resampledTextureCount() const { return resampled_.size(); }
    std::size_t textTextureCount() const { return textTextures_.size(); }

    // Text textures unused for this many frames are destroyed (the race clock makes a new text
    // every frame).
    static constexpr std::uint64_t kTextKeepFrames = 60;
    // On the software renderer, image textures unused for this many frames are destroyed.
    static constexpr std::uint64_t kImageKeepFrames = 60;

  private:
    // A copy turned about its anchor: the unturned window rectangle, the pivot inside it, the
    // angle and a vertical flip.
    struct TurnedCopy {
        SDL_FRect rect;
        SDL_FPoint centre;
        double angleDeg;
        SDL_RendererFlip flip;
    };
    // False for a skewed transform (a rotation inside an unevenly scaled group).
    static bool turnedCopy(const Affine& m, const Bounds& dst, TurnedCopy& out);

    struct ImageTexture {
        SDL_Texture* texture = nullptr;
        const ImageCache* cache = nullptr;
        std::uint64_t imageId = 0;
        int width = 0, height = 0;     // pixels
        bool opaque = false;           // every pixel fully opaque (software renderer only)
        SDL_Rect visible{0, 0, 0, 0};  // bounds of the pixels that are not fully transparent
        std::uint64_t lastUsedFrame = 0;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;  // white glyphs; colour comes from the colour mod
        int width = 0, height = 0;       // pixels
        std::uint64_t lastUsedFrame = 0;
    };

    void drawObject(const DisplayObject& object, const Affine& parentToWindow, double parentAlpha);
    void drawRect(const Rect& rect, const Affine& m, double alpha);
    void drawCircle(const Circle& circle, const Affine& m, double alpha);
    void drawLine(const Line& line, const Affine& m, double alpha);
    void drawImage(const Image& image, const Affine& m, double alpha);
    void drawSprite(const Sprite& sprite, const Affine& m, double alpha);
    void drawText(const Text& text, const Affine& m, double alpha);

    // Whether an image is wholly opaque and where its pixels that are not wholly transparent lie;
    // scanned once per decoded image.
    struct AlphaFacts {
        std::uint64_t imageId = 0;
        bool opaque = false;
        SDL_Rect visible{0, 0, 0, 0};
    };
    const AlphaFacts& alphaFacts(const std::string& path, const ImageCache::Entry& image);

    // The cache's entry of an image (decoding an image the cache let go), or null. Its surface is
    // null when the image failed.
    const ImageCache::Entry* imageEntry(const std::string& path);
    const ImageTexture* imageTexture(const std::string& path, const ImageCache::Entry& image);
    // What a display object's image was last sampled to, kept while the object is drawn every
    // frame: a copy that holds still is not sampled again, nor a stretch that only moves.
    struct Resampled {
        SDL_Texture* texture = nullptr;
        int allocatedW = 0, allocatedH = 0;  // the texture's size, at least the region's
        const ImageCache* cache = nullptr;
        std::uint64_t imageId = 0;
        SDL_Rect source{0, 0, 0, 0};
        PartMapping mapping;
        // What the texture holds from its top left corner: window pixels counted from the
        // copy's corner (SDL's cut of it).
        SDL_Rect region{0, 0, 0, 0};
        std::uint64_t lastUsedFrame = 0;
    };
    static constexpr int kResampledSlack = 64;  // pixels
    // How far ahead a copy is sampled once it slides unchanged: pixels, at most.
    static constexpr int kSlideMargin = 48;
    // Samples part `source` of an image for the window pixels of `area` that show it (into the
    // object's texture, unless it holds them already) and blends them with colour `c`.
    void drawResampled(const void* object, const std::string& path, const ImageCache::Entry& image,
                       const SDL_Rect& source, const PartMapping& mapping,
                       const Affine& partToWindow, SDL_Rect area, SDL_Color c);
    // Copies part `source` of an image onto the local rectangle `dst`, for display object
    // `object`.
    void copyImage(const void* object, const std::string& path, const ImageCache::Entry& image,
                   const SDL_Rect& source, const Affine& m, const Bounds& dst, const Color& mod,
                   double alpha);
    // Sets keyBuffer_ to `head` and the formatted rest: the key of a cached texture.
    template <class... Args>
    void setKey(std::string_view head, const char* format, Args... args);
    // An unscaled, unrotated copy of `from` with its top left corner at window pixel (x, y).
    void blitUnscaled(const ImageTexture& t, SDL_Rect from, int x, int y, SDL_Color c);
    void sweepImageTextures();
    const TextTexture* textTexture(const Text& text, int pixelSize, int wrapPixels);

    // A quad of local rectangle `r` filled with `color` (alpha already multiplied).
    void fillQuad(const Affine& m, const Bounds& r, const Color& color, double alpha);
    // Copies `src` of `texture` onto the local rectangle `dst`.
    void copyTexture(SDL_Texture* texture, const SDL_Rect& src, int textureW, int textureH,
                     const Affine& m, const Bounds& dst, const Color& mod, double alpha,
                     bool snapToPixels = false);
    // Draws the triangles in vertices_/indices_ (and clears them).
    void flushGeometry(SDL_Texture* texture = nullptr);

    // Whether the local rectangle, mapped to the window, can touch the visible area.
    bool onScreen(const Affine& m, const Bounds& local) const;
    void pushClip(const Affine& m, const Bounds& clip);
    void popClip();

    SDL_Renderer* sdl_;
    bool prepared_;  // the software renderer with prepared copies
    FontLibrary fonts_;
    ImageCache* images_ = nullptr;  // of the stage being drawn
    std::uint64_t frame_ = 0;
    SDL_Rect output_{0, 0, 0, 0};  // the whole target, pixels

    std::unordered_map<std::string, ImageTexture> imageTextures_;
    std::unordered_map<std::string, AlphaFacts> alphaFacts_;  // by path (software renderer only)
    // Stretched and turned copies by display object (software renderer only).
    std::unordered_map<const void*, Resampled> resampled_;
    std::unordered_map<std::string, TextTexture> textTextures_;
    std::string keyBuffer_;  // reused for texture keys

    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SDL_Rect> clipStack_;  // window pixels, innermost last
};

// The stage's content area alone, exactly contentWidth x contentHeight pixels (480x320), drawn
// by a software renderer into a fresh surface. Null on failure (with a console line).
using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
SurfacePtr renderContentSurface(Stage& stage);

// Writes the content area as a PNG file at `path`. False on failure (with a console line).
bool saveContentPng(Stage& stage, const std::string& path);

}  // namespace engine
