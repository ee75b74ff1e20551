/*
 * Builds the shared part of a track choice into the group it is given: the band, a pager with one
 * page per track, and the two toggles. Laps and ghost start from the options; a tap on a toggle
 * changes the member first, then stores and saves it in the scores box. The time lines are made
 * empty and kept by track number, so the owner fills them through timeLine() after construction
 * and again whenever lapsChanged is called.
 */
#include "screens/track_pages.h"

#include "screens/selecttrack.h"
#include "startup/assets.h"

namespace screens {

namespace {

// The page area: a translucent band edged by two white lines, as on the team pager.
constexpr double kBandY = 165, kBandWidth = 800, kBandHeight = 140, kBandAlpha = 0.3;
// The band is 140 high around y 165, so its borders lie at 165 - 70 = 95 and 165 + 70 = 235, where
// these edges sit. Change the band and the edges together.
constexpr double kEdgeTopY = 95, kEdgeBottomY = 235, kEdgeHeight = 3;
constexpr double kPagerButtonY = 165;

// One page.
constexpr double kTrackTitleX = 240, kTrackTitleY = 118, kTrackTitleWidth = 144,
                 kTrackTitleHeight = 40;
constexpr double kIconX = 150, kIconY = 185, kIconWidth = 84, kIconHeight = 60;
constexpr double kLinesX = 200, kFirstLineY = 165, kLineSpacing = 20, kLineFontSize = 12;

// The toggles.
constexpr double kToggleWidth = 90, kToggleHeight = 40;
constexpr double kGhostX = 60, kLapsX = 160;
// Toggle states: the laps toggle shows 10 laps first, the ghost toggle "solid" first.
constexpr int kLapsTen = 1, kLapsFive = 2;
constexpr int kGhostOff = 1, kGhostOn = 2;

void storeAndSave(engine::Box& scores, const char* key, engine::Value value) {
    scores.store(key, std::move(value));
    scores.save();  // a failed save says so on the console and goes with the next one
}

}  // namespace

// laps_ and ghost_ read options_, not the moved-from parameter. That works because the class
// declares options_ before them, and members are initialised in declaration order. The toggle
// callbacks hold this, so the object must stay at its address while the toggles exist.
TrackPages::TrackPages(engine::SceneContext& context, startup::GameState& game,
                       engine::Group& group, Options options)
    : game_(game), options_(std::move(options)), laps_(options_.laps), ghost_(options_.ghost) {
    engine::Stage& stage = context.stage;
    auto band = stage.newRect(group, 240, kBandY, kBandWidth, kBandHeight);
    band->alpha = kBandAlpha;
    for (double y : {kEdgeTopY, kEdgeBottomY})
        stage.newRect(group, 240, y, kBandWidth, kEdgeHeight);

    Pager::Options pages;
    pages.pages = kTracks;
    pages.start = options_.startTrack;
    pages.prevY = pages.nextY = kPagerButtonY;
    pager_ = std::make_unique<Pager>(context, group, pages);
    pager_->prevButton->name = "prev";
    pager_->nextButton->name = "next";
    for (int t = 1; t <= kTracks; ++t) {
        pager_->page(t)->name = "track" + std::to_string(t);
        buildPage(context, *pager_->page(t), t);
    }

    lapsToggle_ = std::make_unique<Toggle>(
        context, group,
        std::vector<std::string>{assets::lapsButton(kLongRace), assets::lapsButton(kShortRace)},
        kLapsX, kBottomRowY, kToggleWidth, kToggleHeight,
        laps_ == kShortRace ? kLapsFive : kLapsTen, [this](int state) {
            // Two states only: a starting count other than 5 shows as 10 laps, and a tap can store
            // nothing but 5 or 10.
            laps_ = state == kLapsFive ? kShortRace : kLongRace;
            storeAndSave(game_.scores(), options_.lapsKey, laps_);
            // Called last, so a callback that asks laps() or reads the stored key already gets the
            // new count.
            if (options_.lapsChanged) options_.lapsChanged();
        });
    lapsToggle_->images()[0]->name = "laps10";
    lapsToggle_->images()[1]->name = "laps5";

    // butsolid stays opaque; butghost over it shows the setting.
    ghostToggle_ = std::make_unique<Toggle>(
        context, group,
        std::vector<std::string>{std::string(assets::common::kSolid),
                                 std::string(assets::common::kGhost)},
        options_.offerGhost ? kGhostX : kOffScreenX, kBottomRowY, kToggleWidth, kToggleHeight,
        ghost_ ? kGhostOn : kGhostOff, [this](int state) {
            ghostToggle_->images()[0]->alpha = 1;
            ghost_ = state == kGhostOn;
            storeAndSave(game_.scores(), options_.ghostKey, ghost_);
        });
    // The ghost toggle is built even when the screen does not offer it, merely placed at x 2000,
    // so its images can be used here without a null check.
    ghostToggle_->images()[0]->alpha = 1;
    ghostToggle_->images()[0]->name = "solid";
    ghostToggle_->images()[1]->name = "ghost";
}

// Expects track 1..10: timeLines_ has eleven slots so that the track number is the index, and slot
// 0 stays null.
void TrackPages::buildPage(engine::SceneContext& context, engine::Group& page, int track) {
    engine::Stage& stage = context.stage;
    stage.newImage(page, assets::trackTitle(track), kTrackTitleX, kTrackTitleY, kTrackTitleWidth,
                   kTrackTitleHeight);
    stage.newImage(page, assets::trackIcon(track), kIconX, kIconY, kIconWidth, kIconHeight);
    const std::string lines[] = {
        "Track Difficulty: " + std::string(TrackGrades(track)),
        "",  // the screen's time line
        "Fastest Lap: " +
            game_.scores().retrieve("FastestLapText" + std::to_string(track)).textOr("--.-"),
    };
    for (int i = 0; i < 3; ++i) {
        engine::TextOptions text;
        text.text = lines[i];
        text.x = kLinesX;
        // The three lines stand at y 165, 185 and 205.
        text.y = kFirstLineY + i * kLineSpacing;
        text.fontSize = kLineFontSize;
        auto line = stage.newText(page, text);
        line->anchorX = 0;
        // Only the middle line is kept and named; the other two are final once drawn.
        if (i != 1) continue;
        if (!options_.timeLineName.empty())
            line->name = options_.timeLineName + std::to_string(track);
        timeLines_[static_cast<std::size_t>(track)] = line;
    }
}

}  // namespace screens
