// The racing-line checker: every stored racing line replayed by the race's own PathReplay over
// the track's own sensors, and the form the texts share.
//
// A replay moves one `othercar` body, the race's opponent box, to the replayed position and
// heading each frame and steps engine::Physics over the sensors the race builds for the track:
// `Track`, `Pit`, `PitSensor`, the nine `CheckPoint`s and `StartFinish` (the walls and bridges
// change nothing for an opponent, so they are left out). Contacts are counted as the race counts
// them: every began on `StartFinish` is a crossing, and the car finishes its ten laps on the
// eleventh, after which it coasts as a finished opponent does.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/physics.h"
#include "race/race_world.h"
#include "tracks/paths.h"
#include "tracks/track_facts.h"

namespace tracktools {

// Line crossings of a stored line: the crossing off the grid and ten laps.
inline constexpr int kLineCrossings = 11;

// The sensors one replay runs over: the fixtures and where each body stands (world points).
struct LineSensors {
    int track = 0;
    tracks::Point outlineCentre = tracks::kOutlineCentre;  // of surface, pit lane, checkpoints
    std::vector<engine::FixtureDef> surface, pitLane;
    std::array<std::vector<engine::FixtureDef>, race::kCheckpoints> checkpoints;
    tracks::Point pitSensorCentre, startFinishCentre;
    std::vector<engine::FixtureDef> pitSensor, startFinish;
    std::vector<engine::FixtureDef> car;  // the `othercar` box
};

// Track T's sensors, built from its data as the race builds them.
LineSensors lineSensors(int track);

// Where a replayed car stands after one frame, for the field checks.
// The `othercar` box a replayed car is, about its centre: 18 across, 36 along.
inline constexpr double kCarHalfWidth = 9, kCarHalfLength = 18;

struct ReplayPose {
    float x = 0, y = 0, rotation = 0;
    bool pitStanding = false;  // standing still in the pit lane
};

struct LineReplay {
    std::vector<long> crossingFrames;   // frame of each crossing, frames from GO (1 is the first)
    std::vector<int> pitStopLaps;       // laps (1 from the first crossing) with a pit stop
    long frames = 0;                    // frames replayed
    std::vector<std::string> problems;  // what is wrong, one sentence each
    // Frames in which, racing, a corner of the car stood off the road and the pit lane (the car
    // itself still on them), and the longest run of such frames.
    long cornerOffFrames = 0, longestCornerOff = 0;
    std::vector<ReplayPose> poses;  // frame f at [f - 1], when asked for
};

// Replays `text` from `start` (facing 270, as on the grid) until the text has ended and the car
// has stopped coasting, and reports crossings other than eleven, a lap whose checkpoints are not
// 1 to 9 once each in order, a touch of the pit sensor outside a pit stop and any stretch off the
// surface and pit lane. `keepPoses`: also keeps where the car stood after every frame.
LineReplay replayLine(const LineSensors& sensors, tracks::Point start, std::string_view text,
                      bool keepPoses = false);

// What is wrong with one text's form alone: pieces that are not whole samples of stored numbers
// (a closing "/" allowed), the length, and the opening every text shares (speed 0 for four
// samples, 1 at the fifth, then the straight run off the grid through sample 19).
std::vector<std::string> lineFormProblems(std::string_view text);

struct LineCheckReport {
    int checked = 0;                    // lines replayed
    std::vector<std::string> summary;   // one line per track
    std::vector<std::string> problems;  // "track 3, track3pathsx line 5: ..."
};

// One stored line as the checks see it.
struct StoredLine {
    int track = 0;
    tracks::PathsKind kind = tracks::PathsKind::Paths;
    int slot = 0, alternative = 0;
    std::string name;  // "track3pathsx line 5"
    std::string_view text;
    LineReplay replay;
    std::vector<std::string> form;

    bool difficultyOne() const { return kind == tracks::PathsKind::Paths || alternative == 1; }
};

// The racing-line modules of `tracks` (all ten when empty) in `dir`, every line replayed over its
// track's sensors on `threads` threads (0: one per processor), in module and line order.
struct StoredLines {
    std::vector<tracks::PathsModule> modules;  // what the texts point into
    std::vector<StoredLine> lines;
    std::map<int, std::vector<std::string>> moduleFaults;  // by track
    std::vector<int> tracks;
};
StoredLines replayStoredLines(const std::filesystem::path& dir, const std::vector<int>& tracks,
                              unsigned threads, bool keepPoses);

// Checks the racing-line modules of `tracks` (all ten when empty) in `dir`: every line replayed
// and its form, and what holds between lines (shared openings, no two alike, lap times of the
// dry difficulty-1 lines, difficulty 2 faster, rear slots longer). Replays run on `threads`
// threads (0: one per processor); the report does not depend on it.
LineCheckReport checkLines(const std::filesystem::path& dir, const std::vector<int>& tracks = {},
                           unsigned threads = 0);

}  // namespace tracktools
