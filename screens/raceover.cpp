#include "screens/raceover.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/loop/easing.h"
#include "screens/field.h"
#include "screens/prizes.h"
#include "screens/register.h"
#include "screens/text_fit.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kCentreX = 240;

// The header row: banner, the track's flag left of it, the place's cup right of it.
constexpr double kHeaderY = 65;
constexpr double kBannerWidth = 240, kBannerHeight = 40;
constexpr double kHeaderSideOffset = 90;
constexpr double kFlagWidth = 50, kFlagHeight = 40, kCupSide = 50;

// The record notes and the reward lines, right-aligned.
constexpr double kLinesRightX = 420;
constexpr double kLapNoteY = 110, kTimeNoteY = 130, kNoteFontSize = 10;
const engine::Color kNoteColour = engine::Color::rgb255(200, 255, 200);
constexpr double kFirstRewardY = 160, kRewardSpacing = 20, kRewardFontSize = 13;
// Shown reward lines wider than their room are set smaller, all to one size.
constexpr double kMinRewardFontSize = 9;

// The finishing order, one row a place. The championship's wider panel has the same centre; its
// rows start further left and end further right to make room for the points.
struct OrderLayout {
    double panelWidth, barWidth;
    double numberX, carX, nameRightX;
    double fontSize;
    // The reward lines reach left at most to here: on the weekend where their widest words end
    // at full size, in the championship clear of its wider panel's edge (255).
    double rewardsLeftX;
};
constexpr OrderLayout kWeekendOrder{200, 196, 40, 80, 220, 12, 226};
constexpr OrderLayout kChampOrder{250, 246, 30, 70, 250, 11, 261};
constexpr double kPanelX = 130, kPanelY = 170, kPanelHeight = 164, kPanelAlpha = 0.8;
constexpr double kBarHeight = 20, kBarAlpha = 0.3;
constexpr double kFirstRowY = 100, kRowSpacing = 20;
constexpr double kCarWidth = 150, kCarHeight = 75, kCarScale = 0.3;

// The opening animations.
constexpr double kAnimationMs = 2000;
// Each car starts 200 left of its resting place, and each place waits 200 ms longer than the one
// above it: the 8th sets off after 7 * 200 = 1400 ms and arrives at 3400 ms.
constexpr double kCarSlide = 200, kCarStaggerMs = 200;

constexpr double kButtonY = 280, kButtonWidth = 200, kButtonHeight = 40;

constexpr int kRaceDay = 1, kQualifying = 2, kPractice = 3;
constexpr int kLastRound = 10;
constexpr long long kNoRaceTime = 10000000;
// Means that no lap was timed; UpdateLapRecord refuses laps from the same limit upwards.
constexpr int kNoLap = 1000000;
constexpr int kBeepChannel = CoinCountUp::kBeepChannel;

// The store keys and scenes of each mode; everything else is shared.
struct ModeKeys {
    const char* track;
    const char* laps;
    const char* session;
    const char* sessionList;  // the list of a classified session
    const char* name;         // for console lines
};
const ModeKeys kWeekendKeys{"CurrentTrack", "NumLaps", "Session", "practiceresult", kRaceOverScene};
const ModeKeys kChampKeys{"ChampTrack", "NumLapsChamp", "SessionChamp", "practiceresultx",
                          kRaceOverChampScene};

const ModeKeys& keysOf(SeasonMode mode) {
    return mode == SeasonMode::Championship ? kChampKeys : kWeekendKeys;
}

std::shared_ptr<engine::Text> newLine(engine::Stage& stage, engine::Group& group, std::string words,
                                      double x, double y, double size, double anchorX) {
    engine::TextOptions options;
    options.text = std::move(words);
    options.x = x;
    options.y = y;
    options.fontSize = size;
    auto text = stage.newText(group, options);
    text->anchorX = anchorX;
    return text;
}

void fadeIn(engine::SceneContext& context, const engine::DisplayPtr& object,
            std::function<void()> onComplete = {}) {
    engine::TweenParams fade;
    fade.alpha = 1;
    fade.timeMs = kAnimationMs;
    fade.easing = engine::easing::inOutExpo;
    fade.onComplete = std::move(onComplete);
    context.transitions.to(context.owner, object, std::move(fade));
}

}  // namespace

