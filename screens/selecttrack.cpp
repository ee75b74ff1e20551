#include "screens/selecttrack.h"

#include <string>

#include "engine/app/app.h"
#include "screens/field.h"
#include "screens/track_pages.h"
#include "startup/assets.h"

namespace screens {

namespace {

// The continue button, in the bottom row beside the toggles.
constexpr double kContinueX = 370, kContinueWidth = 200, kContinueHeight = 40;

constexpr int kWeekend = 3, kQualifying = 2;

std::string trackKey(const char* key, int track) {
    return key + std::to_string(track);
}

std::string storedText(const engine::Box& scores, const std::string& key) {
    return scores.retrieve(key).textOr("--.-");
}

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

}  // namespace

std::string_view TrackGrades(int track) {
    if (track == 1 || track == 2) return "Easy";
    if (track >= 3 && track <= 6) return "Medium";
    if (track >= 7 && track <= 10) return "Hard";
    return {};
}

std::shared_ptr<engine::Group> SelectTrack::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    session_ = static_cast<int>(storedWhole(scores, "Session", kWeekend));
    playerTeam_ = static_cast<int>(storedWhole(scores, "CurrentKart", 1));

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::weekend::kTitleSelectTrack);
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo("selectcar");

    TrackPages::Options pages;
    pages.startTrack = static_cast<int>(storedWhole(scores, "CurrentTrack", 1));
    pages.laps = storedWhole(scores, "NumLaps", TrackPages::kLongRace) == TrackPages::kShortRace
                     ? TrackPages::kShortRace
                     : TrackPages::kLongRace;
    pages.ghost = storedFlag(scores, "GhostMode", false);
    pages.lapsKey = "NumLaps";
    pages.ghostKey = "GhostMode";
    pages.offerGhost = session_ != 4;  // free practice drives alone
    pages.lapsChanged = [this] { showBestTimes(); };
    pages_ = std::make_unique<TrackPages>(context, game_, *group, std::move(pages));
    showBestTimes();

    engine::Stage& stage = context.stage;
    auto carryOnButton =
        stage.newImage(*group,
                       std::string(session_ == kQualifying ? assets::common::kStartPractice
                                                           : assets::common::kContinue),
                       kContinueX, TrackPages::kBottomRowY, kContinueWidth, kContinueHeight);
    carryOnButton->name = "continue";
    onTap(carryOnButton, [this, &context] { carryOn(context); });
    return group;
}

void SelectTrack::showBestTimes() {
    const char* key = pages_->laps() == TrackPages::kShortRace ? "MyTimesAText" : "MyTimesBText";
    for (int t = 1; t <= kTrackCount; ++t)
        pages_->timeLine(t).text = "Best Time: " + storedText(game_.scores(), trackKey(key, t));
}

void SelectTrack::carryOn(engine::SceneContext& context) {
    // While a cross-fade runs the change would be refused: store and draw nothing then.
    if (context.scenes.isChanging()) return;
    // A tap during a page fade takes the page already reached.
    const int track = pages_->track();
    storeAndSave(game_.scores(), "CurrentTrack", track);
    if (session_ != kWeekend) {
        goTo(context, "loadrace");
        return;
    }
    DrawWeekendField(game_, playerTeam_);
    goTo(context, "trackstart");
}

}  // namespace screens
