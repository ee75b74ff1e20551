// The game binary: builds the App from the command line and runs it.
#include <cstdio>

#include "engine/app/app.h"
#include "startup/settings_table.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    engine::AppOptions options = engine::parseOptions(argc, argv);
    if (options.help) {
        std::fputs(engine::usageText().c_str(), stdout);
        return 0;
    }
    if (!options.ok()) {
        std::fprintf(stderr, "drovik-racing: %s\n\n%s", options.error.c_str(),
                     engine::usageText().c_str());
        return 2;
    }
    engine::App app(std::move(options), startup::settingsDefaults());
    // Declared after the app so that the game's state goes first.
    auto game = startup::runStartup(app);
    return app.run();
}
