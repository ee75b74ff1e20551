/*
 * Leads a scene change through an advert break when adverts are on. The target's name travels in
 * the shared globals, not in the scene object, so it must be set before the advert scene opens; a
 * timer started while that scene is built reads it back.
 */
#include "startup/ad.h"

#include "startup/assets.h"

namespace startup {

void AdBreak(GameState& game, const std::string& target) {
    game.globals.SceneToGo = target;
    bool showAds = game.scores().retrieve("ShowAds") == engine::Value(true);
    game.app().scenes().gotoScene(showAds ? kAdScene : target);
}

std::shared_ptr<engine::Group> AdScene::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;
    double cx = stage.contentWidth() / 2, cy = stage.contentHeight() / 2;
    stage.newImage(*group, std::string(assets::common::kMenuBackground), cx, cy, 480, 320);
    stage.newImage(*group, std::string(assets::splash::kLoad), cx, cy, 150, 50);

    if (game_.scores().retrieve("ShowAds") == engine::Value(true)) {
        game_.adverts().showAd("banner");
        // The number is drawn only once ShowInter is true, so until then a break leaves the random
        // sequence untouched.
        if (game_.globals.ShowInter && game_.app().random().draw(1, 3) == 1)
            game_.adverts().showAd("interstitial");
    }
    if (Globals::IsAndroid) game_.globals.backFunc = [] {};

    // SceneToGo is read when the timer fires, not when it is set.
    context.timers.performWithDelay(context.owner, kAdBreakMs, [this, &context](const auto&) {
        context.scenes.gotoScene(game_.globals.SceneToGo);
    });
    return group;
}

void registerAdScene(GameState& game) {
    game.app().scenes().registerScene(kAdScene,
                                      [&game] { return std::make_unique<AdScene>(game); });
}

}  // namespace startup