std::shared_ptr<engine::Group> RaceOver::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    const ModeKeys& keys = keysOf(mode_);
    const long long coins = storedWhole(scores, "Coins", 0);
    const int track = static_cast<int>(storedWhole(scores, keys.track, 1));
    const int session = static_cast<int>(storedWhole(scores, keys.session, kPractice));

    playMenuMusic(game_);
    game_.globals.NewLapRecord = UpdateLapRecord(game_, track);

    FrameOptions frameOptions;
    frameOptions.backButton = false;
    frameOptions.coins = session == kRaceDay;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    if (frame_->coinText) frame_->coinText->name = "coinText";

    if (session == kRaceDay)
        raceBranch(context, *group, track, coins);
    else
        sessionBranch(context, session);
    // The whole result in one save: a record is never kept without its prize, points and round.
    scores.save();  // a failed save says so on the console and goes with the next one
    return group;
}

void RaceOver::raceBranch(engine::SceneContext& context, engine::Group& group, int track,
                          long long coins) {
    const ModeKeys& keys = keysOf(mode_);
    engine::Box& scores = game_.scores();
    startup::Globals& g = game_.globals;
    engine::Stage& stage = context.stage;
    const bool champ = mode_ == SeasonMode::Championship;
    const std::string t = std::to_string(track);
    const long long laps = storedWhole(scores, keys.laps, 0);

    // A result that does not hold each place once cannot be listed, paid or scored; nothing of
    // it is kept, so a stale race time never becomes a record.
    const bool complete = CompleteResult(g);
    if (!complete)
        engine::console(std::string(keys.name) +
                        ": FinalPosition1..8 do not hold each place 1..8 once; nothing is paid");
    const int place = g.FinalPositions[1].value_or(0);

    bool newBestTime = false;
    const char* timeKey = laps == 5 ? "MyTimesA" : laps == 10 ? "MyTimesB" : nullptr;
    if (complete && timeKey &&
        storedWhole(scores, timeKey + t, kNoRaceTime) > static_cast<long long>(g.FinalTime)) {
        scores.store(timeKey + t, g.FinalTime);
        scores.store(std::string(timeKey) + "Text" + t, g.FinalTimeText.value_or(""));
        g.NewRecord = true;
        newBestTime = true;
    }
    const bool newLapRecord = g.NewLapRecord;

    auto lapNote = newLine(stage, group,
                           newLapRecord ? "New Fastest Lap: " + g.FastestLapText.value_or("") : "",
                           kLinesRightX, kLapNoteY, kNoteFontSize, 1);
    auto timeNote =
        newLine(stage, group, newBestTime ? "New Best Time: " + g.FinalTimeText.value_or("") : "",
                kLinesRightX, kTimeNoteY, kNoteFontSize, 1);
    lapNote->color = timeNote->color = kNoteColour;
    lapNote->name = "lapNote";
    timeNote->name = "timeNote";

    stage.newImage(group, std::string(assets::weekend::kRaceResultHeader), kCentreX, kHeaderY,
                   kBannerWidth, kBannerHeight);
    stage.newImage(group, assets::trackFlag(track), kCentreX - kHeaderSideOffset, kHeaderY,
                   kFlagWidth, kFlagHeight);
    if (place >= 1 && place <= kRacePlaces)
        stage
            .newImage(group, assets::cup(place), kCentreX + kHeaderSideOffset, kHeaderY, kCupSide,
                      kCupSide)
            ->name = "cup";

    // The finishing order.
    const OrderLayout& layout = champ ? kChampOrder : kWeekendOrder;
    auto panel = stage.newRect(group, kPanelX, kPanelY, layout.panelWidth, kPanelHeight);
    panel->fill = {0, 0, 0, 1};
    panel->alpha = kPanelAlpha;
    auto rowY = [](int row) { return kFirstRowY + (row - 1) * kRowSpacing; };
    if (place >= 1 && place <= kRacePlaces) {
        auto bar = stage.newRect(group, kPanelX, rowY(place), layout.barWidth, kBarHeight);
        bar->fill = {1, 1, 1, 1};
        bar->alpha = kBarAlpha;
        bar->name = "playerBar";
    }
    auto teamOf = [&](int car) -> int {
        if (champ)
            return static_cast<int>(storedWhole(scores, "ChampKart" + std::to_string(car), car));
        if (const auto& team = g.OpKart[static_cast<std::size_t>(car)]) return *team;
        // Car 1 is the player, whose team the weekend keeps in the box as well.
        return car == 1 ? static_cast<int>(storedWhole(scores, "CurrentKart", 1)) : car;
    };
    std::vector<std::pair<std::shared_ptr<engine::Image>, int>> cars;
    for (int row = 1; row <= kRacePlaces; ++row) {
        const int car = CarAtPlace(g, row);
        if (car == 0) continue;
        const int team = teamOf(car);
        std::string name = scores.retrieve("Kart" + std::to_string(team) + "Name").textOr("");
        if (champ) name += " (+" + std::to_string(ChampPointsTable(row)) + "pts)";
        newLine(stage, group, std::to_string(row) + ". ", layout.numberX, rowY(row),
                layout.fontSize, 0)
            ->name = "place" + std::to_string(row);
        newLine(stage, group, std::move(name), layout.nameRightX, rowY(row), layout.fontSize, 1)
            ->name = "name" + std::to_string(row);
        auto image = stage.newImage(group, assets::carPicture(team), layout.carX - kCarSlide,
                                    rowY(row), kCarWidth, kCarHeight);
        image->xScale = image->yScale = kCarScale;
        image->name = "car" + std::to_string(row);
        cars.emplace_back(image, row);
    }
    // The cars lie on top of the rows they slide across.
    for (const auto& [image, row] : cars) image->toFront();

    // The award. Championship points go to every team of the field in the same step.
    const long long total = complete ? RaceAward(place, newBestTime, newLapRecord) : 0;
    if (complete) {
        scores.store("Coins", coins + total);
        if (champ)
            for (int car = 1; car <= kRacePlaces; ++car) {
                const std::string key = "ChampPoints" + std::to_string(car);
                scores.store(
                    key, storedWhole(scores, key, 0) +
                             ChampPointsTable(*g.FinalPositions[static_cast<std::size_t>(car)]));
            }
    }

    // The reward lines: a line not shown gives its place to the lines below it.
    const PlacePrize prize = RacePrizeTable(place);
    struct Reward {
        std::string words;
        bool shown;
        const char* name;
    };
    const Reward rewards[] = {
        {std::string(prize.word) + " Position: " + std::to_string(prize.coins), complete,
         "prizeLine"},
        {"New Fastest Lap Bonus: " + std::to_string(kRecordBonusCoins), complete && newLapRecord,
         "lapBonusLine"},
        {"New Record Time Bonus: " + std::to_string(kRecordBonusCoins), complete && newBestTime,
         "timeBonusLine"},
    };
    double y = kFirstRewardY;
    std::vector<std::shared_ptr<engine::Text>> rewardLines;
    for (const Reward& reward : rewards) {
        auto line = newLine(stage, group, reward.words, kLinesRightX, y, kRewardFontSize, 1);
        line->alpha = 0;
        line->name = reward.name;
        if (!reward.shown) continue;
        rewardLines.push_back(line);
        y += kRewardSpacing;
        fadeIn(context, line);
    }
    auto totalLine = newLine(stage, group, "", kLinesRightX, y, kRewardFontSize, 1);
    totalLine->alpha = 0;
    totalLine->name = "totalLine";
    const double room = kLinesRightX - layout.rewardsLeftX;
    double rewardSize = kRewardFontSize;
    for (const auto& line : rewardLines)
        rewardSize = std::min(rewardSize, shrinkToWidth(*line, room, kMinRewardFontSize));
    for (const auto& line : rewardLines) line->fontSize = rewardSize;
    totalLine->fontSize = rewardSize;
    count_ = std::make_unique<CoinCountUp>(context, game_, total, totalLine,
                                           "Total: ", frame_->coinText, coins, false);

    for (const auto& [image, row] : cars) {
        engine::TweenParams slide;
        slide.x = layout.carX;
        slide.timeMs = kAnimationMs;
        slide.delayMs = (row - 1) * kCarStaggerMs;
        slide.easing = engine::easing::inOutExpo;
        context.transitions.to(context.owner, image, std::move(slide));
    }
    // The count starts when the total has faded in, and only on this screen: a fade of a scene
    // that is gone never completes.
    fadeIn(context, totalLine, [this, &context] {
        if (context.scenes.currentOwner() == context.owner && count_) count_->start();
    });

    // The way out, and in the championship the next round, which is kept now so that a player
    // who closes the app here finds it waiting.
    std::string next = "menu";
    std::string_view button = assets::common::kMenu;
    if (champ) {
        next = "trackstartx";
        button = assets::champ::kNextRace;
        if (complete) {
            const int round = track + 1;
            scores.store("SessionChamp", kPractice);
            scores.store("ChampTrack", round);
            if (round > kLastRound) {
                next = "champfinal";
                button = assets::common::kContinue;
            } else {
                const int setting =
                    static_cast<int>(storedWhole(scores, "RainSettingsChamp", kWeatherRandom));
                scores.store("IsRainingChamp", RollWeather(game_.app().random(), setting));
            }
        }
        frame_->swallowBackKey();
    } else {
        frame_->setBack([this, &context] { leave(context, "menu"); });
    }
    auto bottom =
        stage.newImage(group, std::string(button), kCentreX, kButtonY, kButtonWidth, kButtonHeight);
    bottom->name = "nextButton";
    onTap(bottom, [this, &context, next] { leave(context, next); });
}

