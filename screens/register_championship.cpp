// The championship: its start, its hub (the weekend hub in championship mode), its final and the
// older championship screen.
#include "screens/champ.h"
#include "screens/champfinal.h"
#include "screens/register.h"
#include "screens/startchamp.h"
#include "screens/trackstart.h"

namespace screens {

void registerChampionshipScreens(startup::GameState& game) {
    engine::SceneManager& scenes = game.app().scenes();
    scenes.registerScene(kStartChampScene, [&game] { return std::make_unique<StartChamp>(game); });
    scenes.registerScene(kChampionshipHubScene, [&game] {
        return std::make_unique<TrackStart>(game, SeasonMode::Championship);
    });
    scenes.registerScene(kChampFinalScene, [&game] { return std::make_unique<ChampFinal>(game); });
    scenes.registerScene(kChampScene, [&game] { return std::make_unique<Champ>(game); });
}

}  // namespace screens
