// The race's heads-up display: the texts in the top bar (lap, position or session label, time,
// last and best lap), the leaderboard of race day and the minimap with the cars' dots.
//
// Everything lies in the scene group above the camera group, so it neither zooms nor shakes. It
// is built in three steps at their places in the race's build order and afterwards only changes
// texts, colours, positions and alphas; it keeps no score of its own: the scene hands it what
// the lap book says. The best-lap blink is a timer under the scene's owner, also cancelled by
// cancelTimers(), which the scene's one clean-up runs.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/loop/timers.h"
#include "race/lap_book.h"
#include "race/race_config.h"

namespace engine {
struct SceneContext;
}

namespace race {

// Content points of the 480x320 screen; every element is centred on its position unless said.
namespace hud {
inline constexpr double kFontSize = 9;  // every HUD text, white, the system font
inline constexpr double kTopBarWidth = 800, kTopBarHeight = 40, kTopBarAlpha = 0.6;  // top at 0
inline constexpr double kTopBarX = 240;
inline constexpr double kLeftTextX = 90;        // lap text, position text, session label
inline constexpr double kUpperRowY = 12;        // lap, last lap
inline constexpr double kLowerRowY = 28;        // position or session label, best lap
inline constexpr double kLapTimesRightX = 200;  // right edge of the last and best lap
inline constexpr double kTimeX = 320, kTimeY = 20;
// Least space between a left text and the lap time beside it. DejaVu Sans at 9 points is wide
// (wider still where a small window hints its glyphs): a left text that would run into its lap
// time moves left of its place, never right.
inline constexpr double kColumnGap = 10;

// Leaderboard (race day, from the player's first counted crossing).
inline constexpr double kPanelLeft = 0, kPanelTop = 110;
inline constexpr double kPanelWidth = 50, kPanelHeight = 125, kPanelAlpha = 0.6;
inline constexpr double kFirstRowY = 120, kRowSpacing = 15;  // row p at 120 + 15 (p - 1)
inline constexpr double kRowNumberX = 15;
inline constexpr double kRowIconX = 30, kIconWidth = 26, kIconHeight = 13;
inline constexpr double kHighlightWidth = 50, kHighlightHeight = 15, kHighlightAlpha = 0.3;
inline constexpr double kLeaderboardFadeMs = 1000;

// Minimap: the 2000x2000 world drawn 50x50, so 40 world units are one point on the map.
inline constexpr double kMinimapX = 30, kMinimapY = 80, kMinimapSide = 50;
inline constexpr double kDotSide = 10;
inline constexpr double kFirstDotX = 40, kFirstDotY = 90;  // grid slot 1
inline constexpr double kEvenSlotDotDrop = 2;              // even slots stand in the second row
inline constexpr double kWorldPerMapPoint = 40;

// Best-lap blink of the last-lap text: 12 toggles 200 ms apart, green first, ending white.
inline constexpr int kBlinkTicks = 12;
inline constexpr double kBlinkTickMs = 200;
inline const engine::Color kBlinkGreen = engine::Color::rgb255(90, 255, 140);
inline const engine::Color kWhite{1, 1, 1, 1};
}  // namespace hud

// A point of the screen, content points.
struct ScreenPoint {
    double x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Row p's y on the leaderboard (p = 1..8).
double leaderboardRowY(int place);
// Where the minimap dot of a car starting in grid slot 1..8 stands at the build: one point right
// per slot, two lower in the second row.
ScreenPoint minimapDotStart(int gridSlot);

class Hud {
  public:
    // Reads the laps, the session, the grid ordinal, the label, the track and the teams and
    // slots of the cars from `config`, which must outlive the HUD.
    Hud(engine::SceneContext& context, const RaceConfig& config);
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Build step 25: the top bar, the leaderboard (panel, highlight, eight rows; alpha 0), the
    // position text and the session label.
    void buildTopBar(engine::Group& sceneGroup);
    // Build step 28: the time, lap, last-lap and best-lap texts.
    void buildLapTexts(engine::Group& sceneGroup);
    // Build step 31: the minimap, the opponents' dots (shown on race day) and the player's dot.
    void buildMinimap(engine::Group& sceneGroup);

    // --- What the lap book says ---
    void showTime(const std::string& clockText);  // "Time: " + text
    void showLap(int lap);                        // "Lap: " + lap + "/" + laps
    void showLastLap(int lapFrames);              // "Last Lap: " + its ClockText
    void showBestLap(const std::string& clockText);
    // Places by car number ([c] the place of car c): each car's icon to its row, the position
    // text, the highlight to the player's row. Hidden elements too.
    void showPositions(const std::array<int, kLapBookCars + 1>& positions);
    // The leaderboard fades in over 1000 ms (race day only; otherwise nothing).
    void fadeInLeaderboard();
    // Restarts the blink of the last-lap text; a blink still running is ended white first.
    void startBestLapBlink();
    bool blinking() const { return blinkTimer_ != 0; }
    // The clean-up: the blink stops where it is.
    void cancelTimers();

    // --- Minimap ---
    // The car's motion this frame in world units; the dot moves a fortieth of it.
    void movePlayerDot(double dx, double dy);
    // An opponent's (car 2..8) replayed displacement in world units.
    void moveOpponentDot(int carNumber, double dx, double dy);

    // --- What was built (tests, the other units) ---
    const std::shared_ptr<engine::Rect>& topBar() const { return topBar_; }
    const std::shared_ptr<engine::Text>& lapText() const { return lapText_; }
    const std::shared_ptr<engine::Text>& positionText() const { return positionText_; }
    const std::shared_ptr<engine::Text>& sessionLabel() const { return sessionLabel_; }
    const std::shared_ptr<engine::Text>& lastLapText() const { return lastLapText_; }
    const std::shared_ptr<engine::Text>& bestLapText() const { return bestLapText_; }
    const std::shared_ptr<engine::Text>& timeText() const { return timeText_; }
    const std::shared_ptr<engine::Group>& leaderboard() const { return leaderboard_; }
    const std::shared_ptr<engine::Rect>& highlight() const { return highlight_; }
    // Car c's (1..8) icon on the leaderboard and dot on the minimap (no dot for a car the race
    // has not).
    const std::shared_ptr<engine::Image>& leaderboardIcon(int carNumber) const;
    const std::shared_ptr<engine::Image>& dot(int carNumber) const;
    const std::shared_ptr<engine::Image>& minimap() const { return minimap_; }

  private:
    std::shared_ptr<engine::Text> text(engine::Group& parent, const std::string& content, double x,
                                       double y, const std::string& name);
    void endBlink();
    void moveDot(int carNumber, double dx, double dy);
    void keepLeftTextsClear();

    engine::SceneContext& context_;
    const RaceConfig& config_;
    bool raceDay_;

    std::shared_ptr<engine::Rect> topBar_;
    std::shared_ptr<engine::Group> leaderboard_;
    std::shared_ptr<engine::Rect> panel_, highlight_;
    std::array<std::shared_ptr<engine::Text>, kLapBookCars> rowNumbers_;
    std::array<std::shared_ptr<engine::Image>, kLapBookCars> icons_;  // [c - 1]: car c
    std::shared_ptr<engine::Text> lapText_, positionText_, sessionLabel_, lastLapText_,
        bestLapText_, timeText_;
    std::shared_ptr<engine::Image> minimap_;
    std::array<std::shared_ptr<engine::Image>, kLapBookCars> dots_;  // [c - 1]: car c

    engine::TimerId blinkTimer_ = 0;
    bool blinkGreen_ = false;  // the toggle: the last-lap text starts white
};

}  // namespace race
