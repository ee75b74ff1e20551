/*
 * Connects the races to the program: it registers each scene under its name with a factory, and it
 * can open a race straight from the command line. For the latter, takeRaceOptions removes and
 * checks its own arguments, and openRaceEntry writes the choices to the score store and goes to
 * the loading scene. The race scenes are handed no choices directly; each gets a function that
 * builds its config from the scores and globals, so these must be filled in before the scene
 * change. Registration has to come before openRaceEntry, which names scenes registered here.
 */
#include "race/register.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/console.h"
#include "race/loaders.h"
#include "race/race_config.h"
#include "race/recorder.h"

namespace race {

// The factories hold the game by reference and the options by copy: the game must live as long as
// scenes can be made, while the local options may go. A config function reads the scores and
// globals when it is called, so choices made after registration still count.
void registerRaceScenes(startup::GameState& game, RaceRegistration registration) {
    RaceSceneOptions options;
    options.trace = registration.trace;
    // One race scene; the variants differ only in the keys their config reads.
    game.app().scenes().registerScene(kWeekendRaceScene, [&game, options] {
        return std::make_unique<RaceScene>(
            game,
            [](startup::GameState& state) {
                return weekendRaceConfig(state.scores(), state.globals);
            },
            options);
    });
    game.app().scenes().registerScene(kChampionshipRaceScene, [&game, options] {
        return std::make_unique<RaceScene>(
            game,
            [](startup::GameState& state) {
                return championshipRaceConfig(state.scores(), state.globals);
            },
            options);
    });
    game.app().scenes().registerScene(kOnlineRaceScene, [&game, options] {
        return std::make_unique<RaceScene>(
            game,
            [](startup::GameState& state) {
                return onlineRaceConfig(state.scores(), state.globals);
            },
            options);
    });
    game.app().scenes().registerScene(kRecorderRaceScene, [&game, options] {
        return std::make_unique<RaceScene>(
            game,
            [](startup::GameState& state) {
                return recorderRaceConfig(state.scores(), state.globals);
            },
            options);
    });
    game.app().scenes().registerScene(kRecorderStartScene,
                                      [&game] { return std::make_unique<RecorderStart>(game); });
    registerRaceLoaders(game);
}

namespace {

// Accepts the text only if from_chars uses up all of it, so an empty text, "3x", " 3" and "+3"
// give nothing, as does a number too large for int. With limits 1..10, "10" gives 10 and "11"
// gives nothing.
std::optional<int> wholeIn(const std::string& text, int lo, int hi) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < lo || value > hi) return std::nullopt;
    return value;
}

}  // namespace

// Leaves the arguments it does not know in args, in their old order. An error does not end the
// loop, so its own arguments are removed even when the result carries an error.
RaceEntryOptions takeRaceOptions(std::vector<std::string>& args) {
    RaceEntryOptions options;
    std::vector<std::string> rest;
    auto fail = [&](std::string why) {
        // The first error is kept, since later ones may only follow from it.
        if (options.error.empty()) options.error = std::move(why);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Allows "--race=3" beside "--race 3". The split is at the first equals sign, so
        // "--trace=a=b" gives the file name "a=b". "--race=" counts as having an empty value and
        // fails the number check instead of taking the next argument.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--recorder") {
            // A switch: it takes no value.
            if (value) fail("--recorder takes no value");
            options.recorder = true;
            continue;
        }
        const bool ours =
            name == "--race" || name == "--session" || name == "--kart" || name == "--trace";
        if (!ours) {
            // Pushes the argument as it came, not the name, which may have lost its "=value" part
            // by now.
            rest.push_back(args[i]);
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                fail(name + " needs a value");
                continue;
            }
            // Moving i on keeps the value from being read as an argument of its own in the next
            // round.
            value = args[++i];
        }
        // A refused number leaves its option unset besides recording the error.
        auto number = [&](int lo, int hi) {
            auto n = wholeIn(*value, lo, hi);
            if (!n)
                fail(name + " takes a whole number " + std::to_string(lo) + ".." +
                     std::to_string(hi) + ", not \"" + *value + "\"");
            return n;
        };
        if (name == "--race") options.track = number(1, kTrackCount);
        if (name == "--session") options.session = number(kRaceDay, kFreePractice);
        if (name == "--kart") options.kart = number(1, kTeamCount);
        if (name == "--trace") {
            if (value->empty()) fail("--trace needs a file name");
            options.tracePath = *value;
        }
    }
    // Checked after the loop, so the options may come in any order. After "--race 99 --kart 5" the
    // track is unset too, but the range error is the one reported.
    if ((options.session || options.kart) && !options.track && options.ok())
        fail("--session and --kart go with --race");
    if (options.recorder && (options.track || options.session || options.kart) && options.ok())
        fail("--recorder goes without --race, --session and --kart");
    args = std::move(rest);
    return options;
}

// The ranges are written into the text by hand, so a change of kTrackCount or kTeamCount must be
// repeated here.
std::string raceUsageText() {
    return "test entry (the game itself starts at the main menu):\n"
           "  --race T            open the race on track T (1..10) through its loading screen\n"
           "  --session S         with --race: \"Session\" S (1 race day, 2 qualifying,\n"
           "                      3 practice, 4 free practice)\n"
           "  --kart K            with --race: drive team K (1..13)\n"
           "  --recorder          open the path recorder's start screen (write)\n"
           "  --trace FILE        one line per race frame from GO: frame, run, x, y, travel\n"
           "                      and drawn heading, speed, steer input, on-track count\n";
}

