/*
 * Opens fonts on demand and measures text with them. SystemTextMeasurer::measure() scales a Text's
 * size up, gets a font from its FontLibrary, has measureTextPixels() size the string, and divides
 * the result back to content points. FontLibrary owns each TTF_Font it opens and remembers
 * failures, so a missing file is reported once and callers get null from then on.
 */
#include "engine/display/fonts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"

namespace engine {

namespace {

const char* faceFile(FontFace face) {
    return face == FontFace::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

int wrappedAlign(TextAlign align) {
    switch (align) {
        case TextAlign::Center:
            return TTF_WRAPPED_ALIGN_CENTER;
        case TextAlign::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlign::Left:
            break;
    }
    return TTF_WRAPPED_ALIGN_LEFT;
}

}  // namespace

FontLibrary::FontLibrary(std::string fontDir) : fontDir_(std::move(fontDir)) {}

FontLibrary::~FontLibrary() {
    // Fonts must be closed before TTF_Quit(), which may shut down the library they belong to.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (ttfReady_) TTF_Quit();  // SDL_ttf counts its users
}

FontFace FontLibrary::faceOf(const std::string& fontName) {
    if (fontName.empty()) return FontFace::Regular;
    if (fontName == "bold") return FontFace::Bold;
    // Looking up a new name inserts false, so the first request reports it and later ones stay
    // quiet.
    if (!reportedNames_[fontName]) {
        reportedNames_[fontName] = true;
        console("font \"" + fontName + "\": unknown, using the system font");
    }
    return FontFace::Regular;
}

// The pointer stays owned by the library and may be closed by a later call that opens another
// size, so fetch it again for each use instead of storing it.
TTF_Font* FontLibrary::font(FontFace face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto key = std::make_pair(face, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // A failed face is not tried again at other sizes, though sizes already open are still found
    // above.
    if (failed_[face]) return nullptr;
    if (!ttfReady_) {
        if (TTF_Init() != 0) {
            console(std::string("fonts: cannot start SDL_ttf (") + TTF_GetError() + ")");
            // Both faces depend on SDL_ttf, so marking both prevents a new start attempt and
            // console line on every call.
            failed_[FontFace::Regular] = failed_[FontFace::Bold] = true;
            return nullptr;
        }
        ttfReady_ = true;
    }
    if (fonts_.size() >= kMaxOpenFonts) {
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    std::string file = fontDir_ + "/" + faceFile(face);
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) {
        console("font " + file + ": cannot open (" + TTF_GetError() + ")");
        failed_[face] = true;
        return nullptr;
    }
    fonts_.emplace(key, font);
    return font;
}

std::array<int, 2> measureTextPixels(TTF_Font* font, const std::string& text, int wrapPixels,
                                     TextAlign align) {
    const int lineHeight = TTF_FontHeight(font);
    if (text.empty()) return {0, lineHeight};
    if (wrapPixels <= 0 && text.find('\n') == std::string::npos) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return {0, lineHeight};
        return {w, std::max(h, lineHeight)};
    }
    // SDL_ttf's line breaking is what the renderer will use; ask it rather than redo it.
    TTF_SetFontWrappedAlign(font, wrappedAlign(align));
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                    static_cast<Uint32>(std::max(0, wrapPixels)));
    if (!s) return {0, lineHeight};
    // The size has to be read before the surface is freed. The surface is rendered only for its
    // dimensions.
    std::array<int, 2> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

// Size 14 is opened at 56 pixels, and a measured width of 210 pixels becomes 52.5 points. Rounding
// to whole pixels at four times the size costs less precision than at content size.
std::array<double, 2> SystemTextMeasurer::measure(const Text& text) const {
    if (text.fontSize <= 0) return {0, 0};
    const double scale = kMeasureScale;
    TTF_Font* font =
        fonts_.font(fonts_.faceOf(text.font), static_cast<int>(std::lround(text.fontSize * scale)));
    if (!font) {
        // No font file: the rough size Text uses without a measurer, so layout still works.
        return {0.6 * text.fontSize * static_cast<double>(text.text.size()), 1.2 * text.fontSize};
    }
    // The minimum of 1 matters because 0 means no wrapping: a wrapWidth of 0.1 scales to 0.4 and
    // would round to 0.
    int wrapPixels =
        text.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(text.wrapWidth * scale))) : 0;
    auto [w, h] = measureTextPixels(font, text.text, wrapPixels, text.align);
    double width = text.wrapWidth > 0 ? text.wrapWidth : w / scale;
    return {width, h / scale};
}

}  // namespace engine