void RaceOver::sessionBranch(engine::SceneContext& context, int session) {
    const ModeKeys& keys = keysOf(mode_);
    frame_->swallowBackKey();
    std::string next = keys.sessionList;
    if (session == kPractice || session == kQualifying) {
        // A missing lap and one at or above the limit are both handed on as exactly kNoLap, so
        // ClassifySession meets a single value for no time.
        const int lap = game_.globals.FastestLap.value_or(kNoLap);
        ClassifySession(game_, mode_, lap < kNoLap ? lap : kNoLap);
    } else {
        engine::console(std::string(keys.name) + ": " + keys.session + " " +
                        std::to_string(session) + " is no session to classify");
        next = mode_ == SeasonMode::Championship ? "trackstartx" : "menu";
    }
    // The timer belongs to this scene's owner and copies the target name, as this function has
    // returned when it fires.
    context.timers.performWithDelay(context.owner, kLeaveDelayMs,
                                    [&context, next](const auto&) { goTo(context, next); });
}

void RaceOver::leave(engine::SceneContext& context, const std::string& scene) {
    // Stopping the count only removes its frame listener, so a beep still playing has to be
    // stopped on its channel.
    if (count_) count_->stop();
    if (storedFlag(game_.scores(), "SoundOn", true)) game_.app().audio().stop(kBeepChannel);
    goTo(context, scene);
}

