#include "screens/selecttrack.h"

#include <string>

#include "engine/app/app.h"
#include "screens/field.h"
#include "startup/assets.h"

namespace screens {

namespace {

// The page area: a translucent band edged by two white lines, as on the team pager.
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
constexpr double kOffScreenX = 2000;  // a control free practice does not offer
constexpr double kContinueX = 370, kContinueWidth = 200, kContinueHeight = 40;

constexpr int kWeekend = 3, kQualifying = 2;
constexpr int kShortRace = 5, kLongRace = 10;
// Toggle states: the laps toggle shows 10 laps first, the ghost toggle "solid" first.
constexpr int kLapsTen = 1, kLapsFive = 2;
constexpr int kGhostOff = 1, kGhostOn = 2;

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
    numLaps_ = static_cast<int>(storedWhole(scores, "NumLaps", kLongRace));
    ghostMode_ = storedFlag(scores, "GhostMode", false);
    const int startTrack = static_cast<int>(storedWhole(scores, "CurrentTrack", 1));

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::weekend::kTitleSelectTrack);
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo("selectcar");

    engine::Stage& stage = context.stage;
    auto band = stage.newRect(*group, 240, kBandY, kBandWidth, kBandHeight);
    band->alpha = kBandAlpha;
    for (double y : {kEdgeTopY, kEdgeBottomY})
        stage.newRect(*group, 240, y, kBandWidth, kEdgeHeight);

    Pager::Options pages;
    pages.pages = kTrackCount;
    pages.start = startTrack;
    pages.prevY = pages.nextY = kPagerButtonY;
    pager_ = std::make_unique<Pager>(context, *group, pages);
    pager_->prevButton->name = "prev";
    pager_->nextButton->name = "next";
    for (int t = 1; t <= kTrackCount; ++t) {
        pager_->page(t)->name = "track" + std::to_string(t);
        buildPage(context, *pager_->page(t), t);
    }
    showBestTimes();

    laps_ = std::make_unique<Toggle>(
        context, *group,
        std::vector<std::string>{assets::lapsButton(kLongRace), assets::lapsButton(kShortRace)},
        kLapsX, kToggleY, kToggleWidth, kToggleHeight,
        numLaps_ == kShortRace ? kLapsFive : kLapsTen, [this](int state) {
            numLaps_ = state == kLapsFive ? kShortRace : kLongRace;
            storeAndSave(game_.scores(), "NumLaps", numLaps_);
            showBestTimes();
        });
    laps_->images()[0]->name = "laps10";
    laps_->images()[1]->name = "laps5";

    // butsolid stays opaque; butghost over it shows the setting.
    const double ghostX = session_ == 4 ? kOffScreenX : kGhostX;
    ghost_ = std::make_unique<Toggle>(context, *group,
                                      std::vector<std::string>{std::string(assets::common::kSolid),
                                                               std::string(assets::common::kGhost)},
                                      ghostX, kToggleY, kToggleWidth, kToggleHeight,
                                      ghostMode_ ? kGhostOn : kGhostOff, [this](int state) {
                                          ghost_->images()[0]->alpha = 1;
                                          ghostMode_ = state == kGhostOn;
                                          storeAndSave(game_.scores(), "GhostMode", ghostMode_);
                                      });
    ghost_->images()[0]->alpha = 1;
    ghost_->images()[0]->name = "solid";
    ghost_->images()[1]->name = "ghost";

    auto carryOnButton =
        stage.newImage(*group,
                       std::string(session_ == kQualifying ? assets::common::kStartPractice
                                                           : assets::common::kContinue),
                       kContinueX, kToggleY, kContinueWidth, kContinueHeight);
    carryOnButton->name = "continue";
    onTap(carryOnButton, [this, &context] { carryOn(context); });
    return group;
}

void SelectTrack::buildPage(engine::SceneContext& context, engine::Group& page, int track) {
    engine::Stage& stage = context.stage;
    stage.newImage(page, assets::trackTitle(track), kTrackTitleX, kTrackTitleY, kTrackTitleWidth,
                   kTrackTitleHeight);
    stage.newImage(page, assets::trackIcon(track), kIconX, kIconY, kIconWidth, kIconHeight);
    const engine::Box& scores = game_.scores();
    const std::string lines[] = {
        "Track Difficulty: " + std::string(TrackGrades(track)),
        "",  // the best time, filled by showBestTimes()
        "Fastest Lap: " + storedText(scores, trackKey("FastestLapText", track)),
    };
    for (int i = 0; i < 3; ++i) {
        engine::TextOptions text;
        text.text = lines[i];
        text.x = kLinesX;
        text.y = kFirstLineY + i * kLineSpacing;
        text.fontSize = kLineFontSize;
        auto line = stage.newText(page, text);
        line->anchorX = 0;
        if (i == 1) bestTimes_[static_cast<std::size_t>(track)] = line;
    }
}

void SelectTrack::showBestTimes() {
    const char* key = numLaps_ == kShortRace ? "MyTimesAText" : "MyTimesBText";
    for (int t = 1; t <= kTrackCount; ++t)
        bestTimes_[static_cast<std::size_t>(t)]->text =
            "Best Time: " + storedText(game_.scores(), trackKey(key, t));
}

void SelectTrack::carryOn(engine::SceneContext& context) {
    // While a cross-fade runs the change would be refused: store and draw nothing then.
    if (context.scenes.isChanging()) return;
    // A tap during a page fade takes the page already reached.
    const int track = pager_->current();
    storeAndSave(game_.scores(), "CurrentTrack", track);
    if (session_ != kWeekend) {
        goTo(context, "loadrace");
        return;
    }
    startup::Globals& globals = game_.globals;
    globals.OpKart[1] = playerTeam_;
    const Opponents field = DrawOpponents(game_.app().random(), playerTeam_);
    for (int c = 2; c <= startup::kCars; ++c)
        globals.OpKart[static_cast<std::size_t>(c)] = field[static_cast<std::size_t>(c - 2)];
    goTo(context, "trackstart");
}

}  // namespace screens
