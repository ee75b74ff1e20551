/*
 * Builds the championship screen from the saved scores: the round to be driven, with its prizes,
 * settings and start button, or the final standings once the round number reaches 7. create reads
 * the round, lap count and ghost setting into members and picks one of the two views. Both views
 * draw their table through addStandings. Taps change a member first, then save it and refresh the
 * images that depend on it. Starting a race stores the track and changes scene, provided the
 * loader scene exists.
 */
#include "screens/champ.h"

#include <array>

#include "engine/core/console.h"
#include "screens/standings.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr int kKarts = 4;
constexpr int kRounds = 6;
constexpr int kOverRound = 7;  // "ChampTrack" once the sixth round is over

constexpr double kTitleY = 30, kTitleWidth = 300, kTitleHeight = 45;
constexpr double kCoinsY = 17;
constexpr double kBackX = 30, kBackY = 30, kBackSide = 40;
// Pieces that the practice session does not show are still built, but at this x, far to the right
// of the rest of the layout. Code that uses them later therefore needs no check for null.
constexpr double kOutOfSightX = 2000;
const engine::Color kPlayerColour = engine::Color::rgb255(255, 255, 145);

// The kart pictures: one frame per team along the sheet's top row.
constexpr int kSheetFrameWidth = 60, kSheetFrameHeight = 80, kSheetFrames = 13;
constexpr int kSheetWidth = 800, kSheetHeight = 600;
constexpr int kSequenceMs = 300;

// The final view.
constexpr double kFinalHeaderY = 80, kFinalHeaderWidth = 200, kFinalHeaderHeight = 25;

// The round view.
constexpr double kTopRowY = 90;
constexpr double kTrackTitleX = 130, kTrackTitleWidth = 90, kTrackTitleHeight = 25;
constexpr double kIconX = 240, kIconWidth = 70, kIconHeight = 50, kIconScale = 0.9;
constexpr double kIconFrameWidth = 72, kIconFrameHeight = 52;
constexpr double kBestTimeX = 350, kBestTimeFontSize = 11;
constexpr double kPrizeHeaderX = 70, kPrizeHeaderY = 140, kPrizeHeaderWidth = 90,
                 kPrizeHeaderHeight = 25;
constexpr double kPrizeRowsY = 170, kPrizeRowSpacing = 30;
constexpr double kPlacePictureX = 40, kPlacePictureSide = 25;
constexpr double kPrizeTextX = 70, kPrizeFontSize = 15;
constexpr double kPrizeCoinX = 100, kPrizeCoinSide = 15;
constexpr double kToggleWidth = 90, kToggleHeight = 40;
constexpr double kGhostX = 285, kGhostY = 170;
constexpr double kLapsX = 175, kLapsY = 170, kPracticeLapsX = 295, kPracticeLapsY = 220;
constexpr double kStartX = 230, kStartY = 230, kStartWidth = 200, kStartHeight = 40;
constexpr double kPracticeStartX = 241, kPracticeStartY = 280;
constexpr int kPracticeSession = 2;

// The order matters: lapsImages_ is filled in this order, and showLaps pairs image and lap count
// by index.
constexpr std::array<int, 3> kLapChoices = {3, 5, 7};
constexpr long long kBestTimeLimit = 799;

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

// Padded on the left with blanks to four characters, as the prize column lines up.
std::string padded(long long coins) {
    // A prize of 50 gets two blanks in front and 750 gets one; 1000 or more comes back unchanged.
    std::string digits = std::to_string(coins);
    return digits.size() < 4 ? std::string(4 - digits.size(), ' ') + digits : digits;
}

}  // namespace

// Each place earns 50 more per round: first place in round 6 gets 750 + 50 x 5 = 1000, fourth
// place 50 + 250 = 300. The place is checked before it is used as an index, but the round is taken
// as given, so callers must pass 1 or more.
long long OldChampPrize(int place, int round) {
    constexpr long long kFirstRound[kKarts] = {750, 400, 200, 50};
    if (place < 1 || place > kKarts) return 0;
    return kFirstRound[place - 1] + 50LL * (round - 1);
}

