// Start-up: runs once when the app is launched, before any scene exists, and never again.
//
// In this order: hide the status bar; (the App has made the scene manager, the store and the
// root group, and every finger is delivered); register the start-up scenes `sprite`, `ad` and
// `zun`, then the game's other scenes; the globals; seed the random generator from the clock and
// throw one draw from 0 to 255 away; load every sound; open the box "scores", write the missing
// default groups 1..8, set `CarsPracticePositions`, write groups 9..19, count the launch in
// "Tester", write groups 21 and 22, and save once; set adverts up; start the consent look-up and
// the video-advert service; clear `backFunc` and register the key listener; open `menu` without
// a transition.
//
// Nothing here waits: the consent answer arrives later, usually while `menu` is on screen.
#pragma once

#include <functional>
#include <memory>

#include "engine/app/app.h"
#include "engine/display/letterbox.h"
#include "startup/adverts.h"
#include "startup/game_state.h"

namespace startup {

struct StartupOptions {
    // The advert services; empty ones are the local services of this desktop build.
    AdServices ads;
    // Registers the game's other scenes (the menus, the races ...) with app.scenes(); called
    // before anything opens, with the state their factories keep.
    std::function<void(GameState&)> registerScenes;
};

std::unique_ptr<GameState> runStartup(engine::App& app, StartupOptions options);
inline std::unique_ptr<GameState> runStartup(engine::App& app) {
    return runStartup(app, StartupOptions{});
}

// The screen as start-up places things against its edges: the window's size from the options.
engine::Letterbox screenLetterbox(const engine::AppOptions& options);

}  // namespace startup
