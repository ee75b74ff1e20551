// The system font (DejaVu Sans, regular and bold) through SDL_ttf, and the text measurer the
// stage hands to every Text.
//
// A font is opened once per face and pixel size and kept; SDL_ttf renders crisp glyphs only at
// the size they are shown, so the renderer asks for the size a text occupies in window pixels
// and the measurer for a finer size than content points (then divides), which keeps layout
// close to what is drawn at any window size.
#pragma once

#include <SDL_ttf.h>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "engine/display/display.h"

namespace engine {

inline constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";

enum class FontFace { Regular, Bold };

class FontLibrary {
  public:
    // Fonts are looked for in `fontDir` (DejaVuSans.ttf, DejaVuSans-Bold.ttf).
    explicit FontLibrary(std::string fontDir = kSystemFontDir);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face a Text's `font` names: "" the system font, "bold" the bold one. Any other name
    // gives one console line and the system font.
    FontFace faceOf(const std::string& fontName);
    // The same without the console line (for callers that draw every frame).
    static FontFace quietFaceOf(const std::string& fontName) {
        return fontName == "bold" ? FontFace::Bold : FontFace::Regular;
    }
    // The font at `pixelSize` (clamped to 1..kMaxPixelSize), opened on first use; null when the
    // file cannot be opened (one console line per face).
    TTF_Font* font(FontFace face, int pixelSize);

    static constexpr int kMaxPixelSize = 1024;
    // Open sizes kept before the cache is emptied (zooming text would otherwise open one
    // font per frame for ever).
    static constexpr std::size_t kMaxOpenFonts = 48;

  private:
    std::string fontDir_;
    bool ttfReady_ = false;
    std::map<std::pair<FontFace, int>, TTF_Font*> fonts_;
    std::map<FontFace, bool> failed_;
    std::map<std::string, bool> reportedNames_;
};

// Measures with the system font. Single lines: advance width and line height. Wrapped or
// multi-line texts: the width is the wrap width when one is set (the text's box), else the
// widest line; the height is that of the wrapped lines.
class SystemTextMeasurer : public TextMeasurer {
  public:
    explicit SystemTextMeasurer(std::string fontDir = kSystemFontDir)
        : fonts_(std::move(fontDir)) {}
    std::array<double, 2> measure(const Text& text) const override;

    // Fonts are opened this many times larger than the content size, then results divided.
    static constexpr double kMeasureScale = 4;

  private:
    mutable FontLibrary fonts_;
};

// Size in pixels of `text` drawn with `font` (wrapPixels 0 = no wrapping), as SDL_ttf renders it.
// Empty text is 0 wide and one line high.
std::array<int, 2> measureTextPixels(TTF_Font* font, const std::string& text, int wrapPixels,
                                     TextAlign align);

}  // namespace engine
