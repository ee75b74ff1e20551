// Registers the online screens with the scene manager: the account screens (`signup`,
// `update`), the hub (`multi`), the race lists (`downloadrace`, `searchrace`) and the race
// download (`download`). They share one game-server client, which lives as long as the
// registrations, so an account answer that arrives after its screen was left still finds it.
#pragma once

#include <string>

#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"

namespace online {

inline constexpr const char* kSignupScene = "signup";
inline constexpr const char* kUpdateScene = "update";
inline constexpr const char* kMultiScene = "multi";
inline constexpr const char* kDownloadRaceScene = "downloadrace";
inline constexpr const char* kSearchRaceScene = "searchrace";
inline constexpr const char* kDownloadScene = "download";
// Scenes of the online flow that other parts of the game build.
inline constexpr const char* kCreateTrackScene = "selecttrack2";
inline constexpr const char* kOnlineRaceScene = "game2";
inline constexpr const char* kGarageScene = "selectcar";
inline constexpr const char* kMenuScene = "menu";

void registerOnlineScreens(startup::GameState& game);

// Opens `scene` with the cross-fade, now or, while another cross-fade is still running (which
// would refuse it), as soon as that one has ended. For changes that follow a server answer, which
// may arrive while the screen is still fading in; the wait belongs to the scene of `context`.
void openWhenFree(engine::SceneContext& context, const std::string& scene);

}  // namespace online