// Free practice uses the weekend's CurrentTrack. The answer of UpdateLapRecord is not needed here,
// as no bonus is paid.
std::shared_ptr<engine::Group> PracticeOver::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    FrameOptions frameOptions;
    frameOptions.coins = false;
    frameOptions.backButton = false;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->swallowBackKey();

    engine::Box& scores = game_.scores();
    UpdateLapRecord(game_, static_cast<int>(storedWhole(scores, "CurrentTrack", 1)));
    scores.save();
    playMenuMusic(game_, false);
    context.timers.performWithDelay(context.owner, RaceOver::kLeaveDelayMs,
                                    [&context](const auto&) { goTo(context, "menu"); });
    return group;
}

// One class serves both race scenes, told apart by the mode. The factories hold the game state by
// reference, so it has to outlive them.
void registerResultScreens(startup::GameState& game) {
    engine::SceneManager& scenes = game.app().scenes();
    scenes.registerScene(kRaceOverScene,
                         [&game] { return std::make_unique<RaceOver>(game, SeasonMode::Weekend); });
    scenes.registerScene(kRaceOverChampScene, [&game] {
        return std::make_unique<RaceOver>(game, SeasonMode::Championship);
    });
    scenes.registerScene(kPracticeOverScene,
                         [&game] { return std::make_unique<PracticeOver>(game); });
}

}  // namespace screens
