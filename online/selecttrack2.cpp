#include "online/selecttrack2.h"

#include <string>

#include "engine/app/app.h"
#include "online/race_lists.h"
#include "online/register.h"
#include "screens/selecttrack.h"
#include "startup/assets.h"

namespace online {

namespace {

// Laid out as the weekend's track choice, with the frame's coins and back button of the hub.
constexpr double kCoinsY = 17, kBackX = 30, kBackY = 30;

// The page area: a translucent band edged by two white lines.
constexpr double kBandY = 165, kBandWidth = 800, kBandHeight = 140, kBandAlpha = 0.3;
constexpr double kEdgeTopY = 95, kEdgeBottomY = 235, kEdgeHeight = 3;
constexpr double kPagerButtonY = 165;

// One page.
constexpr double kTrackTitleX = 240, kTrackTitleY = 118, kTrackTitleWidth = 144,
                 kTrackTitleHeight = 40;
constexpr double kIconX = 150, kIconY = 185, kIconWidth = 84, kIconHeight = 60;
constexpr double kLinesX = 200, kFirstLineY = 165, kLineSpacing = 20, kLineFontSize = 12;

// The bottom row.
constexpr double kToggleY = 280, kToggleWidth = 90, kToggleHeight = 40;
constexpr double kGhostX = 60, kLapsX = 160;
constexpr double kOffScreenX = 2000;  // creating a race always records with the ghost setting
constexpr double kStartCreateX = 370, kStartX = 240, kStartWidth = 200, kStartHeight = 40;

constexpr int kCreateSession = 4;
constexpr int kShortRace = 5, kLongRace = 10;
// Toggle states: the laps toggle shows 10 laps first, the ghost toggle "solid" first.
constexpr int kLapsTen = 1, kLapsFive = 2;
constexpr int kGhostOff = 1, kGhostOn = 2;

std::string trackKey(const char* key, int track) {
    return key + std::to_string(track);
}

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

}  // namespace

std::string storedOnlineTimeText(std::int64_t frames) {
    if (frames == kNoOnlineTimeFrames) return "--.-";
    return onlineTimeText(frames);
}

std::shared_ptr<engine::Group> SelectTrack2::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    session_ = static_cast<int>(screens::storedWhole(scores, "Session", kCreateSession));
    // The race reads any count but 5 as 10; the screen shows what will be driven.
    numLaps_ = screens::storedWhole(scores, "NumLapsMulti", kLongRace) == kShortRace ? kShortRace
                                                                                     : kLongRace;
    ghostMode_ = screens::storedFlag(scores, "GhostModeMulti", true);
    const int startTrack = static_cast<int>(screens::storedWhole(scores, "CurrentTrack", 1));
    for (int t = 1; t <= kTracks; ++t) {
        auto& texts = timeTexts_[static_cast<std::size_t>(t)];
        texts[0] = storedOnlineTimeText(
            screens::storedWhole(scores, trackKey("OnlineTimesA", t), kNoOnlineTimeFrames));
        texts[1] = storedOnlineTimeText(
            screens::storedWhole(scores, trackKey("OnlineTimesB", t), kNoOnlineTimeFrames));
    }

    screens::FrameOptions frameOptions;
    frameOptions.title = std::string(assets::weekend::kTitleSelectTrack);
    frameOptions.coinsY = kCoinsY;
    frameOptions.backX = kBackX;
    frameOptions.backY = kBackY;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo(kMultiScene);

    engine::Stage& stage = context.stage;
    auto band = stage.newRect(*group, 240, kBandY, kBandWidth, kBandHeight);
    band->alpha = kBandAlpha;
    for (double y : {kEdgeTopY, kEdgeBottomY})
        stage.newRect(*group, 240, y, kBandWidth, kEdgeHeight);

    screens::Pager::Options pages;
    pages.pages = kTracks;
    pages.start = startTrack;
    pages.prevY = pages.nextY = kPagerButtonY;
    pager_ = std::make_unique<screens::Pager>(context, *group, pages);
    pager_->prevButton->name = "prev";
    pager_->nextButton->name = "next";
    for (int t = 1; t <= kTracks; ++t) {
        pager_->page(t)->name = "track" + std::to_string(t);
        buildPage(context, *pager_->page(t), t);
    }
    showOnlineTimes();

