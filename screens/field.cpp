/*
 * Draws weather and opponents from the engine's random stream. RollWeather and DrawOpponents keep
 * no state of their own: apart from console lines, they change only the generator they are handed.
 * DrawWeekendField uses the app's generator and puts the result into the globals.
 */
#include "screens/field.h"

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"

namespace screens {

namespace {
constexpr int kPoolTeams = 12;  // team 13 never races as an opponent
}

bool RollWeather(engine::Random& random, int setting) {
    const int roll = random.draw(1, 3);
    switch (setting) {
        case kWeatherDry:
            return false;
        case kWeatherRain:
            return true;
        case kWeatherRandom:
            break;
        default:
            engine::console("weather setting " + std::to_string(setting) +
                            " is not 1, 2 or 3; rolled as random");
            break;
    }
    return roll == 3;
}

Opponents DrawOpponents(engine::Random& random, int playerTeam) {
    if (playerTeam < 1 || playerTeam > 13)
        engine::console("player team " + std::to_string(playerTeam) +
                        " is not 1..13; opponents drawn from all of 1..12");
    std::vector<int> pool;
    pool.reserve(kPoolTeams);
    for (int team = 1; team <= kPoolTeams; ++team)
        if (team != playerTeam) pool.push_back(team);
    Opponents field{};
    for (int& team : field) {
        // For player team 3 the pool starts as 1, 2, 4, 5 and so on; position 3 takes team 4, and
        // after the erase position 3 means team 5. With 11 teams at the start and six gone, the
        // last draw still has five to choose from.
        const int position = random.draw(1, static_cast<int>(pool.size()));
        team = pool[static_cast<std::size_t>(position - 1)];
        pool.erase(pool.begin() + (position - 1));
    }
    return field;
}

void DrawWeekendField(startup::GameState& game, int playerTeam) {
    startup::Globals& globals = game.globals;
    globals.OpKart[1] = playerTeam;
    const Opponents field = DrawOpponents(game.app().random(), playerTeam);
    for (int c = 2; c <= startup::kCars; ++c)
        globals.OpKart[static_cast<std::size_t>(c)] = field[static_cast<std::size_t>(c - 2)];
}

}  // namespace screens
