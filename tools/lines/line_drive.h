// One racing line driven by the autopilot through the game's own race scene: a headless launch
// of the game, the race built as the path recorder builds it (ten laps alone, qualifying, ghost
// mode, the chosen grid slot, kart and weather), stepped frame by frame with the autopilot's
// touch, and the drive written as a `RecordedPath` while it runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/lines/autopilot.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/line_check.h"

namespace engine {
class App;
}
namespace startup {
class GameState;
}
namespace race {
class RaceScene;
}

namespace lines {

// Where a car of the field stands after each run of the race update from GO ([0] its grid spot),
// turned as the race shows it; `pitStanding` marks its pit stop.
using Trajectory = std::vector<tracktools::ReplayPose>;

// A trajectory of a stored drive, as the race replays it: the text from grid slot `gridSlot`,
// finished (coasting on) after `finishRun` runs, `extraRuns` runs past its end.
Trajectory replayTrajectory(const std::string& text, int gridSlot, long finishRun, long extraRuns);

struct LineSpec {
    int track = 1;
    int gridSlot = 1;
    int kart = 1;
    bool raining = false;
    // The cars of the field already driven, to keep clear of.
    std::vector<const Trajectory*> neighbours;
    // The pit stop: in lap `pitLap` (never before `firstPitLap`), none when the tyres last to
    // the finish.
    int firstPitLap = 6;
    int pitLap = 6;
    // The share of the kart's top speed the driver holds to, lifting off above it: the line's
    // pace.
    double pace = 1;
};

struct DriveResult {
    std::string text;            // the `RecordedPath`, ending with "/"
    std::vector<int> lapFrames;  // laps 1..10, frames
    std::vector<bool> pitLaps;   // the lap held a pit stop
    int raceFrames = 0;          // GO to the finish
    long finishRun = 0;          // runs of the race update at the finish
    long updateRuns = 0;         // runs of the race update recorded
    int offTrackFrames = 0;      // neither on the road nor in the pit lane
    int wallHits = 0;            // frames that began on a wall
    int pitStops = 0;
    bool blownTyre = false;
    bool finished = false;
    std::vector<Vec2> trail;  // the car's position every few frames, for the picture

    bool clean() const { return finished && offTrackFrames == 0 && wallHits == 0 && !blownTyre; }
};

class LineDriver {
  public:
    // `resourceDir`: the built art (images/, audio/); `scratchDir`: a fresh documents folder.
    LineDriver(const std::filesystem::path& resourceDir, const std::filesystem::path& scratchDir);
    ~LineDriver();
    LineDriver(const LineDriver&) = delete;
    LineDriver& operator=(const LineDriver&) = delete;

    DriveResult drive(const LineSpec& spec, const RacingLine& line, const DriveStyle& style);

  private:
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<startup::GameState> game_;
    LineSpec spec_;
    race::RaceScene* scene_ = nullptr;
};

}  // namespace lines
