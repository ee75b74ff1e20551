#include "screens/startchamp.h"

#include <string>

#include "engine/app/app.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kTitleHeight = 45;
constexpr double kPrizesX = 125, kPrizesY = 160, kPrizesWidth = 150, kPrizesHeight = 100;
constexpr double kButtonX = 345, kContinueY = 135, kNewY = 185;
constexpr double kButtonWidth = 200, kButtonHeight = 40;
constexpr double kDimmedAlpha = 0.3;

// The settings row: its header, then the two toggles.
constexpr double kSettingsY = 265;
constexpr double kSettingsX = 125, kSettingsWidth = 120, kSettingsHeight = 30;
constexpr double kGhostX = 295, kLapsX = 395, kToggleWidth = 90, kToggleHeight = 40;

constexpr int kLongRace = 10, kShortRace = 5;
constexpr int kFinalRound = 11;  // "ChampTrack" once round 10 is over
// Toggle states.
constexpr int kSolid = 1, kGhost = 2;
constexpr int kLapsTen = 1, kLapsFive = 2;

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

}  // namespace

std::shared_ptr<engine::Group> StartChamp::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    const engine::Box& scores = game_.scores();
    const bool stored = storedFlag(scores, "ChampMode", false);
    const int round = static_cast<int>(storedWhole(scores, "ChampTrack", 1));
    const bool ghostMode = storedFlag(scores, "GhostModeChamp", false);
    numLaps_ = static_cast<int>(storedWhole(scores, "NumLapsChamp", kLongRace));

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::champ::kTitleChampionship);
    frameOptions.titleHeight = kTitleHeight;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo("menu");

    engine::Stage& stage = context.stage;
    stage.newImage(*group, std::string(assets::champ::kPrizes), kPrizesX, kPrizesY, kPrizesWidth,
                   kPrizesHeight);

    auto carryOn = stage.newImage(*group, std::string(assets::champ::kContinueChampionship),
                                  kButtonX, kContinueY, kButtonWidth, kButtonHeight);
    carryOn->name = "continue";
    if (stored) {
        onTap(carryOn, [&context, round] {
            goTo(context, round == kFinalRound ? "champfinal" : "trackstartx");
        });
    } else {
        carryOn->alpha = kDimmedAlpha;  // nothing to continue: dimmed and inert
    }

    auto fresh = stage.newImage(*group, std::string(assets::champ::kNewChampionship), kButtonX,
                                kNewY, kButtonWidth, kButtonHeight);
    fresh->name = "new";
    onTap(fresh, [this, &context] { startNew(context); });

    stage.newImage(*group, std::string(assets::champ::kSettingsHeader), kSettingsX, kSettingsY,
                   kSettingsWidth, kSettingsHeight);
    ghost_ = std::make_unique<Toggle>(
        context, *group,
        std::vector<std::string>{std::string(assets::common::kSolid),
                                 std::string(assets::common::kGhost)},
        kGhostX, kSettingsY, kToggleWidth, kToggleHeight, ghostMode ? kGhost : kSolid,
        [this](int state) { storeAndSave(game_.scores(), "GhostModeChamp", state == kGhost); });
    ghost_->images()[0]->name = "solid";
    ghost_->images()[1]->name = "ghost";

    laps_ = std::make_unique<Toggle>(
        context, *group,
        std::vector<std::string>{assets::lapsButton(kLongRace), assets::lapsButton(kShortRace)},
        kLapsX, kSettingsY, kToggleWidth, kToggleHeight,
        numLaps_ == kShortRace ? kLapsFive : kLapsTen, [this](int) {
            // 10 becomes 5 and any other value 10, whatever the picture showed.
            numLaps_ = numLaps_ == kLongRace ? kShortRace : kLongRace;
            laps_->setState(numLaps_ == kShortRace ? kLapsFive : kLapsTen);
            storeAndSave(game_.scores(), "NumLapsChamp", numLaps_);
        });
    laps_->images()[0]->name = "laps10";
    laps_->images()[1]->name = "laps5";
    return group;
}

void StartChamp::startNew(engine::SceneContext& context) {
    game_.globals.ChampMode = true;
    if (!storedFlag(game_.scores(), "ChampMode", false)) {
        goTo(context, "selectcar");
        return;
    }
    // The alert belongs to this scene: leaving it takes the alert along, and a late answer
    // changes nothing.
    game_.app().ui().showAlert(
        context.owner, "Overwrite previous game?",
        "You currently have a championship running. Would you like to overwrite and start a new "
        "championship?",
        {"Yes", "Cancel"}, [&context](int button) {
            if (button == 1) goTo(context, "selectcar");
        });
}

}  // namespace screens
