#include "online/register.h"

#include <memory>

#include "engine/app/app.h"
#include "online/download.h"
#include "online/game_server.h"
#include "online/multi.h"
#include "online/race_lists.h"
#include "online/signup.h"
#include "screens/screen_kit.h"

namespace online {

namespace {

// How often a change that waits for a running cross-fade looks again.
constexpr double kFadeRetryMs = 50;

}  // namespace

void registerOnlineScreens(startup::GameState& game) {
    engine::App& app = game.app();
    auto server =
        std::make_shared<GameServer>(app.http(), app.events(), app.settings(), app.files());
    engine::SceneManager& scenes = app.scenes();
    scenes.registerScene(kSignupScene, [&game, server] {
        return std::make_unique<AccountScreen>(game, server, AccountScreen::Mode::SignUp);
    });
    scenes.registerScene(kUpdateScene, [&game, server] {
        return std::make_unique<AccountScreen>(game, server, AccountScreen::Mode::Update);
    });
    scenes.registerScene(kMultiScene, [&game] { return std::make_unique<Multi>(game); });
    scenes.registerScene(kDownloadRaceScene, [&game, server] {
        return std::make_unique<RaceLists>(game, server, RaceLists::Mode::ByTrack);
    });
    scenes.registerScene(kSearchRaceScene, [&game, server] {
        return std::make_unique<RaceLists>(game, server, RaceLists::Mode::ByUserName);
    });
    scenes.registerScene(kDownloadScene,
                         [&game, server] { return std::make_unique<Download>(game, server); });
}

void openWhenFree(engine::SceneContext& context, const std::string& scene) {
    if (!context.scenes.isChanging()) {
        screens::goTo(context, scene);
        return;
    }
    context.timers.performWithDelay(context.owner, kFadeRetryMs, [&context, scene](const auto&) {
        openWhenFree(context, scene);
    });
}

}  // namespace online
