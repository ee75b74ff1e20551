// Registers the screens with the scene manager. Each group of screens registers its own scenes;
// registerScreens calls them all, before any scene opens.
#pragma once

#include "startup/game_state.h"

namespace screens {

void registerScreens(startup::GameState& game);

// The groups (one file each).
void registerMenuScreens(startup::GameState& game);          // menu, butconfig, info, more
void registerGarageScreens(startup::GameState& game);        // shop, selectcar
void registerWeekendScreens(startup::GameState& game);       // selecttrack, trackstart, names
void registerSessionScreens(startup::GameState& game);       // skipevent(x), practiceresult(x)
void registerResultScreens(startup::GameState& game);        // raceover(x), practiceover
void registerChampionshipScreens(startup::GameState& game);  // startchamp, trackstartx,
                                                             // champfinal, champ

}  // namespace screens