std::string OldChampBestTime(const engine::Box& scores, int track, long long laps) {
    // Every race length has its own set of keys, with the track number appended: 3 laps on track 2
    // reads "MyTimesC2". Other lap counts have no key and get the placeholder text.
    const char* key = laps == 3 ? "MyTimesC" : laps == 5 ? "MyTimesB" : laps == 7 ? "MyTimesA" : "";
    const std::string none = "Best Time: --.-";
    if (*key == '\0') return none;
    const auto time = scores.retrieve(key + std::to_string(track)).number();
    // A missing entry, one that is not a number and a time above 799 all count as no time; 799
    // itself is still shown.
    if (!time || *time > kBestTimeLimit) return none;
    return "Best Time: " + numberText(*time);
}

std::shared_ptr<engine::Group> Champ::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    const engine::Box& scores = game_.scores();
    round_ = static_cast<int>(storedWhole(scores, "ChampTrack", 1));
    // With nothing stored the count is 10, which is none of the three choices. showLaps then
    // lights no button, the best time shows its placeholder, and the first tap goes to 3.
    numLaps_ = storedWhole(scores, "NumLaps", 10);
    ghostMode_ = storedFlag(scores, "GhostMode", false);

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::champ::kTitleChampionship);
    frameOptions.titleY = kTitleY;
    frameOptions.titleWidth = kTitleWidth;
    frameOptions.titleHeight = kTitleHeight;
    frameOptions.coinsY = kCoinsY;
    // Its own back button: the frame's would also set the back key, which this screen leaves
    // to the screen before.
    frameOptions.backButton = false;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    auto back = context.stage.newImage(*group, std::string(assets::common::kBackSmall), kBackX,
                                       kBackY, kBackSide, kBackSide);
    back->name = "back";
    // The rounds of the newer championship run past this one's six: from 7 on it is over.
    const bool over = round_ >= kOverRound;
    // Only the low end needs correcting, as 7 and above go to the final view. buildRound can
    // therefore rely on a round of 1 to 6. The correction is not written back to the scores.
    if (round_ < 1) {
        engine::console("champ: round " + std::to_string(round_) + " read as round 1");
        round_ = 1;
    }
    // over is copied, but context is held by reference and so has to live as long as the button
    // can be tapped.
    onTap(back, [&context, over] { goTo(context, over ? "startchamp" : "menu"); });

    if (over)
        buildFinal(context, *group);
    else
        buildRound(context, *group);
    return group;
}

void Champ::buildFinal(engine::SceneContext& context, engine::Group& group) {
    context.stage.newImage(group, std::string(assets::champ::kOldFinalHeader), 240, kFinalHeaderY,
                           kFinalHeaderWidth, kFinalHeaderHeight);
    // The first row is at y 130 and rows are 45 apart, so the fourth is at 265. Then come the x of
    // the place numbers, karts and points, the font size and the kart scale.
    addStandings(context, group, 130, 45, 180, 220, 280, 17, 0.45);
}

