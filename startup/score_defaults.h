// The defaults of the box "scores", written at start-up in groups.
//
// Each group has a guard key: the group is written only while the guard reads as nothing, and
// then whole, overwriting keys of the group that were already there. A stored false, 0 or empty
// text counts as present. Groups are numbered as the game has always numbered them; number 20 is
// the launch counter "Tester", which has no guard and is not in the table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"
#include "engine/store/store.h"

namespace startup {

inline constexpr std::string_view kScoresBox = "scores";
inline constexpr std::string_view kLaunchCounterKey = "Tester";
inline constexpr int kLaunchCounterGroup = 20;

// "Kart1Name" .. "Kart13Name": an initial, a full stop, a blank and a surname, at most 14
// characters (what the renaming screen allows).
inline constexpr std::string_view kDefaultTeamNames[13] = {
    "A. Halvorsen", "B. Marchetti", "C. Okonkwo", "D. Lindqvist", "E. Vasquez",
    "F. Nakamura",  "G. Petrov",    "H. Duval",   "I. Kowalski",  "J. Brennan",
    "K. Moreau",    "L. Szabo",     "M. Drovik"};

struct DefaultKey {
    std::string key;
    engine::Value value;
};

struct DefaultGroup {
    int number;                    // 1..19, 21, 22
    std::string guard;             // the group is written when this key is missing
    std::vector<DefaultKey> keys;  // in the order they are written
};

// Every group, in writing order.
std::span<const DefaultGroup> scoreDefaultGroups();

// Writes the groups numbered first..last whose guard is missing (into memory; the caller saves).
void writeDefaultGroups(engine::Box& scores, int first, int last);

// Counts this launch in "Tester": 1 when missing, else the stored number plus 1. A stored value
// that is not a whole number from 0 up gives a console line and starts the count again at 1.
void countLaunch(engine::Box& scores);

}  // namespace startup
