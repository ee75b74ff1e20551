// The classification of a practice or qualifying session: the player's best lap against seven
// computer times drawn from a range set by the track and the kart's range slot in the field.
//
// `ClassifySession` is the only place a session is classified and the only place the session
// counter moves (3 practice -> 2 qualifying -> 1 race day). The qualifying classification is
// the race-day grid, so the eight place keys always name each kart of the field exactly once.
#pragma once

#include <array>
#include <string>

#include "startup/game_state.h"

namespace screens {

// Which set of keys a session screen works on: the race weekend's or the championship's twins.
enum class SeasonMode { Weekend, Championship };

// A player's time, or a stored time, meaning "no lap completed".
inline constexpr double kNoTimeFrames = 1000000;

inline constexpr int kSessionTracks = 10;
inline constexpr int kFieldSlots = 8;

// The counter values ("Session" / "SessionChamp").
inline constexpr int kSessionPractice = 3, kSessionQualify = 2, kSessionRaceDay = 1;

// One track's row of `SessionTimeRanges`, as held: the offset still to be taken from each lower
// bound.
struct SessionTimeRange {
    int offsetFrames = 0;
    std::array<int, kFieldSlots> lowerFrames{};  // slot 1 at [0]
    std::array<int, kFieldSlots> upperFrames{};
};

// Track 1..10 (a track outside gives track 1's row, with a console line).
const SessionTimeRange& sessionTimeRange(int track);
// The whole frames a computer kart in range slot 1..8 draws from on a track, offset applied.
struct DrawBounds {
    int lowFrames = 0, highFrames = 0;
};
DrawBounds sessionDrawBounds(int track, int slot);
// Slot 1..8's fraction, the same on every track; all differ and lie below 0.1, so no two times
// of one classification are equal.
double slotFraction(int slot);

// The mode's key names.
std::string sessionCounterKey(SeasonMode mode);  // "Session" / "SessionChamp"
// "Car<place>Practice" / "Car<place>QualifyChamp" ...; `showType` "Practice" or "Qualify".
std::string placeTeamKey(SeasonMode mode, const std::string& showType, int place);
// "Car<place>PracticeTime" / "Car<place>QualifyTimeChamp" ...
std::string placeTimeKey(SeasonMode mode, const std::string& showType, int place);
std::string myPositionKey(SeasonMode mode);  // "MyPosition" / "MyPositionChamp"

// Classifies the mode's current session with the player's best lap in whole frames (1000000 for
// none): stores the eight places and the player's place, sets `ShowType`, moves the counter on
// and saves the box once. Does nothing but a console line when the counter is not 3 or 2, or
// the field does not hold the player's team exactly once among eight different teams.
void ClassifySession(startup::GameState& game, SeasonMode mode, int playerTimeFrames);

// The time text of the result lists: seconds truncated to tenths as the race clock shows them
// (333 frames reads "11.1 sec"), ".0 sec" after a number text shorter than 3 characters and
// " sec" otherwise; "(No Time)" for 1000000 frames or more.
std::string resultTimeText(double frames);

}  // namespace screens
