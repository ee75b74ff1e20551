// The draws of a race field and of its weather: the only ways either is chosen, so the garage,
// the track choice and the championship give the same field and weather for the same stream of
// random numbers.
#pragma once

#include <array>

#include "engine/device/random.h"
#include "startup/game_state.h"

namespace screens {

// The weather settings ("RainSettings", "RainSettingsChamp").
inline constexpr int kWeatherRandom = 1, kWeatherDry = 2, kWeatherRain = 3;

// True for rain. Always makes exactly one draw from 1..3 first, whatever the setting, so that the
// stream stays in step: random rains on a 3 (one in three); dry never rains; rain always does.
// A setting outside 1..3 counts as random (with a console line).
bool RollWeather(engine::Random& random, int setting);

// The teams of cars 2..8: entry c - 2 for car c.
inline constexpr int kOpponentCount = 7;
using Opponents = std::array<int, kOpponentCount>;

// Seven distinct teams from 1..12, none the player's: the pool is 1..12 in ascending order
// without the player's team; each car in turn draws a position from 1..(teams left), takes that
// team and closes the gap. Team 13 is never in the pool, so a player in team 13 draws from all
// twelve. Exactly seven draws.
Opponents DrawOpponents(engine::Random& random, int playerTeam);

// The weekend's field in the globals: `OpKart1` the player's team, `OpKart2`..`OpKart8` drawn
// by `DrawOpponents`.
void DrawWeekendField(startup::GameState& game, int playerTeam);

}  // namespace screens
