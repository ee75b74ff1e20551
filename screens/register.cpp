/*
 * Calls the registration function of each screen group in turn, with the same game state.
 */
#include "screens/register.h"

namespace screens {

void registerScreens(startup::GameState& game) {
    registerMenuScreens(game);
    registerGarageScreens(game);
    registerWeekendScreens(game);
    registerSessionScreens(game);
    registerResultScreens(game);
    registerChampionshipScreens(game);
}

}  // namespace screens
