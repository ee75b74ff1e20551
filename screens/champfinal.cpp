/*
 * Shows the player's final championship standing and pays its prize once. Building the scene reads
 * the stored field, whose first entry is the player's car, and that car's line picks the picture,
 * the prize and whether confetti falls. A stored "Payout" flag decides whether coins are added and
 * counted up or the screen is only shown. From then on a frame listener drives the confetti, and
 * the back action undoes what still runs: listener, count and beep. Coins and flag change in
 * memory first and reach the disk in one save.
 */
#include "screens/champfinal.h"

#include <algorithm>
#include <string>

#include "engine/app/app.h"
#include "engine/loop/frame_listeners.h"
#include "screens/standings.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kScreenWidth = 480, kScreenHeight = 320;
constexpr double kHeaderY = 65, kHeaderWidth = 240, kHeaderHeight = 40;

// The player's picture: the team's colour under the standing's picture.
constexpr double kPictureX = 120, kPictureY = 170, kPictureWidth = 130, kPictureHeight = 160;

// The standings panel.
constexpr double kPanelX = 340, kPanelY = 170, kPanelSide = 140;
// Eight rows 15 points apart from 124 end at 229, inside the panel, which spans 100 to 240.
constexpr StandingsLayout kStandings{.carX = 284,
                                     .nameX = 299,
                                     .pointsRightX = 405,
                                     .firstRowY = 124,
                                     .rowSpacing = 15,
                                     .fontSize = 7};

// The prize line, and the unlock notice below it that nothing shows.
constexpr double kPrizeY = 280, kPrizeCoinX = 320, kPrizeCoinSide = 30, kPrizeFontSize = 14;
constexpr double kPrizeTextGap = 20;
constexpr double kUnlockY = 305, kUnlockCarX = 150, kUnlockCarWidth = 60, kUnlockCarHeight = 30;
constexpr double kUnlockTextX = 250;
constexpr int kUnlockTeam = 13;

// Confetti: falls from 80 points above the picture's centre, across 100 points either side.
constexpr double kConfettiY = kPictureY - 80, kConfettiSpread = 100, kConfettiSide = 2;

// Indexed by standing less one. The blank ending each word parts it from the "Prize Coins: "
// joined to it.
constexpr ChampPrize kPrizes[] = {
    {"1st ", 10000}, {"2nd ", 5000}, {"3rd ", 3000}, {"4th ", 2500},
    {"5th ", 2000},  {"6th ", 1500}, {"7th ", 1000}, {"8th ", 500},
};

}  // namespace

ChampPrize ChampPrizeTable(int standing) {
    // Third place reads entry 2, 3000 coins; a standing above 8 reads the last entry, 500.
    const int index = std::clamp(standing, 1, 8) - 1;
    return kPrizes[index];
}

