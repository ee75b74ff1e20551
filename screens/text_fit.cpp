#include "screens/text_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/utf8.h"

namespace screens {

namespace {

constexpr const char* kEllipsis = "\u2026";

}  // namespace

void shortenToWidth(engine::Text& text, double maxWidth) {
    if (text.width() <= maxWidth) return;
    std::string kept = text.text;
    while (!kept.empty()) {
        kept.resize(engine::utf8::previousBoundary(kept, kept.size()));  // the last character
        // A name cut after a blank would end in a gap before the ellipsis.
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        text.text = kept + kEllipsis;
        if (text.width() <= maxWidth) return;
    }
    text.text = kEllipsis;
}

double shrinkToWidth(engine::Text& text, double maxWidth, double minFontSize) {
    const double width = text.width();
    if (width <= maxWidth || width <= 0) return text.fontSize;
    // Glyph widths scale nearly with the size; hinting may want a tenth or two less.
    double size = std::floor(text.fontSize * maxWidth / width * 10) / 10;
    for (;;) {
        text.fontSize = std::max(minFontSize, size);
        if (text.fontSize <= minFontSize || text.width() <= maxWidth) return text.fontSize;
        size -= 0.1;
    }
}

}  // namespace screens
