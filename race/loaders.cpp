/*
 * Runs the loading screen before a race and, on race day, gives each opponent the drive it will
 * replay. One RaceLoader class serves three modes, which differ only in the LoaderRules record it
 * is built with. create() draws the screen, empties the drives of an earlier race, lets
 * chooseLines() fill them anew, and then starts a two-tick timer that changes the tip and finally
 * goes to the next scene. The drives pass to that scene through the shared game globals.
 */
#include "race/loaders.h"

#include <array>
#include <cmath>
#include <type_traits>

#include "engine/core/console.h"
#include "race/race_config.h"
#include "race/replay.h"
#include "startup/assets.h"
#include "startup/split.h"

namespace race {

namespace {

static_assert(std::is_same_v<tracks::PathTexts, decltype(startup::Globals::Path)>,
              "CreatePaths writes the globals Path1 .. Path10");

// The initialisers are positional, so their order must match the fields of LoaderRules. The three
// records stay separate so that each mode reads its own stored keys.
const LoaderRules kWeekend{"loadrace", "game", "CurrentTrack", "Session", "IsRaining",
                           "Qualify",  false,  false,          -70,       -70,
                           40};
const LoaderRules kChampionship{"loadracex",
                                "gamex",
                                "ChampTrack",
                                "SessionChamp",
                                "IsRainingChamp",
                                "QualifyChamp",
                                true,
                                false,
                                -70,
                                -70,
                                40};
// The online mode has no stored keys. The null pointers are never used for a lookup, because
// create() tests the online flag before it reads the session and calls chooseLines() only on race
// day, which online never is.
const LoaderRules kOnline{"loadrace2", "game2", nullptr, nullptr, nullptr, nullptr,
                          false,       true,    -99,     -100,    20};

// Turns a stored value into an int only if that loses nothing: 3.0 gives 3, while 2.5, a
// non-number, NaN or infinity gives nothing. The limit of 1e9 keeps the cast within the range of a
// 32-bit int.
std::optional<int> wholeNumber(const engine::Value& value) {
    auto n = value.number();
    if (!n || !std::isfinite(*n) || std::floor(*n) != *n || std::abs(*n) > 1e9) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

const LoaderRules& loaderRules(LoaderMode mode) {
    switch (mode) {
        case LoaderMode::Championship:
            return kChampionship;
        case LoaderMode::Online:
            return kOnline;
        case LoaderMode::Weekend:
            break;
    }
    return kWeekend;
}

// The track is checked first, so callers may use it without a further test once a choice comes
// back. An empty difficulty is allowed: in the rain it is passed on as an empty level, and on a
// dry track it compares unequal to 2 and gives the ordinary lines.
std::optional<LineChoice> chooseRacingLines(std::optional<int> track, bool raining,
                                            std::optional<int> difficulty) {
    if (!track || *track < 1 || *track > kTrackCount) return std::nullopt;
    // In rain the stored difficulty is the level itself: 1 the rain lines, 2 the hard rain lines.
    if (raining) return LineChoice{tracks::PathsKind::PathsX, difficulty};
    // On a dry track difficulty 2 takes level 3 of the PathsX module, as levels 1 and 2 there are
    // the rain lines. Other values take the Paths module, which has no level.
    if (difficulty == 2) return LineChoice{tracks::PathsKind::PathsX, 3};
    return LineChoice{tracks::PathsKind::Paths, std::nullopt};
}

RaceLoader::RaceLoader(startup::GameState& game, LoaderMode mode, std::filesystem::path pathsDir)
    : game_(game), rules_(loaderRules(mode)), pathsDir_(std::move(pathsDir)) {}

// Works in two stages: it fills globals.Path with one text per grid slot, then hands each text to
// the opponent that qualified in that slot. It relies on create() having emptied OpGames, since it
// writes only to opponents it can match.
void RaceLoader::chooseLines(const engine::Box& scores) {
    auto& globals = game_.globals;
    const auto track = wholeNumber(scores.retrieve(rules_.trackKey));
    const bool raining = scores.retrieve(rules_.rainKey) == engine::Value(true);
    const auto choice =
        chooseRacingLines(track, raining, wholeNumber(scores.retrieve("Difficulty")));
    std::string moduleName = "racing lines";
    // Without a valid track no texts are written, and the matching below then works with whatever
    // globals.Path holds, which the last line of this method leaves empty after each run.
    if (choice) {
        moduleName = tracks::pathsModuleName(*track, choice->kind);
        const std::filesystem::path file = pathsDir_ / tracks::pathsFileName(*track, choice->kind);
        // The error code overload does not throw. If the size can't be read, the check is passed
        // over and the load below is tried.
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        if (!ec && bytes > kMaxPathsModuleBytes) {
            // Not even read: a module this size is no set of drives.
            engine::console(std::string(rules_.sceneName) + ": " + file.string() + " is " +
                            std::to_string(bytes) + " bytes, more than the " +
                            std::to_string(kMaxPathsModuleBytes) +
                            " a module may hold; every opponent stands still");
        } else {
            // Loaded here and dropped with this scope: only the eight chosen texts outlive it,
            // and only until they are split below.
            tracks::PathsModule module = tracks::loadPathsModule(pathsDir_, *track, choice->kind);
            // A fault is reported but does not stop the load; CreatePaths still runs on the
            // module.
            if (!module.valid())
                engine::console(std::string(rules_.sceneName) + ": " + module.fault +
                                "; opponents on slots without a line stand still");
            // The Paths kind draws on the app's random source, while PathsX is steered by the
            // level chosen above.
            if (choice->kind == tracks::PathsKind::Paths)
                tracks::CreatePaths(module, globals.Path, game_.app().random());
            else
                tracks::CreatePaths(module, globals.Path, choice->level);
        }
    }
    engine::ConsoleTally complaints(std::string(rules_.sceneName) + ": " + moduleName);

    // The opponent that qualified in slot i drives slot i's line. Kart ids compare as numbers; a
    // missing key matches nothing.
    for (int i = 1; i <= kCarCount; ++i) {
        // For slot 3 the key is "Car3Qualify" at the weekend and "Car3QualifyChamp" in the
        // championship.
        const auto slotKart =
            scores.retrieve("Car" + std::to_string(i) + rules_.qualifySuffix).number();
        if (!slotKart) continue;
        // Starts at 2 because car 1 is the player, so the line of the player's own slot goes
        // unused. The loop does not stop at a match: two opponents with the same kart id would
        // both get this line.
        for (int k = 2; k <= startup::kCars; ++k) {
            std::optional<double> kart;
            if (rules_.champField)
                kart = scores.retrieve("ChampKart" + std::to_string(k)).number();
            else if (const auto& op = globals.OpKart[static_cast<std::size_t>(k)])
                kart = *op;
            // slotKart holds a value at this point, so an opponent without a kart id compares
            // unequal and is skipped.
            if (kart != slotKart) continue;
            const auto& text = globals.Path[static_cast<std::size_t>(i)];
            auto& list = globals.OpGames[static_cast<std::size_t>(k)];
            list = text ? startup::splitit(*text, ",") : startup::ReplayList{};
            // The check runs before the race sees the list. A faulty drive is emptied for this
            // opponent alone, and the others keep theirs.
            if (auto why = driveFault(list)) {
                complaints.complain(std::string(rules_.sceneName) + ": " + moduleName +
                                    ", the line of grid slot " + std::to_string(i) + ": " + *why +
                                    "; that opponent stands still");
                list.clear();
            }
        }
    }
    // The texts have been split into lists by now. Dropping them frees their memory and keeps one
    // race's lines from reaching the next.
    for (auto& text : globals.Path) text.reset();
}

std::shared_ptr<engine::Group> RaceLoader::create(engine::SceneContext& context) {
    auto& app = game_.app();
    auto& globals = game_.globals;
    const engine::Box& scores = game_.scores();
    const bool online = rules_.onlineList;
    // The online test must come first: it short-circuits the lookup, whose key is null in that
    // mode. A session that is missing or not a whole number is not race day.
    const bool raceDay = !online && wholeNumber(scores.retrieve(rules_.sessionKey)) == 1;
    app.audio().stopAll();  // the menu music ends here

    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;
    const double cx = stage.contentWidth() / 2, cy = stage.contentHeight() / 2;
    // Images are stacked in the order they are made: the background, the dimming sheet over it,
    // then the tyre, the loading picture and the tips.
    stage.newImage(*group, std::string(assets::common::kMenuBackground), cx, cy, 480, 320);
    auto dim = stage.newRect(*group, cx, cy, 480, 320);
    dim->fill = engine::Color{0, 0, 0, 1};
    dim->alpha = 0.8;
    stage.newImage(*group, std::string(assets::loader::kTyreBackground), cx - 85,
                   cy + rules_.spinnerDy, 32, 32);
    auto tyre = stage.newImage(*group, std::string(assets::common::kTyre), cx - 85,
                               cy + rules_.spinnerDy, 30, 30);
    tyre->name = "tyre";
    stage.newImage(*group, std::string(assets::common::kLoading), cx + 25, cy + rules_.loadingDy,
                   200, 50);
    // One element more than there are tips, so that tip n sits at index n; index 0 stays null.
    std::array<std::shared_ptr<engine::Image>, assets::kTips + 1> tips;
    for (int n = 1; n <= assets::kTips; ++n) {
        auto tip = stage.newImage(*group, assets::tip(n), cx, cy + rules_.tipsDy, 400, 150);
        tip->name = "tip" + std::to_string(n);
        tip->alpha = 0;
        tips[static_cast<std::size_t>(n)] = tip;
    }

    // Must come before chooseLines(), which would otherwise leave an old drive with an opponent
    // that finds no line this time.
    if (online) {
        globals.OpGame.clear();
    } else {
        for (auto& list : globals.OpGames) list.clear();
    }
    if (raceDay) chooseLines(scores);

    // The second tip is the b-th of the five others, so the two always differ.
    firstTip_ = app.random().draw(1, assets::kTips);
    const int b = app.random().draw(1, assets::kTips - 1);
    // Skips over the first tip: if that is 3, a draw of 2 stays 2 and a draw of 3 becomes 4. Each
    // of the others is equally likely, with no need to draw again.
    secondTip_ = b < firstTip_ ? b : b + 1;
    tips[static_cast<std::size_t>(firstTip_)]->alpha = 1;

    const engine::OwnerId owner = context.owner;
    auto& frameListeners = context.frameListeners;
    const auto spinner = frameListeners.add(
        owner, [tyre](engine::FrameNumber) { tyre->rotation += kSpinDegreesPerFrame; });

    auto& transitions = context.transitions;
    auto& scenes = context.scenes;
    auto first = tips[static_cast<std::size_t>(firstTip_)];
    auto second = tips[static_cast<std::size_t>(secondTip_)];
    const std::string next = rules_.nextScene;
    // Fires twice: the first tick swaps the tips, the second leaves the scene. The callback holds
    // copies of the tips, the listener id and the scene name, so it reads no member of the loader
    // when it runs.
    context.timers.performWithDelay(
        owner, kTipMs,
        [=, &transitions, &frameListeners, &scenes](const engine::TimerEvent& event) {
            if (event.count == 1) {
                engine::TweenParams out;
                out.alpha = 0;
                out.timeMs = kTipFadeMs;
                transitions.to(owner, first, std::move(out));
                engine::TweenParams in;
                in.alpha = 1;
                in.timeMs = kTipFadeMs;
                // The delay equals the fade-out time, so the second tip starts to appear just as
                // the first is gone and the two never overlap.
                in.delayMs = kTipFadeMs;
                transitions.to(owner, second, std::move(in));
                return;
            }
            // Stops the tyre before the scene changes; the listener would otherwise go on turning
            // it during the cross-fade.
            frameListeners.remove(spinner);
            scenes.gotoScene(next);  // cross-fade
        },
        2);

    // An empty function replaces the earlier back handler, so calling it during loading does
    // nothing.
    if (startup::Globals::IsAndroid) globals.backFunc = [] {};
    return group;
}

void registerRaceLoaders(startup::GameState& game) {
    const auto pathsDir = game.app().files().dir(engine::Dir::Resources) / "tracks";
    for (LoaderMode mode : {LoaderMode::Weekend, LoaderMode::Championship, LoaderMode::Online}) {
        // The factory makes a new loader each time it is called, so no tip choice carries over. It
        // holds the game by reference, which must therefore outlive the registration, but its own
        // copy of the folder path and the mode.
        game.app().scenes().registerScene(loaderRules(mode).sceneName, [&game, mode, pathsDir] {
            return std::make_unique<RaceLoader>(game, mode, pathsDir);
        });
    }
}

}  // namespace race
