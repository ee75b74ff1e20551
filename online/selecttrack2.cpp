#include "online/selecttrack2.h"

#include <string>

#include "engine/app/app.h"
#include "online/race_lists.h"
#include "online/register.h"
#include "screens/track_pages.h"
#include "startup/assets.h"

namespace online {

namespace {

// Laid out as the weekend's track choice, with the frame's coins and back button of the hub.
constexpr double kCoinsY = 17, kBackX = 30, kBackY = 30;

// The start button, in the bottom row beside the toggles.
constexpr double kStartCreateX = 370, kStartX = 240, kStartWidth = 200, kStartHeight = 40;

constexpr int kCreateSession = 4;
using screens::TrackPages;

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

    const bool create = session_ == kCreateSession;
    TrackPages::Options pages;
    pages.startTrack = static_cast<int>(screens::storedWhole(scores, "CurrentTrack", 1));
    // The race reads any count but 5 as 10; the screen shows what will be driven.
    pages.laps = screens::storedWhole(scores, "NumLapsMulti", TrackPages::kLongRace) ==
                         TrackPages::kShortRace
                     ? TrackPages::kShortRace
                     : TrackPages::kLongRace;
    pages.ghost = screens::storedFlag(scores, "GhostModeMulti", true);
    pages.lapsKey = "NumLapsMulti";
    pages.ghostKey = "GhostModeMulti";
    pages.offerGhost = !create;  // creating a race always records with the ghost setting
    pages.timeLineName = "onlineTime";
    pages.lapsChanged = [this] { showOnlineTimes(); };
    pages_ = std::make_unique<TrackPages>(context, game_, *group, std::move(pages));
    showOnlineTimes();

    engine::Stage& stage = context.stage;
    auto startButton = stage.newImage(
        *group, std::string(create ? assets::online::kStartCreate : assets::common::kStart),
        create ? kStartCreateX : kStartX, TrackPages::kBottomRowY, kStartWidth, kStartHeight);
    startButton->name = "start";
    screens::onTap(startButton, [this, &context] { start(context); });
    return group;
}

void SelectTrack2::showOnlineTimes() {
    const std::size_t column = pages_->laps() == TrackPages::kShortRace ? 0 : 1;
    for (int t = 1; t <= kTracks; ++t)
        pages_->timeLine(t).text =
            "Your Online Time: " + timeTexts_[static_cast<std::size_t>(t)][column];
}

void SelectTrack2::start(engine::SceneContext& context) {
    // While a cross-fade runs the change would be refused: store and set nothing then.
    if (context.scenes.isChanging()) return;
    // A tap during a page fade takes the page already reached.
    storeAndSave(game_.scores(), "CurrentTrack", pages_->track());
    const bool create = session_ == kCreateSession;
    game_.globals.WriteFile = create;
    screens::goTo(context, create ? "loadrace2" : kDownloadScene);
}

}  // namespace online