    laps_ = std::make_unique<screens::Toggle>(
        context, *group,
        std::vector<std::string>{assets::lapsButton(kLongRace), assets::lapsButton(kShortRace)},
        kLapsX, kToggleY, kToggleWidth, kToggleHeight,
        numLaps_ == kShortRace ? kLapsFive : kLapsTen, [this](int state) {
            numLaps_ = state == kLapsFive ? kShortRace : kLongRace;
            storeAndSave(game_.scores(), "NumLapsMulti", numLaps_);
            showOnlineTimes();
        });
    laps_->images()[0]->name = "laps10";
    laps_->images()[1]->name = "laps5";

    // butsolid stays opaque; butghost over it shows the setting.
    const bool create = session_ == kCreateSession;
    ghost_ = std::make_unique<screens::Toggle>(
        context, *group,
        std::vector<std::string>{std::string(assets::common::kSolid),
                                 std::string(assets::common::kGhost)},
        create ? kOffScreenX : kGhostX, kToggleY, kToggleWidth, kToggleHeight,
        ghostMode_ ? kGhostOn : kGhostOff, [this](int state) {
            ghost_->images()[0]->alpha = 1;
            ghostMode_ = state == kGhostOn;
            storeAndSave(game_.scores(), "GhostModeMulti", ghostMode_);
        });
    ghost_->images()[0]->alpha = 1;
    ghost_->images()[0]->name = "solid";
    ghost_->images()[1]->name = "ghost";

    auto startButton = stage.newImage(
        *group, std::string(create ? assets::online::kStartCreate : assets::common::kStart),
        create ? kStartCreateX : kStartX, kToggleY, kStartWidth, kStartHeight);
    startButton->name = "start";
    screens::onTap(startButton, [this, &context] { start(context); });
    return group;
}

void SelectTrack2::buildPage(engine::SceneContext& context, engine::Group& page, int track) {
    engine::Stage& stage = context.stage;
    stage.newImage(page, assets::trackTitle(track), kTrackTitleX, kTrackTitleY, kTrackTitleWidth,
                   kTrackTitleHeight);
    stage.newImage(page, assets::trackIcon(track), kIconX, kIconY, kIconWidth, kIconHeight);
    const std::string lines[] = {
        "Track Difficulty: " + std::string(screens::TrackGrades(track)),
        "",  // the online time, filled by showOnlineTimes()
        "Fastest Lap: " + game_.scores().retrieve(trackKey("FastestLapText", track)).textOr("--.-"),
    };
    for (int i = 0; i < 3; ++i) {
        engine::TextOptions text;
        text.text = lines[i];
        text.x = kLinesX;
        text.y = kFirstLineY + i * kLineSpacing;
        text.fontSize = kLineFontSize;
        auto line = stage.newText(page, text);
        line->anchorX = 0;
        if (i == 1) {
            line->name = "onlineTime" + std::to_string(track);
            onlineTimes_[static_cast<std::size_t>(track)] = line;
        }
    }
}

void SelectTrack2::showOnlineTimes() {
    const std::size_t column = numLaps_ == kShortRace ? 0 : 1;
    for (int t = 1; t <= kTracks; ++t)
        onlineTimes_[static_cast<std::size_t>(t)]->text =
            "Your Online Time: " + timeTexts_[static_cast<std::size_t>(t)][column];
}

void SelectTrack2::start(engine::SceneContext& context) {
    // While a cross-fade runs the change would be refused: store and set nothing then.
    if (context.scenes.isChanging()) return;
    // A tap during a page fade takes the page already reached.
    storeAndSave(game_.scores(), "CurrentTrack", pager_->current());
    const bool create = session_ == kCreateSession;
    game_.globals.WriteFile = create;
    screens::goTo(context, create ? "loadrace2" : kDownloadScene);
}

}  // namespace online
