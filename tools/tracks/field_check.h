// The field checker: the racing lines replayed together, as the race day shows them.
//
// A race day hands the seven computer cars the lines of their grid slots: one `pathsx` level
// for all slots, or in the dry at difficulty 1 one of the two `paths` texts per slot, drawn slot
// by slot. Every field `CreatePaths` can hand out is checked, for the player on each slot (that
// slot's line drives no car): how long two cars' bodies (the 18x36 `othercar` box) overlap, how
// close two cars stand in the pits, when they pit, and how each slot's laps sit against the
// session range of the place it qualified in.
#pragma once

#include <string>
#include <vector>

#include "tools/tracks/line_check.h"

namespace tracktools {

// What every field must keep to.
struct FieldTargets {
    double maxOverlapShare = 0.03;  // of the race, from GO to the last car's finish
    double maxOverlapSeconds = 2;   // one pair's longest unbroken overlap
    double minPitGapUnits = 25;     // between two cars standing in the pit lane at one frame
    int firstPitLap = 6;            // no stop in the first five laps
    int maxPitStops = 1;            // in the ten laps of a line
    double minLapsInRange = 0.9;    // of a slot's laps without a stop
    double rainSlowerLo = 2, rainSlowerHi = 10;  // rain minus dry, mean lap frames
    double hardFasterLo = 6, hardFasterHi = 18;  // difficulty 1 minus 2, either weather
};

// Whether two cars' bodies (the `othercar` box, 18x36 about its centre) overlap; touching edges
// do not.
bool bodiesOverlap(const ReplayPose& a, const ReplayPose& b);

// The four conditions a race day can be run in.
enum class FieldCondition { Dry, Rain, RainHard, DryHard };
inline constexpr FieldCondition kFieldConditions[] = {
    FieldCondition::Dry, FieldCondition::Rain, FieldCondition::RainHard, FieldCondition::DryHard};
const char* conditionName(FieldCondition condition);  // "dry", "rain", "rain hard", "dry hard"
// The session-range adjustment of a condition: +5 in rain, -12 at difficulty 2.
int conditionAdjustment(FieldCondition condition);
// Whether a stored line serves the condition.
bool servesCondition(const StoredLine& line, FieldCondition condition);

struct TrackFieldFigures {
    int track = 0;
    int fields = 0;
    double worstOverlapShare = 0, meanOverlapShare = 0;
    double longestOverlapSeconds = 0;
    double closestPitUnits = -1;  // -1: no two cars ever stand in the pits together
    int firstPitLap = 0;          // 0: no stop at all
    int mostPitStops = 0;
    // Per condition: the lowest share of a slot's laps inside its range, and that slot.
    double lapsInRange[4] = {1, 1, 1, 1};
    int lapsInRangeSlot[4] = {0, 0, 0, 0};
    double rainMinusDry = 0, hardMinusEasyDry = 0, hardMinusEasyRain = 0;  // mean lap frames
    std::vector<std::string> problems;
};

struct FieldReport {
    std::vector<TrackFieldFigures> tracks;
    int fields = 0;
    std::vector<std::string> summary;   // one line per track
    std::vector<std::string> problems;  // "track 3: ..."
};

// Checks every field of the lines' tracks; `lines` must have been replayed with their poses.
FieldReport checkFields(const StoredLines& lines, const FieldTargets& targets = {});

// One field's lap chart: every car's place at each line crossing.
struct LapChartCar {
    int slot = 0;
    int team = 0;
    std::vector<int> places;  // place 1..7 at crossing 1..11
};
struct LapChart {
    int track = 0;
    FieldCondition condition = FieldCondition::Dry;
    std::string field;  // which lines: "alternatives 1 2 2 1 1 2 1, slot 8 the player's"
    std::vector<LapChartCar> cars;
};
// One drawn field of each condition per track, with the player in slot 8.
std::vector<LapChart> lapCharts(const StoredLines& lines);

}  // namespace tracktools
