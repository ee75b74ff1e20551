/*
 * Takes the game from a bare App to its first scene. runStartup creates the GameState, fills its
 * globals, sounds, score box and adverts in turn, asks for the menu and hands the state to the
 * caller. Callbacks registered on the way refer to that state, so it must stay alive while the app
 * can call them.
 */
#include "startup/startup.h"

#include <ctime>

#include "startup/ad.h"
#include "startup/key_listener.h"
#include "startup/score_defaults.h"
#include "startup/sprite.h"
#include "startup/zun.h"

namespace startup {

engine::Letterbox screenLetterbox(const engine::AppOptions& options) {
    return engine::Letterbox::fit(options.windowWidth, options.windowHeight);
}

std::unique_ptr<GameState> runStartup(engine::App& app, StartupOptions options) {
    std::unique_ptr<GameState> state(new GameState(app));
    GameState& game = *state;

    app.device().setStatusBarHidden(true);

    registerSpriteScene(app.scenes());
    registerAdScene(game);
    registerZunScene(game);
    if (options.registerScenes) options.registerScenes(game);

    game.globals = Globals{};

    // A run given --seed stays reproducible; otherwise the clock, in whole seconds.
    std::uint64_t seed =
        app.options().seed.value_or(static_cast<std::uint64_t>(std::time(nullptr)));
    // The draw below moves the new sequence on by one; without it the numbers of a run with a
    // given --seed would shift.
    app.random().reseed(seed);
    (void)app.random().draw(0, 255);

    game.globals.WriteFile = false;

    game.sounds = loadSounds(app.audio(), app.files().dir(engine::Dir::Resources));

    engine::Box& scores = app.store().box(kScoresBox);
    game.scores_ = &scores;
    writeDefaultGroups(scores, 1, 8);
    game.globals.CarsPracticePositions = {1, 2, 3, 4, 5, 6, 7, 8};
    writeDefaultGroups(scores, 9, 19);
    countLaunch(scores);
    writeDefaultGroups(scores, 21, 22);
    scores.save();

    // options.ads is moved out here, so nothing after this may use it.
    game.adverts_ = std::make_unique<Adverts>(
        app, game.owner(), game.globals, std::move(options.ads), readAdSettings(app.settings()));
    game.adverts_->startConsentLookup();
    game.adverts_->startVideoService();

    if (Globals::IsAndroid) {
        game.globals.backFunc = nullptr;
        // Capturing game by reference survives the return: moving the unique_ptr does not move the
        // object it owns.
        app.input().addKeyListener(game.owner(), [&game](const engine::KeyEvent& event) {
            return onKeyEvent(event, game.globals);
        });
    }

    engine::SceneOptions noTransition;
    noTransition.effect = engine::SceneEffect::None;
    app.scenes().gotoScene("menu", noTransition);
    return state;
}

}  // namespace startup
