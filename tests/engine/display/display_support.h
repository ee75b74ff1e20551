// Shared bits of the display tests: a fresh temporary directory per test, PNG files made on the
// spot, pixel reads, and a 480x320 software-rendered target.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/display/renderer.h"
#include "engine/display/software_canvas.h"
#include "engine/display/stage.h"

namespace engine::testing {

// Owns one folder and deletes it on destruction. Copying is disabled because a copy's destructor
// would remove the folder while the first object still used it.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "drovik-display-XXXXXX").string();
        // mkdtemp replaces the X's in place, so on success pattern holds the real name. On failure
        // path_ stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        // With an error_code, remove_all reports filesystem errors through it instead of throwing
        // out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Lets GoogleTest print both colours readably when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Writes a w x h PNG whose pixel (x, y) is colour(x, y); makes the folders on the way.
inline void writePng(const std::filesystem::path& file, int w, int h,
                     const std::function<Rgb(int, int)>& colour) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // A fatal assertion returns only from this helper; the calling test carries on with the
    // failure recorded.
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = colour(x, y);
            // The pitch is in bytes and may exceed four times the width, so the row is found on a
            // byte pointer before the cast to 32-bit pixels.
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            row[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, 255);
        }
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// Needs a surface with 32 bits per pixel and a point inside it; the alpha value is read but
// dropped.
inline Rgb pixelAt(SDL_Surface* s, int x, int y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    Uint8 r, g, b, a;
    SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
    return {r, g, b};
}

// The tolerance is inclusive and applies to each channel separately: by default (252, 3, 0) is
// near pure red, but (251, 0, 0) is not.
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};

inline constexpr Uint32 kMagenta = 0xffff00ffu;  // ARGB8888

// How far frame `a` lies from frame `b` inside `area`: the mean difference per colour channel
// (levels of 255) and the largest; pixels where `gaps` is magenta (b's drawing over magenta, its
// background showing through a gap of its own) are left out.
struct FrameDifference {
    double mean = 0;
    int largest = 0;
};

inline FrameDifference frameDifference(const SDL_Surface& a, const SDL_Surface& b,
                                       const SDL_Rect& area, const SDL_Surface* gaps = nullptr) {
    FrameDifference d;
    long long sum = 0, channels = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* rowA = static_cast<const Uint8*>(a.pixels) + y * a.pitch;
        const auto* rowB = static_cast<const Uint8*>(b.pixels) + y * b.pitch;
        const auto* rowGaps = gaps ? reinterpret_cast<const Uint32*>(
                                         static_cast<const Uint8*>(gaps->pixels) + y * gaps->pitch)
                                   : nullptr;
        for (int x = area.x; x < area.x + area.w; ++x) {
            if (rowGaps && rowGaps[x] == kMagenta) continue;
            channels += 3;
            for (int channel = 0; channel < 3; ++channel) {  // ARGB8888: B, G, R in memory
                const int diff = std::abs(rowA[4 * x + channel] - rowB[4 * x + channel]);
                sum += diff;
                d.largest = std::max(d.largest, diff);
            }
        }
    }
    d.mean = channels > 0 ? static_cast<double>(sum) / static_cast<double>(channels) : 0;
    return d;
}

// Pixels of `area` where what lies under the stage shows through its drawing (a seam between
// images that should meet): the stage drawn over two backgrounds, and the pixels that differ.
inline int showThrough(SoftwareCanvas& canvas, Stage& stage, const SDL_Rect& area) {
    SDL_Surface* s = canvas.surface();
    auto drawOver = [&](Uint32 background) {
        SDL_FillRect(s, nullptr, background);
        canvas.renderer().draw(stage, canvas.renderer().outputLetterbox(stage));
        SDL_RenderPresent(canvas.sdl());
        return SDL_DuplicateSurface(s);
    };
    SDL_Surface* magenta = drawOver(kMagenta);
    SDL_Surface* green = drawOver(0xff00ff00u);
    int through = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* rowM = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(magenta->pixels) +
                                                           y * magenta->pitch);
        const auto* rowG =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(green->pixels) + y * green->pitch);
        for (int x = area.x; x < area.x + area.w; ++x) through += rowM[x] != rowG[x];
    }
    SDL_FreeSurface(magenta);
    SDL_FreeSurface(green);
    return through;
}

// A software renderer drawing into a surface of the given window size.
class SoftwareTarget {
  public:
    SoftwareTarget(int w, int h,
                   Renderer::SoftwareCopies copies = Renderer::SoftwareCopies::Prepared)
        : canvas_(w, h, kSystemFontDir, copies) {}

    bool ok() const { return canvas_.ok(); }
    void render(Stage& stage) { canvas_.render(stage); }
    // Takes pixels of the surface, not content points.
    Rgb pixel(int x, int y) const { return pixelAt(canvas_.surface(), x, y); }
    SDL_Surface* surface() const { return canvas_.surface(); }
    Renderer& renderer() { return canvas_.renderer(); }

  private:
    SoftwareCanvas canvas_;
};

}  // namespace engine::testing
