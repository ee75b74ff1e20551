#include "screens/register.h"

namespace screens {

// TEMPORARY while the groups land: weak stand-ins, replaced by each group's own definition.
__attribute__((weak)) void registerMenuScreens(startup::GameState&) {}
__attribute__((weak)) void registerGarageScreens(startup::GameState&) {}
__attribute__((weak)) void registerWeekendScreens(startup::GameState&) {}

void registerScreens(startup::GameState& game) {
    registerMenuScreens(game);
    registerGarageScreens(game);
    registerWeekendScreens(game);
}

}  // namespace screens
