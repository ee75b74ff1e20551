/*
 * Binds the name of each online scene to a factory that builds its screen, and holds back a scene
 * change while a cross-fade is running. The screens are built later, when a factory is called;
 * here only the server client is made. Factories whose screens talk to the server share that
 * client, and the others take just the game state.
 */
#include "online/register.h"

#include <memory>

#include "engine/app/app.h"
#include "online/download.h"
#include "online/game_server.h"
#include "online/hd_pack.h"
#include "online/multi.h"
#include "online/race_lists.h"
#include "online/raceover2.h"
#include "online/selecttrack2.h"
#include "online/signup.h"
#include "online/upload.h"
#include "online/uploadwrite.h"
#include "screens/screen_kit.h"

namespace online {

namespace {

// How often a change that waits for a running cross-fade looks again.
constexpr double kFadeRetryMs = 50;

}  // namespace

// Each factory holds `game` by reference, so it has to outlive the registrations.
void registerOnlineScreens(startup::GameState& game) {
    engine::App& app = game.app();
    // The factories below copy this pointer, and those copies keep the client alive after the
    // function returns. A capture by reference would point at a dead local.
    auto server =
        std::make_shared<GameServer>(app.http(), app.events(), app.settings(), app.files());
    engine::SceneManager& scenes = app.scenes();
    scenes.registerScene(kHdOfferScene, [&game] { return std::make_unique<HdOffer>(game); });
    scenes.registerScene(kHdZipScene,
                         [&game, server] { return std::make_unique<HdZipDownload>(game, server); });
    scenes.registerScene(
        kHdTileScene, [&game, server] { return std::make_unique<HdTileDownload>(game, server); });
    scenes.registerScene(kHdTarScene,
                         [&game, server] { return std::make_unique<HdTarDownload>(game, server); });
    // One class serves `signup` and `update`; the mode given here decides whether a sign-up
    // request goes out and where back leads.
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
    scenes.registerScene(kUploadScene,
                         [&game, server] { return std::make_unique<Upload>(game, server); });
    scenes.registerScene(kUploadCompleteScene,
                         [&game] { return std::make_unique<UploadComplete>(game); });
    scenes.registerScene(kUploadErrorScene,
                         [&game] { return std::make_unique<UploadError>(game); });
    scenes.registerScene(kUploadRuleScene, [&game] { return std::make_unique<UploadRule>(game); });
    scenes.registerScene(kCreateTrackScene,
                         [&game] { return std::make_unique<SelectTrack2>(game); });
    scenes.registerScene(kOnlineResultScene, [&game] { return std::make_unique<RaceOver2>(game); });
    scenes.registerScene(kUploadWriteScene,
                         [&game, server] { return std::make_unique<UploadWrite>(game, server); });
}

// Looks again every 50 ms until no change is running. With 120 ms of a fade left, the looks at 0,
// 50 and 100 ms find it busy and the one at 150 ms opens the scene.
void openWhenFree(engine::SceneContext& context, const std::string& scene) {
    if (!context.scenes.isChanging()) {
        screens::goTo(context, scene);
        return;
    }
    // The name is copied because the caller's string may be a temporary that is gone when the
    // timer fires; `context` is held by reference and must still exist then.
    context.timers.performWithDelay(context.owner, kFadeRetryMs, [&context, scene](const auto&) {
        openWhenFree(context, scene);
    });
}

}  // namespace online