namespace {

// Race day straight from the command line has had no qualifying: unless the stored one names
// exactly this field, the cars start in car order, so each opponent still finds its slot and its
// racing line.
void ensureRaceDayGrid(startup::GameState& game) {
    engine::Box& scores = game.scores();
    auto& opKart = game.globals.OpKart;
    // The stored team counts only if it is whole and within 1..kTeamCount; otherwise, or with
    // nothing stored, the player is taken as team 1.
    const auto stored = scores.retrieve("CurrentKart").number();
    const bool team =
        stored && *stored >= 1 && *stored <= kTeamCount && std::floor(*stored) == *stored;
    const int player = team ? static_cast<int>(*stored) : 1;

    std::vector<double> field;  // car 1..8: the team of each car
    field.push_back(player);
    for (int k = 2; k <= kCarCount; ++k) {
        const auto& kart = opKart[static_cast<std::size_t>(k)];
        // An opponent without a kart enters as 0, which is no team's number, and the loop further
        // down gives it one.
        field.push_back(kart ? *kart : 0);
    }
    std::vector<double> grid;
    bool gridComplete = true;
    for (int p = 1; p <= kCarCount; ++p) {
        auto team = scores.retrieve("Car" + std::to_string(p) + "Qualify").number();
        gridComplete = gridComplete && team.has_value();
        grid.push_back(team.value_or(-1));
    }
    // Sorted copies tell whether both lists hold the same teams in whatever order: field 1, 5, 3
    // matches grid 3, 1, 5. The field itself must stay unsorted, because its index says which car
    // a team belongs to.
    auto sortedField = field, sortedGrid = grid;
    std::sort(sortedField.begin(), sortedField.end());
    std::sort(sortedGrid.begin(), sortedGrid.end());
    // Once sorted, equal teams are neighbours. A team found twice would not tell which of its cars
    // a grid slot means.
    const bool fieldDistinct =
        std::adjacent_find(sortedField.begin(), sortedField.end()) == sortedField.end();
    // A stored qualifying of this field is kept as it is, including its order.
    if (gridComplete && fieldDistinct && sortedField == sortedGrid) return;

    // An opponent of the player's own team (or of no team) takes a free team; 13 is never
    // handed out.
    std::string changed;
    for (int k = 2; k <= kCarCount; ++k) {
        auto& kart = opKart[static_cast<std::size_t>(k)];
        const bool clash = !kart || *kart < 1 || *kart > kTeamCount || *kart == player;
        if (!clash) continue;
        // Takes the lowest team not in the field. With the player on 3, OpKart2 also 3 and the
        // others on 1, 2, 4, 5, 6 and 7, car 2 gets 8. Eight cars cannot use up the twelve
        // candidates, so one is always found.
        for (int team = 1; team < kTeamCount; ++team) {
            if (std::find(field.begin(), field.end(), team) != field.end()) continue;
            engine::console("race entry: OpKart" + std::to_string(k) + " " +
                            (kart ? std::to_string(*kart) : std::string("nothing")) +
                            " clashes with the field; team " + std::to_string(team) + " instead");
            kart = team;
            // Entered at once, so that the next clash does not pick the same team.
            field[static_cast<std::size_t>(k - 1)] = team;
            break;
        }
    }
    opKart[1] = player;
    std::string order;
    // Car p goes on slot p, so the index p - 1 serves as car and slot alike, and the player, first
    // in the field, gets position 1 below.
    for (int p = 1; p <= kCarCount; ++p) {
        const int team = static_cast<int>(field[static_cast<std::size_t>(p - 1)]);
        scores.store("Car" + std::to_string(p) + "Qualify", team);
        order += (p > 1 ? " " : "") + std::to_string(team);
    }
    scores.store("MyPosition", 1);
    engine::console(
        "race entry: no qualifying of this field is stored; the grid is in car order (teams " +
        order + "), the player on slot 1");
}

}  // namespace

// The recorder branch writes nothing to the scores, and without a track the call does nothing.
void openRaceEntry(startup::GameState& game, const RaceEntryOptions& options) {
    engine::SceneOptions noTransition;
    noTransition.effect = engine::SceneEffect::None;
    if (options.recorder) {
        // No screen of the game leads to the recorder; this is its only door.
        game.app().scenes().gotoScene(kRecorderStartScene, noTransition);
        return;
    }
    if (!options.track) return;
    engine::Box& scores = game.scores();
    // The stores come before the grid check, which reads "CurrentKart" back. An option that was
    // not given leaves the stored value in force.
    scores.store("CurrentTrack", *options.track);
    if (options.session) scores.store("Session", *options.session);
    if (options.kart) scores.store("CurrentKart", *options.kart);
    // Asks the store and not the option, so a race day left from an earlier run gets its grid
    // checked too when --session is absent.
    if (scores.retrieve("Session") == engine::Value(kRaceDay)) ensureRaceDayGrid(game);
    scores.save();
    game.app().scenes().gotoScene(kLoadRaceScene, noTransition);
}

}  // namespace race
