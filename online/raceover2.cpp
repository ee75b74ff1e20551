#include "online/raceover2.h"

#include <string>

#include "engine/app/app.h"
#include "engine/loop/easing.h"
#include "online/register.h"
#include "online/selecttrack2.h"
#include "startup/assets.h"

namespace online {

namespace {

// The upload flow, which the offer opens.
constexpr const char* kUploadTarget = "upload";

constexpr double kCoinsY = 17;

// The black panel across the middle, framed by two white lines.
constexpr double kPanelY = 175, kPanelWidth = 480, kPanelHeight = 150;
constexpr double kEdgeHeight = 2;

// The place picture on its team colour, and the two texts right of it.
constexpr double kPictureX = 90, kPictureY = 175, kPictureWidth = 120, kPictureHeight = 140;
constexpr double kTextX = 165, kPlaceY = 155, kCoinsTextY = 190, kTextFontSize = 18;
// With the upload offer the texts move up (the coins text also to the right) to make room.
constexpr double kOfferPlaceY = 125, kOfferCoinsX = 185, kOfferCoinsY = 150;
constexpr double kOfferX = 360, kBonusY = 195, kUploadY = 237;

// The bottom row: menu left, race again right.
constexpr double kMenuX = 120, kRaceAgainX = 360, kButtonY = 287;
constexpr double kButtonWidth = 200, kButtonHeight = 40;

constexpr int kRaceDownloadSession = 3;
constexpr int kShortRace = 5, kLongRace = 10;

std::shared_ptr<engine::Text> newFadingText(engine::SceneContext& context, engine::Group& group,
                                            std::string words, double x, double y) {
    engine::TextOptions options;
    options.text = std::move(words);
    options.x = x;
    options.y = y;
    options.fontSize = kTextFontSize;
    auto text = context.stage.newText(group, options);
    text->anchorX = 0;
    text->alpha = 0;
    return text;
}

void fadeIn(engine::SceneContext& context, const engine::DisplayPtr& object, double delayMs,
            std::function<void()> onComplete = {}) {
    engine::TweenParams fade;
    fade.alpha = 1;
    fade.timeMs = RaceOver2::kTextFadeMs;
    fade.delayMs = delayMs;
    fade.easing = engine::easing::inOutExpo;
    fade.onComplete = std::move(onComplete);
    context.transitions.to(context.owner, object, std::move(fade));
}

}  // namespace

std::shared_ptr<engine::Group> RaceOver2::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    const startup::Globals& g = game_.globals;
    const long long coins = screens::storedWhole(scores, "Coins", 0);
    const int track = static_cast<int>(screens::storedWhole(scores, "CurrentTrack", 1));
    const long long laps = screens::storedWhole(scores, "NumLapsMulti", kLongRace);
    const int session = static_cast<int>(screens::storedWhole(scores, "Session", 0));
    const int team = static_cast<int>(screens::storedWhole(scores, "MultiKart", 1));

    // 1. The stored online time of this track and lap count; any other count offers nothing.
    const std::string t = std::to_string(track);
    const long long onlineTime =
        laps == kShortRace  ? screens::storedWhole(scores, "OnlineTimesA" + t, kNoOnlineTimeFrames)
        : laps == kLongRace ? screens::storedWhole(scores, "OnlineTimesB" + t, kNoOnlineTimeFrames)
                            : 0;

    // 2, 3. The lap record (saved below with the coins) and the menu music.
    screens::UpdateLapRecord(game_, track);
    screens::playMenuMusic(game_);

    // 4. The frame and the panel.
    screens::FrameOptions frameOptions;
    frameOptions.title = std::string(assets::online::kTitleResult);
    frameOptions.coinsY = kCoinsY;
    frameOptions.backButton = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    if (frame_->coinText) frame_->coinText->name = "coinText";

    engine::Stage& stage = context.stage;
    auto panel = stage.newRect(*group, 240, kPanelY, kPanelWidth, kPanelHeight);
    panel->fill = {0, 0, 0, 1};
    panel->name = "panel";
    for (double y : {kPanelY - kPanelHeight / 2, kPanelY + kPanelHeight / 2})
        stage.newRect(*group, 240, y, kPanelWidth, kEdgeHeight)->fill = {1, 1, 1, 1};

