/*
 * Lists one stored session, place by place, on a dark panel. The mode and `ShowType` together
 * choose the store keys, the header and the scene that back leads to. Each row is read by its
 * place, so a place without a stored team leaves a gap and the rows below keep their position.
 */
#include "screens/practiceresult.h"

#include <climits>
#include <string>

#include "engine/core/console.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kHeaderY = 60;
constexpr double kPanelX = 240, kPanelWidth = 380, kPanelAlpha = 0.8;
constexpr double kFirstRowY = 102, kRowSpacing = 25;
constexpr double kPlaceX = 65;
// At this scale the picture is 45 by 22.5, just under the row spacing of 25, so cars in
// neighbouring rows do not touch.
constexpr double kCarX = 112, kCarScale = 0.3, kCarWidth = 150, kCarHeight = 75;
constexpr double kNameRightX = 415;
constexpr double kFontSize = 14;
constexpr double kBarWidth = 370, kBarHeight = 24, kBarAlpha = 0.3;

}  // namespace

std::shared_ptr<engine::Group> PracticeResult::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    const bool champ = mode_ == SeasonMode::Championship;
    const engine::Box& scores = game_.scores();

    // The hub offers a list only once its session is classified, which sets `ShowType`; any
    // other value would name no keys, so it lists practice (whose header it shows anyway).
    std::string showType = game_.globals.ShowType;
    if (showType != "Practice" && showType != "Qualify") {
        engine::console("practiceresult: ShowType \"" + showType + "\" unknown; practice listed");
        showType = "Practice";
    }

    FrameOptions options;
    options.title = std::string(assets::sessionResultHeader(showType));
    options.titleY = kHeaderY;
    options.coins = false;
    // Kept in a member because the frame is needed after create() returns, for as long as the
    // screen is open.
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, options);
    frame_->setBackTo(champ ? "trackstartx" : "trackstart");
    frame_->title->name = "header";

    engine::Stage& stage = context.stage;
    const double panelHeight = kRowSpacing * kFieldSlots + 10;
    // The centre is midway between the first and last rows. Whatever the number of slots, the
    // panel's top is at 84.5: half a row and a margin of 5 above the first row's centre.
    auto panel = stage.newRect(*group, kPanelX, kFirstRowY + kRowSpacing * (kFieldSlots - 1) / 2,
                               kPanelWidth, panelHeight);
    panel->fill = {0, 0, 0, 1};
    panel->alpha = kPanelAlpha;
    panel->name = "panel";

    const long long playerTeam = storedWhole(scores, champ ? "ChampKart1" : "CurrentKart", 1);
    for (int place = 1; place <= kFieldSlots; ++place) {
        const std::string p = std::to_string(place);
        const double y = kFirstRowY + kRowSpacing * (place - 1);
        // Read as an optional first, because storedWhole() below would put 0 in place of a missing
        // team and hide the gap.
        const auto team = scores.retrieve(placeTeamKey(mode_, showType, place)).number();
        const double timeFrames =
            scores.retrieve(placeTimeKey(mode_, showType, place)).numberOr(kNoTimeFrames);
        if (!team) {
            engine::console("practiceresult: no team stored for place " + p);
            continue;
        }
        // The INT_MIN and INT_MAX bounds keep the value within what the cast to int can hold.
        const int k = static_cast<int>(
            storedWhole(scores, placeTeamKey(mode_, showType, place), 0, INT_MIN, INT_MAX));
        // Made before the row's texts and car so that it lies behind them.
        if (k == playerTeam) {
            auto bar = stage.newRect(*group, kPanelX, y, kBarWidth, kBarHeight);
            bar->fill = {1, 1, 1, 1};
            bar->alpha = kBarAlpha;
            bar->name = "playerBar";
        }

        engine::TextOptions text;
        text.text = p + ". ";
        text.x = kPlaceX;
        text.y = y;
        text.fontSize = kFontSize;
        auto placeText = stage.newText(*group, text);
        placeText->anchorX = 0;
        placeText->name = "place" + p;

        auto car = stage.newImage(*group, assets::carPicture(k), kCarX, y, kCarWidth * kCarScale,
                                  kCarHeight * kCarScale);
        car->name = "car" + p;

        const std::string name = scores.retrieve("Kart" + std::to_string(k) + "Name").textOr("");
        // The same options are reused, so y and font size carry over from the place number. A
        // missing time counts as kNoTimeFrames, and a team without a stored name shows only the
        // separator and the time.
        text.text = name + " : " + resultTimeText(timeFrames);
        text.x = kNameRightX;
        text.color = {1, 1, 1, 1};
        auto row = stage.newText(*group, text);
        // Anchored at its right edge, so the times line up at 415 and longer names grow to the
        // left, towards the car.
        row->anchorX = 1;
        row->name = "row" + p;
    }
    return group;
}

}  // namespace screens
