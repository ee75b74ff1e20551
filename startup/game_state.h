// The game's shared state for one launch: the globals, the sound handles, the box "scores" and
// the advert layer. Start-up builds it (runStartup) and keeps nothing else anywhere: no scene
// finds it through a global. A scene receives it from its factory:
//
//   app.scenes().registerScene("menu", [&game] { return std::make_unique<Menu>(game); });
//
// and keeps the reference for its callbacks; the engine's modules stay reachable through the
// scene's SceneContext (or game.app()).
//
// Lifetime: build it after the App and destroy it before the App (declare it after the App).
// Its destructor leaves the scene on screen, since scenes hold references to it, and releases
// everything start-up registered for the launch.
#pragma once

#include <memory>

#include "engine/app/app.h"
#include "startup/adverts.h"
#include "startup/globals.h"
#include "startup/sounds.h"

namespace startup {

struct StartupOptions;

class GameState {
  public:
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    engine::App& app() { return app_; }
    // Owner of what start-up registers for the whole launch (the key listener, advert timers and
    // requests). Not a scene's owner, so a scene change never releases it.
    engine::OwnerId owner() const { return owner_; }

    Globals globals;
    Sounds sounds;

    // The box "scores". Valid once start-up has opened it (before any scene is built).
    engine::Box& scores() { return *scores_; }
    // `showAd`, `HideAds`. Valid once start-up has set adverts up (before `menu` opens).
    Adverts& adverts() { return *adverts_; }

  private:
    explicit GameState(engine::App& app);
    friend std::unique_ptr<GameState> runStartup(engine::App& app, StartupOptions options);

    engine::App& app_;
    engine::OwnerId owner_;
    engine::Box* scores_ = nullptr;
    std::unique_ptr<Adverts> adverts_;
};

}  // namespace startup
