/*
 * Builds the race overlay once and then edits the built objects in place. The build steps keep
 * what they create in shared pointers, and the show and move methods reach the objects through
 * these and skip one that is still null. Car numbers start at 1 and the arrays at 0, so per-car
 * access goes through slotOf(). A change to a lap time or to a text beside it ends in
 * keepLeftTextsClear(), which places the left column anew from the current widths.
 */
#include "race/hud.h"

#include <algorithm>

#include "engine/display/stage.h"
#include "engine/loop/scene_manager.h"
#include "engine/loop/transitions.h"
#include "startup/assets.h"

namespace race {

namespace {

constexpr const char* kLastLapPrefix = "Last Lap: ";
constexpr const char* kBestLapPrefix = "Best Lap: ";
constexpr const char* kTimePrefix = "Time: ";
constexpr const char* kPositionPrefix = "Position: ";

// Car 1 gives index 0 and car 8 index 7. There is no range check: car 0 would wrap to a huge
// index, so callers either loop over 1..8 or ask validCar() first.
std::size_t slotOf(int carNumber) {
    return static_cast<std::size_t>(carNumber - 1);
}

bool validCar(int carNumber) {
    return carNumber >= 1 && carNumber <= kLapBookCars;
}

// Car 2..8 of the config's opponents, or null.
const OpponentConfig* opponentOf(const RaceConfig& config, int carNumber) {
    // The first entry with the number wins. Null is an ordinary answer here: buildMinimap() then
    // makes no dot and buildTopBar() falls back to the row number.
    for (const OpponentConfig& opponent : config.opponents)
        if (opponent.carNumber == carNumber) return &opponent;
    return nullptr;
}

}  // namespace

// Place 1 lies at y 120, place 3 at 120 + 15 * 2 = 150 and place 8 at 225. The place is not
// clamped, so 0 would land one row above the first.
double leaderboardRowY(int place) {
    return hud::kFirstRowY + hud::kRowSpacing * (place - 1);
}

// Slot 1 gives (40, 90); slot 4 gives x 40 + 3 = 43 and, being even, y 90 + 2 = 92.
ScreenPoint minimapDotStart(int gridSlot) {
    return {hud::kFirstDotX + (gridSlot - 1),
            hud::kFirstDotY + (gridSlot % 2 == 0 ? hud::kEvenSlotDotDrop : 0)};
}

// The session is read once here, so race day or not is settled for the whole life of the HUD,
// while laps and labels are read from the config when needed.
Hud::Hud(engine::SceneContext& context, const RaceConfig& config)
    : context_(context), config_(config), raceDay_(config.session == kRaceDay) {}

std::shared_ptr<engine::Text> Hud::text(engine::Group& parent, const std::string& content, double x,
                                        double y, const std::string& name) {
    engine::TextOptions options;
    options.text = content;
    options.x = x;
    options.y = y;
    options.fontSize = hud::kFontSize;
    options.color = hud::kWhite;
    auto made = context_.stage.newText(parent, options);
    made->name = name;
    return made;
}

void Hud::buildTopBar(engine::Group& sceneGroup) {
    engine::Stage& stage = context_.stage;
    topBar_ = stage.newRect(sceneGroup, hud::kTopBarX, 0, hud::kTopBarWidth, hud::kTopBarHeight);
    // With the top edge as anchor, y 0 puts the whole bar on the screen; a centred anchor would
    // leave half of its height above it.
    topBar_->anchorY = 0;
    topBar_->fill = engine::Color{0, 0, 0, 1};
    topBar_->alpha = hud::kTopBarAlpha;
    topBar_->name = "hudTopBar";

    leaderboard_ = stage.newGroup(sceneGroup);
    leaderboard_->name = "leaderboard";
    // The rows are children of this group, so its alpha alone hides them all and
    // fadeInLeaderboard() has one value to raise.
    leaderboard_->alpha = 0;
    panel_ = stage.newRect(*leaderboard_, hud::kPanelLeft, hud::kPanelTop, hud::kPanelWidth,
                           hud::kPanelHeight);
    panel_->anchorX = 0;
    panel_->anchorY = 0;
    panel_->fill = engine::Color{0, 0, 0, 1};
    panel_->alpha = hud::kPanelAlpha;
    panel_->name = "leaderboardPanel";
    // Made before the rows so that it lies beneath their numbers and icons. It starts on row 1
    // because car 1, the player, does.
    highlight_ = stage.newRect(*leaderboard_, 0, leaderboardRowY(1), hud::kHighlightWidth,
                               hud::kHighlightHeight);
    highlight_->anchorX = 0;
    highlight_->fill = hud::kWhite;
    highlight_->alpha = hud::kHighlightAlpha;
    highlight_->name = "leaderboardHighlight";

    // The race-day grid slot's ordinal until the first position update.
    positionText_ = text(sceneGroup, kPositionPrefix + config_.gridOrdinal, hud::kLeftTextX,
                         hud::kLowerRowY, "positionText");
    sessionLabel_ =
        text(sceneGroup, config_.sessionLabel, hud::kLeftTextX, hud::kLowerRowY, "sessionLabel");
    // Both texts share one spot, so exactly one of them may be visible. The hidden one still
    // exists and keeps being updated and shifted.
    if (raceDay_)
        sessionLabel_->alpha = 0;
    else
        positionText_->alpha = 0;

    // Car c in row c until the first position update.
    for (int row = 1; row <= kLapBookCars; ++row) {
        const double y = leaderboardRowY(row);
        rowNumbers_[slotOf(row)] = text(*leaderboard_, std::to_string(row) + ". ", hud::kRowNumberX,
                                        y, "leaderboardRow" + std::to_string(row));
        const OpponentConfig* opponent = opponentOf(config_, row);
        // The player's team comes from the config itself, an opponent's from its kart id. A car
        // without an opponent entry takes its row number as team, so row 5 then shows the picture
        // of team 5 and no icon slot stays empty.
        const int team = row == 1 ? config_.team : (opponent ? opponent->kartId : row);
        auto icon = stage.newImage(*leaderboard_, assets::carPicture(team), hud::kRowIconX, y,
                                   hud::kIconWidth, hud::kIconHeight);
        icon->name = "leaderboardCar" + std::to_string(row);
        icons_[slotOf(row)] = icon;
    }
}

void Hud::buildLapTexts(engine::Group& sceneGroup) {
    timeText_ = text(sceneGroup, kTimePrefix + ClockText(0), hud::kTimeX, hud::kTimeY, "timeText");
    lapText_ = text(sceneGroup, "Lap: 1/" + std::to_string(config_.laps), hud::kLeftTextX,
                    hud::kUpperRowY, "lapText");
    lastLapText_ = text(sceneGroup, std::string(kLastLapPrefix) + kNoLapText, hud::kLapTimesRightX,
                        hud::kUpperRowY, "lastLapText");
    // With the right edge fixed, a longer time grows leftwards, towards the left column. That is
    // why each change of a lap time must be followed by keepLeftTextsClear().
    lastLapText_->anchorX = 1;
    bestLapText_ = text(sceneGroup, std::string(kBestLapPrefix) + kNoLapText, hud::kLapTimesRightX,
                        hud::kLowerRowY, "bestLapText");
    bestLapText_->anchorX = 1;
    // Needs the lap times to exist, since their widths set the limit. The position text and
    // session label are shifted here as well if buildTopBar() has already run.
    keepLeftTextsClear();
}

void Hud::buildMinimap(engine::Group& sceneGroup) {
    engine::Stage& stage = context_.stage;
    minimap_ = stage.newImage(sceneGroup, assets::minimap(config_.track), hud::kMinimapX,
                              hud::kMinimapY, hud::kMinimapSide, hud::kMinimapSide);
    minimap_->name = "minimap";
    for (int c = 2; c <= kLapBookCars; ++c) {
        // Only the cars of the field: the online race has one opponent.
        const OpponentConfig* opponent = opponentOf(config_, c);
        // The slot in dots_ stays null, which moveDot() takes as nothing to move.
        if (!opponent) continue;
        const ScreenPoint at = minimapDotStart(opponent->gridSlot);
        auto dot = stage.newImage(sceneGroup, std::string(assets::race::kOpponentDot), at.x, at.y,
                                  hud::kDotSide, hud::kDotSide);
        dot->name = "opponentDot" + std::to_string(c);
        // Outside race day the dot is only hidden; it still exists and still follows
        // moveOpponentDot().
        if (!raceDay_) dot->alpha = 0;
        dots_[slotOf(c)] = dot;
    }
    // Above the opponents' dots.
    // Race day: the slot the player qualified in; alone, the slot the car starts from.
    const ScreenPoint at = minimapDotStart(config_.qualifiedSlot);
    auto dot = stage.newImage(sceneGroup, std::string(assets::race::kPlayerDot), at.x, at.y,
                              hud::kDotSide, hud::kDotSide);
    dot->name = "playerDot";
    dots_[slotOf(1)] = dot;
}

// Works from the fixed column position and not from the current x, so a text pushed left returns
// once there is room again.
void Hud::keepLeftTextsClear() {
    auto clear = [](engine::Text* left, const engine::Text* right) {
        if (!left || !right) return;
        const double rightStart = hud::kLapTimesRightX - right->width();
        // The left text is centred, hence the half width. With a lap time 80 wide its left edge is
        // 200 - 80 = 120, and a left text 50 wide goes to min(90, 120 - 10 - 25) = 85. With a lap
        // time 60 wide the limit is 105 and the text stays at 90.
        left->x = std::min(hud::kLeftTextX, rightStart - hud::kColumnGap - left->width() / 2);
    };
    clear(lapText_.get(), lastLapText_.get());
    clear(positionText_.get(), bestLapText_.get());
    clear(sessionLabel_.get(), bestLapText_.get());
}

void Hud::showTime(const std::string& clockText) {
    if (timeText_) timeText_->text = kTimePrefix + clockText;
}

void Hud::showLap(int lap) {
    if (lapText_)
        lapText_->text = "Lap: " + std::to_string(lap) + "/" + std::to_string(config_.laps);
    keepLeftTextsClear();
}

void Hud::showLastLap(int lapFrames) {
    if (lastLapText_) lastLapText_->text = kLastLapPrefix + ClockText(lapFrames);
    keepLeftTextsClear();
}

void Hud::showBestLap(const std::string& clockText) {
    if (bestLapText_) bestLapText_->text = kBestLapPrefix + clockText;
    keepLeftTextsClear();
}

// Only the icons and the highlight move; the row numbers stay put. If car 3 has place 1, its icon
// goes to y 120. Each place must be 1..8 to land on a row.
void Hud::showPositions(const std::array<int, kLapBookCars + 1>& positions) {
    for (int c = 1; c <= kLapBookCars; ++c) {
        const int place = positions[static_cast<std::size_t>(c)];
        if (icons_[slotOf(c)]) icons_[slotOf(c)]->y = leaderboardRowY(place);
    }
    const int playerPlace = positions[1];
    if (positionText_) positionText_->text = kPositionPrefix + ordinal(playerPlace);
    if (highlight_) highlight_->y = leaderboardRowY(playerPlace);
    keepLeftTextsClear();
}

void Hud::fadeInLeaderboard() {
    // Besides race day, the config's own leaderboard switch must be on and buildTopBar() must have
    // run.
    if (!raceDay_ || !config_.leaderboard || !leaderboard_) return;
    engine::TweenParams fade;
    fade.alpha = 1;
    fade.timeMs = hud::kLeaderboardFadeMs;
    context_.transitions.to(context_.owner, leaderboard_, std::move(fade));
}

void Hud::startBestLapBlink() {
    if (!lastLapText_) return;
    // Ends the earlier timer first; otherwise two timers would flip the same flag and the colours
    // would lose their rhythm.
    endBlink();
    blinkTimer_ = context_.timers.performWithDelay(
        context_.owner, hud::kBlinkTickMs,
        [this](const engine::TimerEvent& event) {
            // Tick 1 turns the text green and tick 2 white, so an even number of ticks, here 12,
            // ends on white.
            blinkGreen_ = !blinkGreen_;
            lastLapText_->color = blinkGreen_ ? hud::kBlinkGreen : hud::kWhite;
            // The timer is done after its last tick. Clearing the id makes blinking() false and
            // keeps a later endBlink() from cancelling a finished timer.
            if (event.count >= hud::kBlinkTicks) blinkTimer_ = 0;
        },
        hud::kBlinkTicks);
}

void Hud::endBlink() {
    if (blinkTimer_ != 0) context_.timers.cancel(blinkTimer_);
    blinkTimer_ = 0;
    blinkGreen_ = false;
    if (lastLapText_) lastLapText_->color = hud::kWhite;
}

// Unlike endBlink(), this touches neither the text nor the toggle, so the colour stays as the last
// tick left it.
void Hud::cancelTimers() {
    if (blinkTimer_ != 0) context_.timers.cancel(blinkTimer_);
    blinkTimer_ = 0;
}

void Hud::movePlayerDot(double dx, double dy) {
    moveDot(1, dx, dy);
}

void Hud::moveOpponentDot(int carNumber, double dx, double dy) {
    // Car 1 is turned away, so replayed motion can never shift the player's dot.
    if (carNumber != 1) moveDot(carNumber, dx, dy);
}

void Hud::moveDot(int carNumber, double dx, double dy) {
    if (!validCar(carNumber)) return;
    const auto& dot = dots_[slotOf(carNumber)];
    if (!dot) return;
    // The motion adds up on the dot, which holds no absolute world position: a step of 12 units
    // moves it 0.3 points, and a skipped step would leave it off by that much from then on.
    dot->x += dx / hud::kWorldPerMapPoint;
    dot->y += dy / hud::kWorldPerMapPoint;
}

const std::shared_ptr<engine::Image>& Hud::leaderboardIcon(int carNumber) const {
    // The result is a reference, so a number out of range needs an empty pointer that outlives the
    // call; a local one would dangle.
    static const std::shared_ptr<engine::Image> none;
    return validCar(carNumber) ? icons_[slotOf(carNumber)] : none;
}

const std::shared_ptr<engine::Image>& Hud::dot(int carNumber) const {
    static const std::shared_ptr<engine::Image> none;
    return validCar(carNumber) ? dots_[slotOf(carNumber)] : none;
}

}  // namespace race