void Champ::buildRound(engine::SceneContext& context, engine::Group& group) {
    engine::Stage& stage = context.stage;
    const engine::Box& scores = game_.scores();
    // A missing "Session" reads as 3, so the practice layout appears only when 2 is stored.
    const bool practice = storedWhole(scores, "Session", 3) == kPracticeSession;
    // The round number is also the track number, used for the pictures, the best time and the
    // stored "CurrentTrack".
    const int track = round_;

    stage
        .newImage(group, assets::trackTitle(track), practice ? kOutOfSightX : kTrackTitleX,
                  kTopRowY, kTrackTitleWidth, kTrackTitleHeight)
        ->name = "trackTitle";
    // The icon is scaled to 63 by 45 inside this 72 by 52 rectangle, leaving 4.5 at the sides and
    // 3.5 above and below.
    stage.newRect(group, kIconX, kTopRowY, kIconFrameWidth, kIconFrameHeight);
    auto icon =
        stage.newImage(group, assets::trackIcon(track), kIconX, kTopRowY, kIconWidth, kIconHeight);
    icon->xScale = icon->yScale = kIconScale;

    engine::TextOptions text;
    text.x = kBestTimeX;
    text.y = kTopRowY;
    text.fontSize = kBestTimeFontSize;
    // Kept in a member because tapLaps rewrites the text when the lap count changes.
    bestTime_ = stage.newText(group, text);
    bestTime_->name = "bestTime";
    bestTime_->text = OldChampBestTime(scores, track, numLaps_);

    addStandings(context, group, 170, 30, 360, 390, 430, 13, 0.3);

    stage
        .newImage(group, std::string(assets::champ::kOldPrizeHeader),
                  practice ? kOutOfSightX : kPrizeHeaderX, kPrizeHeaderY, kPrizeHeaderWidth,
                  kPrizeHeaderHeight)
        ->name = "prizeHeader";
    for (int place = 1; place <= kKarts; ++place) {
        const double y = kPrizeRowsY + kPrizeRowSpacing * (place - 1);
        stage.newImage(group, assets::placePicture(place), kPlacePictureX, y, kPlacePictureSide,
                       kPlacePictureSide);
        // The options of the best-time text are used again here, so every field that differs has
        // to be set anew in the loop.
        text.text = padded(OldChampPrize(place, round_));
        text.x = kPrizeTextX;
        text.y = y;
        text.fontSize = kPrizeFontSize;
        stage.newText(group, text)->name = "prize" + std::to_string(place);
        stage.newImage(group, std::string(assets::common::kCoin), kPrizeCoinX, y, kPrizeCoinSide,
                       kPrizeCoinSide);
    }

    // The ghost toggle: butghost over butsolid shows the setting.
    const double ghostX = practice ? kOutOfSightX : kGhostX;
    auto solid = stage.newImage(group, std::string(assets::common::kSolid), ghostX, kGhostY,
                                kToggleWidth, kToggleHeight);
    ghostImage_ = stage.newImage(group, std::string(assets::common::kGhost), ghostX, kGhostY,
                                 kToggleWidth, kToggleHeight);
    ghostImage_->name = "ghost";
    ghostImage_->alpha = ghostMode_ ? 1 : Toggle::kHiddenAlpha;
    // Holds only this, so the copies given to the two images flip the same member. The flip comes
    // first because both the saved value and the alpha are read from it.
    auto flipGhost = [this] {
        ghostMode_ = !ghostMode_;
        storeAndSave(game_.scores(), "GhostMode", ghostMode_);
        ghostImage_->alpha = ghostMode_ ? 1 : Toggle::kHiddenAlpha;
    };
    onTap(solid, flipGhost);
    onTap(ghostImage_, flipGhost);

    // The three images lie on one spot and showLaps lights the matching one. All share a handler
    // that moves to the next count instead of choosing their own, so it does not matter which of
    // them receives the tap.
    for (int laps : kLapChoices) {
        auto image =
            stage.newImage(group, assets::lapsButton(laps), practice ? kPracticeLapsX : kLapsX,
                           practice ? kPracticeLapsY : kLapsY, kToggleWidth, kToggleHeight);
        image->name = "laps" + std::to_string(laps);
        onTap(image, [this] { tapLaps(); });
        // The list must hold exactly one image per entry of kLapChoices, as showLaps uses one
        // index for both.
        lapsImages_.push_back(image);
    }
    showLaps();

    auto start = stage.newImage(
        group, std::string(practice ? assets::common::kStartPractice : assets::common::kStart),
        practice ? kPracticeStartX : kStartX, practice ? kPracticeStartY : kStartY, kStartWidth,
        kStartHeight);
    start->name = "start";
    onTap(start, [this, &context, track] {
        // Nothing provides this screen's loader: without it the start does nothing, rather than
        // storing a track for a race that never comes.
        if (!context.scenes.hasScene(kOldChampLoaderScene)) {
            engine::console(std::string("champ: no scene ") + kOldChampLoaderScene +
                            " to start the race");
            return;
        }
        // Saved before the change of scene, so the track is already in the scores when the loader
        // runs.
        storeAndSave(game_.scores(), "CurrentTrack", track);
        goTo(context, kOldChampLoaderScene);
    });
}