    // 5. The place picture over the team colour, which shows through it. Any place but second
    // is a win.
    const bool second = g.FinalPosition == 2;
    const int place = second ? 2 : 1;
    const screens::Rgb colour = screens::TeamColours(team);
    auto backing = stage.newRect(*group, kPictureX, kPictureY, kPictureWidth, kPictureHeight);
    backing->fill = engine::Color::rgb255(colour.r, colour.g, colour.b);
    backing->name = "teamColour";
    stage
        .newImage(*group, assets::onlinePlacePicture(place), kPictureX, kPictureY, kPictureWidth,
                  kPictureHeight)
        ->name = "placePicture";

    // 10's condition decides where the texts stand.
    const bool offer = g.WriteFile && static_cast<long long>(g.FinalTime) < onlineTime;

    // 6. The texts. Only a race against a downloaded race pays (a created race never comes
    // here), so elsewhere the coins text says nothing was won instead of an amount not paid.
    const bool pays = session == kRaceDownloadSession;
    const long long prize = pays && !second ? kWinCoins : 0;
    auto placeText = newFadingText(context, *group, second ? "2nd Position " : "1st Position ",
                                   kTextX, offer ? kOfferPlaceY : kPlaceY);
    placeText->name = "placeText";
    auto coinsText =
        newFadingText(context, *group, "Coins won: " + std::to_string(prize),
                      offer ? kOfferCoinsX : kTextX, offer ? kOfferCoinsY : kCoinsTextY);
    coinsText->name = "coinsWon";
    fadeIn(context, placeText, kPlaceFadeDelayMs);

    // 7, 8. The coins are stored before they are counted, so leaving early loses nothing.
    if (pays) {
        scores.store("Coins", coins + prize);
        count_ = std::make_unique<screens::CoinCountUp>(
            context, game_, prize, coinsText, "Coins won: ", frame_->coinText, coins, false);
        // A fade of a scene that is gone never completes; the check keeps the count to this one.
        fadeIn(context, coinsText, kCoinsFadeDelayMs, [this, &context] {
            if (context.scenes.currentOwner() == context.owner && count_) count_->start();
        });
    } else {
        fadeIn(context, coinsText, kCoinsFadeDelayMs);
    }

    // 9. The buttons.
    auto menu = stage.newImage(*group, std::string(assets::common::kMenu), kMenuX, kButtonY,
                               kButtonWidth, kButtonHeight);
    menu->name = "menu";
    screens::onTap(menu, [this, &context] { leave(context, kMultiScene); });
    auto again = stage.newImage(*group, std::string(assets::online::kRaceAgain), kRaceAgainX,
                                kButtonY, kButtonWidth, kButtonHeight);
    again->name = "raceAgain";
    screens::onTap(again, [this, &context] { leave(context, kOnlineRaceScene); });

    // 10. The upload offer.
    if (offer) {
        stage
            .newImage(*group, std::string(assets::online::kBonus), kOfferX, kBonusY, kButtonWidth,
                      kButtonHeight)
            ->name = "bonus";
        auto upload = stage.newImage(*group, std::string(assets::online::kUpload), kOfferX,
                                     kUploadY, kButtonWidth, kButtonHeight);
        upload->name = "upload";
        screens::onTap(upload, [this, &context] { leave(context, kUploadTarget); });
    }

    // 11, 12.
    scores.save();  // a failed save says so on the console and goes with the next one
    frame_->setBack([this, &context] { leave(context, kMultiScene); });
    return group;
}

void RaceOver2::leave(engine::SceneContext& context, const std::string& scene) {
    // During a cross-fade the change would be refused; keep counting then.
    if (context.scenes.isChanging()) return;
    if (count_) count_->stop();
    if (screens::storedFlag(game_.scores(), "SoundOn", true))
        game_.app().audio().stop(screens::CoinCountUp::kBeepChannel);
    screens::goTo(context, scene);
}

}  // namespace online
