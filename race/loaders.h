// The race loaders `loadrace` (weekend, opens `game`), `loadracex` (championship, opens `gamex`)
// and `loadrace2` (online, opens `game2`): one loading screen of 12 seconds before a race.
//
// At its build a loader reads its keys, stops every audio channel, builds the screen (spinning
// tyre, loading image, two of six tips), empties the replay lists the race will fill and, on
// race day, gives every opponent its racing line: the track's paths or pathsx module chooses one
// stored drive per grid slot (tracks/paths.h) and the opponent that qualified p-th gets the
// split drive of slot p. The line texts are released at once, so a race holds only the seven
// replay lists. One 6000 ms timer fires twice: the tips change after 6 s, the race opens with a
// cross-fade after 12 s. The back key does nothing here.
//
// The three differ only in data (LoaderRules): the keys they read, the lists they empty, the
// next scene and where the screen puts the spinner, the loading image and the tips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"
#include "tracks/paths.h"

namespace race {

inline constexpr const char* kLoadRaceScene = "loadrace";
inline constexpr const char* kLoadRaceChampScene = "loadracex";
inline constexpr const char* kLoadRaceOnlineScene = "loadrace2";

enum class LoaderMode { Weekend, Championship, Online };

// A racing-line module larger than this is refused unread: a few times the largest one made.
inline constexpr std::uintmax_t kMaxPathsModuleBytes = 4 * 1024 * 1024;

struct LoaderRules {
    const char* sceneName;
    const char* nextScene;
    // Race-day keys; null where the mode reads none (online).
    const char* trackKey;
    const char* sessionKey;
    const char* rainKey;
    const char* qualifySuffix;  // "Car" + i + suffix: the kart in grid slot i
    bool champField;            // karts of opponents 2..8 from "ChampKart<k>", else `OpKart<k>`
    bool onlineList;            // empties `OpGame` only (else `OpGame1` .. `OpGame8`)
    // Offsets from the content centre, content points.
    double spinnerDy, loadingDy, tipsDy;
};
const LoaderRules& loaderRules(LoaderMode mode);

// The race-day choice of lines: which module of the track and, for pathsx, the level. Nothing
// for a track outside 1..10. `difficulty` is the stored "Difficulty" (whole numbers only).
struct LineChoice {
    tracks::PathsKind kind = tracks::PathsKind::Paths;
    std::optional<int> level;  // pathsx only
    bool operator==(const LineChoice&) const = default;
};
std::optional<LineChoice> chooseRacingLines(std::optional<int> track, bool raining,
                                            std::optional<int> difficulty);

class RaceLoader : public engine::Scene {
  public:
    // Timing of the screen.
    static constexpr double kTipMs = 6000;     // each tip's time on screen; the timer's delay
    static constexpr double kTipFadeMs = 200;  // the tips' cross-over
    static constexpr double kSpinDegreesPerFrame = 15;

    // `pathsDir`: where the racing-line modules lie (<resources>/tracks).
    RaceLoader(startup::GameState& game, LoaderMode mode, std::filesystem::path pathsDir);
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    // The tips chosen at the build, 1..6: first shown, then second.
    int firstTip() const { return firstTip_; }
    int secondTip() const { return secondTip_; }

  private:
    void chooseLines(const engine::Box& scores);

    startup::GameState& game_;
    const LoaderRules& rules_;
    std::filesystem::path pathsDir_;
    int firstTip_ = 1, secondTip_ = 2;
};

// Registers the three loaders with the scene manager.
void registerRaceLoaders(startup::GameState& game);

}  // namespace race
