// Recorded drives: the text form of a drive (`RecordedPath`, four numbers a `PathSample`), the
// recorder that writes one while a race runs (`PathSampler`) and the replay that moves an
// opponent along one (`PathReplay`).
//
// A sample is dx, dy, rotation and speed, each followed by ",": the displacement since the
// previous sample (content units, floored to hundredths), the drawn heading (degrees, floored to
// hundredths, never wrapped) and the car speed (units a frame, floored to a whole number). One
// sample a frame for the first 51 frames of driving, then one every third frame; a recorded file
// ends with "/".
//
// Both halves are plain classes with no display and no file: the race scene moves sprites and
// bodies from ReplayedCar and writes the sampler's text to "data.txt"; the racing-line tools and
// the content checker drive the very same classes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "startup/globals.h"

namespace race {

// Samples of the one-frame opening; after it one sample covers three frames.
inline constexpr int kOpeningSamples = 51;
inline constexpr int kFramesPerLateSample = 3;
inline constexpr double kMinimapScale = 40;  // a minimap dot moves 1/40 of the car
inline constexpr double kFinishedAlpha = 0.4;
inline constexpr double kGridHeading = 270;

// The stored forms: floor(100 v) / 100 for displacements and rotation, floor(v) for the speed.
double storedHundredths(double value);
double storedWhole(double value);
// The number text of a stored value: plain decimal, at most 14 significant digits, no trailing
// zeros, no decimal point when whole, "-" for negatives ("270", "-0.41", "12.5").
std::string pathNumberText(double value);
// Appends one sample's text ("dx,dy,rotation,speed,") of already stored values.
void appendSample(std::string& out, double dx, double dy, double rotation, double speed);
// A replay piece as a number: a finite plain decimal; nothing for "/", an empty or any other
// piece.
std::optional<double> pathNumber(std::string_view piece);

// What a drive can be. No car goes faster than kMaxDriveSpeedPerFrame (content units a frame; the
// fastest kart tops out near 13.4), so a sample moves no further than that times the frames it
// covers and its speed stays within plus or minus that. The drawn heading is never wrapped, but
// no race turns it anywhere near kMaxDriveRotation degrees. A stored value is a short decimal
// ("-1234.56"); a piece longer than kMaxPathPieceChars is none.
inline constexpr double kMaxDriveSpeedPerFrame = 20;
inline constexpr double kMaxDriveRotation = 1e6;
inline constexpr std::size_t kMaxPathPieceChars = 16;

// Why a replay list is no drive, or nothing when it is one: every piece but a closing "/" a
// pathNumber of at most kMaxPathPieceChars, within what a drive can be (above).
std::optional<std::string> driveFault(const startup::ReplayList& list);

// Samples in a recording after `frames` runs of the race update.
long samplesAfterFrames(long frames);

// --- PathSampler ---

enum class SamplerMode {
    // The recorder of a race: the positions handed in are the world group's, which moves
    // opposite to the car; each sample measures from where the world group stood at the previous
    // sample. The hundredths cut off by the floor are lost, so a long replay drifts a little.
    FromWorld,
    // The racing-line tools: the positions handed in are the car's own, and each sample measures
    // from where the replay of the samples so far will stand, so the floor's error of one sample
    // is made good by the next and the replay follows the drive exactly.
    FollowReplay,
};

class PathSampler {
  public:
    // (x, y): the start position, as the mode reads positions.
    PathSampler(SamplerMode mode, double x, double y);

    // One run of the race update, after the car (and the world group) moved this frame.
    // Appends the sample to `out` when this frame takes one; returns whether it did.
    bool step(double x, double y, double drawnHeading, double carSpeed, std::string& out);

    // Runs of step() so far.
    long frames() const { return frames_; }
    long samples() const { return samples_; }

  private:
    void take(double x, double y, double drawnHeading, double carSpeed, std::string& out);

    SamplerMode mode_;
    double previousX_, previousY_;  // FromWorld: the world group; FollowReplay: the replay
    long frames_ = 0;
    long samples_ = 0;
};

// --- PathReplay ---

// The sample a replayed car applies: the last value of each field that read as a number.
struct HeldSample {
    double dx = 0;
    double dy = 0;
    double rotation = kGridHeading;
    double speed = 0;
};

// One replayed opponent, as the replay moves it. The scene copies it onto the sprite, the body
// and the minimap dot after each step.
struct ReplayedCar {
    // Its replay list; not owned. Null or empty: it stands on its start spot.
    const startup::ReplayList* list = nullptr;
    double x = 0, y = 0;  // world position, content units; the start spot when built
    double rotation = kGridHeading;
    double speed = 0;           // the replayed `speed`, units a frame
    double dotX = 0, dotY = 0;  // the minimap dot's offset from its start, minimap points
    double alpha = 1;
    bool finished = false;
    double coastStep = 0;
    HeldSample held;
};

class PathReplay {
  public:
    // One frame for every car, all reading the same position of their lists.
    void step(std::span<ReplayedCar> cars);
    // The car has finished its laps: it fades to 0.4, takes no more samples and coasts along -x
    // from its held dx.
    static void finish(ReplayedCar& car);

    // The replay frame count (1 before the first step) and the read position (1-based piece).
    long frameCount() const { return frameCount_; }
    std::size_t readPosition() const { return readPosition_; }

  private:
    long frameCount_ = 1;
    std::size_t readPosition_ = 1;
};

}  // namespace race
