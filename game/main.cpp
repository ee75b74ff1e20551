// The game binary: builds the App from the command line, registers the scenes of every folder
// (start-up's own, the races, the screens) and runs it. This is the one place that sees them all;
// start-up opens `menu` by name.
//
// The race options (`--race T` and its companions, race/register.h) are the game's own: they are
// taken out of the arguments before the engine parses the rest.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "online/register.h"
#include "race/register.h"
#include "screens/field.h"
#include "screens/register.h"
#include "screens/screen_kit.h"
#include "startup/settings_table.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    race::RaceEntryOptions raceOptions = race::takeRaceOptions(args);
    engine::AppOptions options = engine::parseArguments(args, engine::executableDirectory());
    const std::string usage = engine::usageText() + race::raceUsageText();
    if (options.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (!raceOptions.ok() && options.ok()) options.error = raceOptions.error;
    if (!options.ok()) {
        std::fprintf(stderr, "drovik-racing: %s\n\n%s", options.error.c_str(), usage.c_str());
        return 2;
    }
    engine::App app(std::move(options), startup::settingsDefaults());

    race::RaceRegistration races;
    if (!raceOptions.tracePath.empty())
        races.trace = std::make_shared<race::RaceTrace>(raceOptions.tracePath);
    startup::StartupOptions startupOptions;
    startupOptions.registerScenes = [&races](startup::GameState& game) {
        race::registerRaceScenes(game, races);
        screens::registerScreens(game);
        online::registerOnlineScreens(game);
    };
    // Declared after the app so that the game's state goes first.
    auto game = startup::runStartup(app, std::move(startupOptions));
    // The test entry passes over the track choice, which draws the weekend's field: without one
    // a practice or qualifying could not be classified.
    if (raceOptions.track && !raceOptions.recorder)
        screens::DrawWeekendField(
            *game, raceOptions.kart.value_or(
                       static_cast<int>(screens::storedWhole(game->scores(), "CurrentKart", 1))));
    race::openRaceEntry(*game, raceOptions);
    return app.run();
}
