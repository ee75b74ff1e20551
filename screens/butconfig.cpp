/*
 * Lets the player page through six steering-layout previews that lie on the same spot. create
 * reads the stored layout and builds every preview, and show makes one visible through its alpha;
 * each button tap goes through step, which stores, saves and shows the new layout.
 */
#include "screens/butconfig.h"

#include "engine/core/console.h"
#include "screens/menu.h"
#include "startup/assets.h"

namespace screens {

std::shared_ptr<engine::Group> ButConfig::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;

    FrameOptions options;
    options.title = std::string(assets::controls::kTitleControls);
    frame_.emplace(context, game_, *group, options);
    frame_->setBackTo(kMenuScene);

    const long long stored = storedWhole(game_.scores(), "ButConfig", kDefaultLayout);
    // Tested before the cast to int. A bad value is replaced on screen only; the stored number
    // stays until the first step overwrites it.
    if (stored < 1 || stored > kLayouts) {
        engine::console("butconfig: stored layout " + std::to_string(stored) +
                        " is not 1 to 6; showing layout " + std::to_string(kDefaultLayout));
        layout_ = kDefaultLayout;
    } else {
        layout_ = static_cast<int>(stored);
    }

    engine::TextOptions text;
    text.x = 240;
    text.y = 120;
    text.fontSize = 17;
    label_ = stage.newText(*group, text);
    label_->name = "configText";
    for (int k = 1; k <= kLayouts; ++k) {
        auto& preview = previews_[static_cast<std::size_t>(k - 1)];
        preview = stage.newImage(*group, assets::configPreview(k), 240, 220, 200, 140);
        preview->name = "config" + std::to_string(k);
    }
    auto prevButton = stage.newImage(*group, std::string(assets::common::kPrev), 60, 210, 90, 40);
    auto nextButton = stage.newImage(*group, std::string(assets::common::kNext), 420, 210, 90, 40);
    prevButton->name = "prev";
    nextButton->name = "next";
    onTap(prevButton, [this] { prev(); });
    onTap(nextButton, [this] { next(); });
    show();
    return group;
}

void ButConfig::step(int by) {
    // Counts from 0 so the remainder can wrap, and adds kLayouts so it cannot go negative. Back
    // from 1 gives (0 - 1 + 6) % 6 + 1 = 6; on from 6 gives (5 + 1 + 6) % 6 + 1 = 1.
    layout_ = (layout_ - 1 + by + kLayouts) % kLayouts + 1;
    game_.scores().store("ButConfig", layout_);
    game_.scores().save();
    show();
}

void ButConfig::show() {
    for (int k = 1; k <= kLayouts; ++k)
        previews_[static_cast<std::size_t>(k - 1)]->alpha = k == layout_ ? 1 : 0;
    label_->text = "Config " + std::to_string(layout_);
}

}  // namespace screens