std::shared_ptr<engine::Group> ChampFinal::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    const std::vector<ChampionshipCar> field = storedChampionship(scores);
    // The line of the player's car in the standings is its place, so 1 means champion.
    const int standing = field.front().line;
    const ChampPrize prize = ChampPrizeTable(standing);
    const bool paid = storedFlag(scores, "Payout", false);
    const bool champion = standing == 1;
    engine::Stage& stage = context.stage;

    // No background picture: the dim layer lies over black.
    auto black =
        stage.newRect(*group, kScreenWidth / 2, kScreenHeight / 2, kScreenWidth, kScreenHeight);
    black->fill = {0, 0, 0, 1};
    // The frame comes after the black rectangle, so its dim layer and buttons lie on top of it.
    FrameOptions frameOptions;
    frameOptions.background = false;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    const long long balance = frame_->storedCoins();
    frame_->coinText->name = "balance";
    frame_->setBack([this, &context] { leave(context); });

    stage.newImage(*group, std::string(assets::champ::kFinalHeader), kScreenWidth / 2, kHeaderY,
                   kHeaderWidth, kHeaderHeight);

    auto colour = stage.newRect(*group, kPictureX, kPictureY, kPictureWidth, kPictureHeight);
    const Rgb team = TeamColours(field.front().team);
    colour->fill = engine::Color::rgb255(team.r, team.g, team.b);
    colour->name = "teamColour";
    // Added between the colour and the standing's picture, so it lies over the one and under the
    // other.
    if (!champion)
        stage
            .newImage(*group, std::string(assets::champ::kChampionFrame), kPictureX, kPictureY,
                      kPictureWidth, kPictureHeight)
            ->name = "championFrame";
    stage
        .newImage(*group, assets::championPicture(standing), kPictureX, kPictureY, kPictureWidth,
                  kPictureHeight)
        ->name = "standingPicture";

    stage.newImage(*group, std::string(assets::champ::kStandingsPanel), kPanelX, kPanelY,
                   kPanelSide, kPanelSide);
    addStandingsRows(stage, *group, scores, field, kStandings);

    stage.newImage(*group, std::string(assets::common::kCoin), kPrizeCoinX, kPrizeY, kPrizeCoinSide,
                   kPrizeCoinSide);
    const std::string prefix = std::string(prize.placeWord) + "Prize Coins: ";
    engine::TextOptions text;
    text.text = prefix + commas(prize.coins);
    // Right-aligned at 300: longer amounts grow to the left and stay clear of the coin, whose left
    // edge is at 305.
    text.x = kPrizeCoinX - kPrizeTextGap;
    text.y = kPrizeY;
    text.fontSize = kPrizeFontSize;
    auto prizeLine = stage.newText(*group, text);
    prizeLine->anchorX = 1;
    prizeLine->name = "prize";

    // The team-13 unlock notice stays hidden: this screen unlocks nothing.
    auto unlockCar = stage.newImage(*group, assets::carPicture(kUnlockTeam), kUnlockCarX, kUnlockY,
                                    kUnlockCarWidth, kUnlockCarHeight);
    unlockCar->alpha = 0;
    text.text = "Car unlocked!";
    text.x = kUnlockTextX;
    text.y = kUnlockY;
    stage.newText(*group, text)->alpha = 0;

    // Created last so that the pieces fall in front of everything else on the screen.
    confettiGroup_ = stage.newGroup(*group);
    confettiGroup_->name = "confetti";
    if (champion)
        confettiListener_ = context.frameListeners.add(
            context.owner, [this, &context](engine::FrameNumber) { dropConfetti(context); });

    if (!paid) {
        // The prize is stored before it is counted, so leaving during the count loses nothing.
        scores.store("Coins", balance + prize.coins);
        // The count starts from the old balance although the box already holds the new one; it is
        // for show and decides nothing about the coins owned.
        countUp_ = std::make_unique<CoinCountUp>(context, game_, prize.coins, prizeLine, prefix,
                                                 frame_->coinText, balance, true);
        prizeLine->text = prefix + commas(prize.coins);  // with separators until it counts
        countUp_->start();
        // Stored before the same save as the coins, so the saved box holds both the prize and its
        // mark, and a later visit skips this block.
        scores.store("Payout", true);
        scores.save();  // a failed save says so on the console and goes with the next one
        paidNow_ = true;
    }
    return group;
}

// Runs each frame: moves the pieces, drops the faded ones, then adds one. Speed grows before the
// move, so a piece falls 1/3 point, then 2/3, then 1; after 30 frames it is 155 points down.
void ChampFinal::dropConfetti(engine::SceneContext& context) {
    for (Confetto& piece : confetti_) {
        piece.fallPerFrame += kConfettiFallPerFrame2;
        piece.square->y += piece.fallPerFrame;
    }
    // A finished fade takes its square out of the group, which leaves it without a parent. Without
    // this the list would grow by a piece a frame.
    std::erase_if(confetti_,
                  [](const Confetto& piece) { return piece.square->parent() == nullptr; });

    engine::Random& random = game_.app().random();
    const double x = kPictureX + random.draw(-static_cast<int>(kConfettiSpread),
                                             static_cast<int>(kConfettiSpread));
    const int r = random.draw(0, 255), g = random.draw(0, 255), b = random.draw(0, 255);
    auto square =
        context.stage.newRect(*confettiGroup_, x, kConfettiY, kConfettiSide, kConfettiSide);
    square->fill = engine::Color::rgb255(r, g, b);
    engine::TweenParams fade;
    fade.alpha = 0;
    fade.timeMs = kConfettiFadeMs;
    // A tween of a scene that is gone never completes, so this never outlives the scene.
    fade.onComplete = [weak = std::weak_ptr<engine::Rect>(square)] {
        if (auto piece = weak.lock()) piece->removeSelf();
    };
    context.transitions.to(context.owner, square, std::move(fade));
    // Starts at rest and is drawn once at its starting height, because the moving loop has already
    // run this frame.
    confetti_.push_back({square, 0});
}

// Everything that still runs is stopped before the scene change. An id of 0 means no listener was
// added, as for anyone but the champion.
void ChampFinal::leave(engine::SceneContext& context) {
    if (confettiListener_ != 0) context.frameListeners.remove(confettiListener_);
    confettiListener_ = 0;
    if (countUp_) countUp_->stop();
    // The beep can only sound on a visit that paid, so other visits leave the channel alone.
    if (paidNow_ && storedFlag(game_.scores(), "SoundOn", true))
        game_.app().audio().stop(CoinCountUp::kBeepChannel);
    goTo(context, "menu");
}

}  // namespace screens
