#include "race/register.h"

#include <charconv>

#include "race/race_config.h"

namespace race {

void registerRaceScenes(startup::GameState& game, RaceRegistration registration) {
    RaceSceneOptions options;
    options.trace = registration.trace;
    game.app().scenes().registerScene(kWeekendRaceScene, [&game, options] {
        return std::make_unique<RaceScene>(
            game,
            [](startup::GameState& state) {
                return weekendRaceConfig(state.scores(), state.globals);
            },
            options);
    });
}

namespace {

std::optional<int> wholeIn(const std::string& text, int lo, int hi) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < lo || value > hi) return std::nullopt;
    return value;
}

}  // namespace

RaceEntryOptions takeRaceOptions(std::vector<std::string>& args) {
    RaceEntryOptions options;
    std::vector<std::string> rest;
    auto fail = [&](std::string why) {
        if (options.error.empty()) options.error = std::move(why);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const bool ours =
            name == "--race" || name == "--session" || name == "--kart" || name == "--trace";
        if (!ours) {
            rest.push_back(args[i]);
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                fail(name + " needs a value");
                continue;
            }
            value = args[++i];
        }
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
    if ((options.session || options.kart) && !options.track && options.ok())
        fail("--session and --kart go with --race");
    args = std::move(rest);
    return options;
}

std::string raceUsageText() {
    return "test entry (until the menus exist; kept for tests):\n"
           "  --race T            open the race on track T (1..10) after start-up\n"
           "  --session S         with --race: \"Session\" S (1 race day, 2 qualifying,\n"
           "                      3 practice, 4 free practice)\n"
           "  --kart K            with --race: drive team K (1..13)\n"
           "  --trace FILE        one line per race frame from GO: frame, run, x, y, travel\n"
           "                      and drawn heading, speed, steer input, on-track count\n";
}

void openRaceEntry(startup::GameState& game, const RaceEntryOptions& options) {
    if (!options.track) return;
    engine::Box& scores = game.scores();
    scores.store("CurrentTrack", *options.track);
    if (options.session) scores.store("Session", *options.session);
    if (options.kart) scores.store("CurrentKart", *options.kart);
    scores.save();
    engine::SceneOptions noTransition;
    noTransition.effect = engine::SceneEffect::None;
    game.app().scenes().gotoScene(kWeekendRaceScene, noTransition);
}

}  // namespace race
