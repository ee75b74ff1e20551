// What a player would call a broken layout, read from the display tree: two visible texts that
// overlap, or a visible text that reaches outside the content area.
//
// A text is visible when its whole chain is visible, its alpha multiplied down from the root is
// above kVisibleAlpha (the toggles park their hidden states at 0.01) and it holds more than
// blanks. A scroll view's clip cuts its texts down to what shows through it. A text and its own
// shadow (the same words a point or two away) are not an overlap.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display/display.h"

namespace drovik::test {

inline constexpr double kVisibleAlpha = 0.05;
// Glyph boxes include the line's leading; a touch of it is no overlap.
inline constexpr double kOverlapSlack = 0.5;
inline constexpr double kShadowOffset = 2;

struct PlacedText {
    std::string words, name;
    engine::Bounds box;  // content coordinates
};

namespace layout_detail {

inline engine::Bounds contentBox(const engine::Bounds& local, const engine::Affine& toContent) {
    engine::Bounds out{1e300, 1e300, -1e300, -1e300};
    for (auto [x, y] : {std::pair{local.xMin, local.yMin}, std::pair{local.xMax, local.yMin},
                        std::pair{local.xMin, local.yMax}, std::pair{local.xMax, local.yMax}}) {
        const auto p = toContent.apply(x, y);
        out.xMin = std::min(out.xMin, p[0]);
        out.yMin = std::min(out.yMin, p[1]);
        out.xMax = std::max(out.xMax, p[0]);
        out.yMax = std::max(out.yMax, p[1]);
    }
    return out;
}

inline bool blank(const std::string& words) {
    return std::all_of(words.begin(), words.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

inline void collect(const engine::Group& group, double alpha, const engine::Bounds& clip,
                    std::vector<PlacedText>& out) {
    for (const auto& child : group.children()) {
        if (!child->isVisible) continue;
        const double childAlpha = alpha * child->alpha;
        if (childAlpha <= kVisibleAlpha) continue;
        if (const auto* sub = dynamic_cast<const engine::Group*>(child.get())) {
            engine::Bounds inner = clip;
            if (sub->clip) {
                const engine::Bounds c = contentBox(*sub->clip, sub->contentTransform());
                inner = {std::max(clip.xMin, c.xMin), std::max(clip.yMin, c.yMin),
                         std::min(clip.xMax, c.xMax), std::min(clip.yMax, c.yMax)};
            }
            collect(*sub, childAlpha, inner, out);
            continue;
        }
        const auto* text = dynamic_cast<const engine::Text*>(child.get());
        if (!text || blank(text->text)) continue;
        engine::Bounds box = contentBox(text->localBounds(), text->contentTransform());
        box = {std::max(box.xMin, clip.xMin), std::max(box.yMin, clip.yMin),
               std::min(box.xMax, clip.xMax), std::min(box.yMax, clip.yMax)};
        if (box.xMin >= box.xMax || box.yMin >= box.yMax) continue;  // clipped away
        out.push_back({text->text, text->name, box});
    }
}

inline std::string describe(const PlacedText& t) {
    std::ostringstream s;
    s << '"' << t.words << '"';
    if (!t.name.empty()) s << " (" << t.name << ')';
    s << " at " << t.box.xMin << ".." << t.box.xMax << " x " << t.box.yMin << ".." << t.box.yMax;
    return s.str();
}

}  // namespace layout_detail

// The visible texts under `root`, in drawing order.
inline std::vector<PlacedText> visibleTexts(const engine::Group& root) {
    std::vector<PlacedText> out;
    const double unbounded = 1e300;
    if (root.isVisible && root.alpha > kVisibleAlpha)
        layout_detail::collect(root, root.alpha, {-unbounded, -unbounded, unbounded, unbounded},
                               out);
    return out;
}

// One line per fault; none when the layout is clean.
inline std::vector<std::string> layoutFaults(const engine::Group& root, double width = 480,
                                             double height = 320) {
    using layout_detail::describe;
    const std::vector<PlacedText> texts = visibleTexts(root);
    std::vector<std::string> faults;
    const double s = kOverlapSlack;
    for (const PlacedText& t : texts)
        if (t.box.xMin < -s || t.box.yMin < -s || t.box.xMax > width + s || t.box.yMax > height + s)
            faults.push_back(describe(t) + " reaches outside the content area");
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const engine::Bounds& a = texts[i].box;
            const engine::Bounds& b = texts[j].box;
            const bool overlap = a.xMin < b.xMax - s && b.xMin < a.xMax - s &&
                                 a.yMin < b.yMax - s && b.yMin < a.yMax - s;
            if (!overlap) continue;
            const bool shadow = texts[i].words == texts[j].words &&
                                std::abs(a.xMin - b.xMin) <= kShadowOffset &&
                                std::abs(a.yMin - b.yMin) <= kShadowOffset;
            if (!shadow) faults.push_back(describe(texts[i]) + " overlaps " + describe(texts[j]));
        }
    return faults;
}

}  // namespace drovik::test
