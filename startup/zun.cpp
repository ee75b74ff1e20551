/*
 * Shows a tiled splash with a logo that fades in, then goes on to the menu. create builds the
 * picture, starts sound, fade and first timer, and returns at once; the timer callbacks do the
 * rest. They read ShowAds and ShowInter when they fire, so a change made during the splash still
 * counts.
 */
#include "startup/zun.h"

#include <ctime>

#include "startup/assets.h"

namespace startup {

namespace {
// The outer tile centres lie 350 points left and right of cx, which makes 800 points with the
// tiles' halves. The 2.0 in the placing code matters: 7 / 2.0 is 3.5, while integer division would
// shift the tiles by half their size.
constexpr int kTileColumns = 8, kTileRows = 6;
constexpr double kTileSize = 100;                     // content points
constexpr double kLogoWidth = 250, kLogoHeight = 70;  // content points
// The fade ends at 300 + 1500 = 1800 ms, inside the first wait of 2000 ms.
constexpr double kLogoDelayMs = 300, kLogoFadeMs = 1500;
// The waits add up: 2000 ms without adverts, 4000 with the banner alone, 4500 with an interstitial
// before it.
constexpr double kFirstWaitMs = 2000, kInterstitialMs = 2500, kBannerWaitMs = 2000;
constexpr int kStartSoundChannel = 4;

engine::PlayOptions playOn(int channel) {
    engine::PlayOptions options;
    options.channel = channel;
    return options;
}
}  // namespace

std::shared_ptr<engine::Group> ZunScene::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;
    auto& app = game_.app();
    double cx = stage.contentWidth() / 2, cy = stage.contentHeight() / 2;

    if (game_.scores().retrieve("SoundOn") == engine::Value(true))
        app.audio().play(game_.sounds.startsound, playOn(kStartSoundChannel));

    // 800x600 of tiles around the centre: the content area and any letterbox bars.
    for (int row = 0; row < kTileRows; ++row)
        for (int column = 0; column < kTileColumns; ++column)
            stage.newImage(*group, std::string(assets::splash::kMakerTile),
                           cx + (column - (kTileColumns - 1) / 2.0) * kTileSize,
                           cy + (row - (kTileRows - 1) / 2.0) * kTileSize, kTileSize, kTileSize);
    auto logo = stage.newImage(*group, std::string(assets::splash::kMakerLogo), cx, cy, kLogoWidth,
                               kLogoHeight);
    // Keeps the logo unseen during the delay before the fade.
    logo->alpha = 0;
    engine::TweenParams fadeIn;
    fadeIn.alpha = 1;
    fadeIn.timeMs = kLogoFadeMs;
    fadeIn.delayMs = kLogoDelayMs;
    context.transitions.to(context.owner, logo, std::move(fadeIn));

    // A run given --seed keeps its sequence.
    if (!app.options().seed) app.random().reseed(static_cast<std::uint64_t>(std::time(nullptr)));
    if (Globals::IsAndroid) game_.globals.backFunc = nullptr;

    // The callbacks run after create has returned, so they copy owner and refer to the timers and
    // scenes directly, not through context.
    auto& timers = context.timers;
    auto owner = context.owner;
    auto& scenes = context.scenes;
    timers.performWithDelay(owner, kFirstWaitMs, [this, &timers, owner, &scenes](const auto&) {
        if (game_.scores().retrieve("ShowAds") != engine::Value(true)) {
            scenes.gotoScene("menu");
            return;
        }
        double wait = kBannerWaitMs;
        if (game_.globals.ShowInter) {
            game_.adverts().showAd("interstitial");
            wait = kInterstitialMs;
        }
        // This waits by the clock, not for the interstitial to close.
        timers.performWithDelay(owner, wait, [this, &scenes](const auto&) {
            game_.adverts().showAd("banner");
            scenes.gotoScene("menu");
        });
    });
    return group;
}

void registerZunScene(GameState& game) {
    game.app().scenes().registerScene(kZunScene,
                                      [&game] { return std::make_unique<ZunScene>(game); });
}

}  // namespace startup