void Champ::addStandings(engine::SceneContext& context, engine::Group& group, double firstY,
                         double spacing, double placeX, double kartX, double pointsX,
                         double fontSize, double kartScale) {
    engine::Stage& stage = context.stage;
    const engine::Box& scores = game_.scores();
    std::array<long long, kKarts> points{};
    std::array<int, kKarts> teams{};
    for (int i = 1; i <= kKarts; ++i) {
        // Kart i falls back to team i and 0 points, so an empty store still gives a full table
        // with teams 1 to 4.
        teams[static_cast<std::size_t>(i - 1)] =
            static_cast<int>(storedWhole(scores, "ChampKart" + std::to_string(i), i));
        points[static_cast<std::size_t>(i - 1)] =
            storedWhole(scores, "ChampPoints" + std::to_string(i), 0);
    }
    const std::vector<int> lines = StandingsRank(points);

    engine::TextOptions text;
    text.fontSize = fontSize;
    for (int place = 1; place <= kKarts; ++place) {
        text.text = std::to_string(place) + ". ";
        text.x = placeX;
        text.y = firstY + spacing * (place - 1);
        stage.newText(group, text)->name = "place" + std::to_string(place);
    }

    // One single-frame sequence per team, named after its number, so that setSequence can pick the
    // picture by the team number alone.
    std::vector<engine::SheetSequence> sequences;
    for (int k = 1; k <= kSheetFrames; ++k)
        sequences.push_back({.name = std::to_string(k),
                             .start = k,
                             .count = 1,
                             .timeMs = kSequenceMs,
                             .loopCount = 0});
    const engine::SheetOptions sheet{kSheetFrameWidth, kSheetFrameHeight, kSheetFrames, kSheetWidth,
                                     kSheetHeight};
    for (int i = 0; i < kKarts; ++i) {
        const std::size_t index = static_cast<std::size_t>(i);
        const double y = firstY + spacing * (lines[index] - 1);
        const int team = teams[index];
        // The team comes from the saved scores and may be any number, while sequences exist only
        // for 1 to 13. Outside that range the kart picture is left out, but the points below are
        // still drawn and the row stays readable.
        if (team >= 1 && team <= kSheetFrames) {
            auto kart = stage.newSprite(group, std::string(assets::common::kKartIcons), sheet,
                                        sequences, kartX, y);
            kart->setSequence(std::to_string(team));
            kart->play();
            kart->xScale = kart->yScale = kartScale;
            kart->name = "kart" + std::to_string(i + 1);
        } else {
            // The sheet has a picture for every team; a number past them shows none.
            engine::console("champ: no kart picture for team " + std::to_string(team));
        }
        text.text = std::to_string(points[index]) + " Pts";
        text.x = pointsX;
        text.y = y;
        // Set in every pass because the options are shared: the first kart is the highlighted one,
        // and without the white the other three would take over its colour.
        text.color = i == 0 ? kPlayerColour : engine::Color{1, 1, 1, 1};
        stage.newText(group, text)->name = "points" + std::to_string(i + 1);
    }
}

void Champ::tapLaps() {
    // 3 to 5, 5 to 7, and 7 or anything else back to 3.
    numLaps_ = numLaps_ == 3 ? 5 : numLaps_ == 5 ? 7 : 3;
    storeAndSave(game_.scores(), "NumLaps", numLaps_);
    showLaps();
    // The best time depends on the lap count, so it has to be looked up again after the change.
    // bestTime_ is set by then, since buildRound creates it before the lap buttons that lead here.
    bestTime_->text = OldChampBestTime(game_.scores(), round_, numLaps_);
}

// Runs once after the buttons are built and again after each tap. The choices all differ, so at
// most one image is lit.
void Champ::showLaps() {
    for (std::size_t i = 0; i < lapsImages_.size(); ++i)
        lapsImages_[i]->alpha = kLapChoices[i] == numLaps_ ? 1 : Toggle::kHiddenAlpha;
}

}  // namespace screens
