// The championship standings: `StandingsRank`, the line of every kart of a field by its points,
// and the standings panel's rows that the championship hub and the final both draw.
#pragma once

#include <span>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/store/store.h"

namespace screens {

// The line (1 = top) of each kart of a field, given the points in field order (index 0 = the
// player): 1 + the karts with more points + the karts before it with the same points. Always a
// permutation of 1..n: most points first, equal points in field order, so the player leads
// every tie.
std::vector<int> StandingsRank(std::span<const long long> points);

// The championship field as stored: car c = 1..8 drives team "ChampKart<c>" and holds
// "ChampPoints<c>" (car 1 is the player).
struct ChampionshipCar {
    int team = 1;
    long long points = 0;
    int line = 1;  // its line in the standings
};
std::vector<ChampionshipCar> storedChampionship(const engine::Box& scores);

// Eight rows of the standings, `rowSpacing` apart from `firstRowY`, car c on the row of its line:
// the team's car picture (24 x 12) centred at `carX`, the team name left-aligned at `nameX` and
// " - <points> pts" right-aligned at `pointsRightX` (system font size `fontSize`). The player's
// texts are light yellow, the others white. Row texts are named "standingName<c>" and
// "standingPoints<c>", the pictures "standingCar<c>".
struct StandingsLayout {
    double carX = 0, nameX = 0, pointsRightX = 0;
    double firstRowY = 0, rowSpacing = 15;
    double fontSize = 7;
};
void addStandingsRows(engine::Stage& stage, engine::Group& parent, const engine::Box& scores,
                      const std::vector<ChampionshipCar>& field, const StandingsLayout& layout);

inline const engine::Color kPlayerStandingColour = engine::Color::rgb255(255, 255, 125);

}  // namespace screens
