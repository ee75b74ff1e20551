// The track choice, the weekend hub and the team names.
#include "screens/names.h"
#include "screens/register.h"
#include "screens/selecttrack.h"
#include "screens/trackstart.h"

namespace screens {

void registerWeekendScreens(startup::GameState& game) {
    engine::SceneManager& scenes = game.app().scenes();
    scenes.registerScene(kSelectTrackScene,
                         [&game] { return std::make_unique<SelectTrack>(game); });
    scenes.registerScene(kTrackStartScene, [&game] { return std::make_unique<TrackStart>(game); });
    scenes.registerScene(kNamesScene, [&game] { return std::make_unique<Names>(game); });
}

}  // namespace screens
