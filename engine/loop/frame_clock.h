// The one clock of the game: an integer frame counter at 30 frames a second.
//
// Nothing in the game scales by elapsed time. Delays given in milliseconds are turned into frames
// here, with exact integer arithmetic where the delay is whole: something started at frame f0
// with a delay of d ms is due at the first frame f with (f - f0) * 1000 >= d * 30. The first frame
// the app runs is frame 1; what start-up registers counts from frame 0, so a 3000 ms timer made at
// start-up fires in frame 90.
//
// Two ways to drive it: the real-time pacer below (the window's loop) and whole-frame stepping in
// tests (the frame loop's runFrames), which needs no pacer at all.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

using FrameNumber = std::int64_t;

inline constexpr int kFramesPerSecond = 30;

// Time of frame n in whole milliseconds (n * 1000 / 30, rounded down).
constexpr std::int64_t frameTimeMs(FrameNumber n) {
    return n * 1000 / kFramesPerSecond;
}

// A delay in "ticks" of 1/30 ms, the unit in which due times are compared exactly:
// frame f is at tick f * 1000, a delay of d ms is d * 30 ticks.
constexpr double delayTicks(double delayMs) {
    return delayMs * kFramesPerSecond;
}
constexpr double frameTick(FrameNumber n) {
    return static_cast<double>(n) * 1000;
}

// Whole frames after which a delay of `delayMs` is reached (0 for a delay of 0 or less).
FrameNumber framesForDelay(double delayMs);

class FrameClock {
  public:
    // The frame running now, or the last one run; 0 before the first frame.
    FrameNumber frame() const { return frame_; }
    std::int64_t timeMs() const { return frameTimeMs(frame_); }
    // Begins the next frame.
    void advance() { ++frame_; }

  private:
    FrameNumber frame_ = 0;
};

// Paces the window's loop against the wall clock. Frame slots fall every 1000/30 ms from the
// pacer's start; after a stall (a dragged window, a slow disk) at most `maxCatchUpFrames` frames
// run back to back and the slots beyond them are dropped, so the game slows down instead of
// racing through seconds of play at once.
class RealTimePacer {
  public:
    using MsSource = std::function<std::uint64_t()>;
    // `nowMs` defaults to SDL_GetTicks64.
    explicit RealTimePacer(int maxCatchUpFrames = 4, MsSource nowMs = {});

    // Frames to run now (0 .. maxCatchUpFrames); the slots they take are consumed.
    int framesDue();
    // Milliseconds until the next slot (0 when one is due already).
    std::uint64_t msUntilNextFrame() const;
    // Frame slots dropped so far by the catch-up cap.
    std::int64_t droppedFrames() const { return dropped_; }

  private:
    std::uint64_t now() const;
    int maxCatchUp_;
    MsSource nowMs_;
    std::uint64_t startMs_;
    std::int64_t slotsTaken_ = 0;  // slots run or dropped since the start
    std::int64_t dropped_ = 0;
};

}  // namespace engine
