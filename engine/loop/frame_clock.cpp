/*
 * Turns delays into frame counts and elapsed time into frame slots. The pacer counts slots from
 * its start instead of adding up intervals, so rounding errors don't accumulate.
 */
#include "engine/loop/frame_clock.h"

#include <SDL.h>

#include <cmath>

namespace engine {

FrameNumber framesForDelay(double delayMs) {
    // Written so that NaN also gives 0.
    if (!(delayMs > 0)) return 0;
    double whole = std::round(delayMs);
    if (whole == delayMs && whole < 1e15) {
        auto ms = static_cast<std::int64_t>(whole);
        // Adding 999 rounds up: 100 ms gives 3999 / 1000 = 3 frames, 101 ms gives 4.
        return (ms * kFramesPerSecond + 999) / 1000;
    }
    return static_cast<FrameNumber>(std::ceil(delayTicks(delayMs) / 1000));
}

RealTimePacer::RealTimePacer(int maxCatchUpFrames, MsSource nowMs)
    : maxCatchUp_(maxCatchUpFrames < 1 ? 1 : maxCatchUpFrames), nowMs_(std::move(nowMs)) {
    startMs_ = now();
}

std::uint64_t RealTimePacer::now() const {
    return nowMs_ ? nowMs_() : SDL_GetTicks64();
}

int RealTimePacer::framesDue() {
    std::uint64_t elapsed = now() - startMs_;
    // Slot k (0-based) begins at k * 1000 / 30 ms; slots 0 .. reached-1 have begun.
    auto reached = static_cast<std::int64_t>(elapsed * kFramesPerSecond / 1000) + 1;
    std::int64_t due = reached - slotsTaken_;
    if (due <= 0) return 0;
    if (due > maxCatchUp_) {
        // Dropped slots count as taken, or the next call would find them due again: at 1000 ms
        // with none taken and a cap of 4, 31 are due, 27 dropped and 4 run.
        dropped_ += due - maxCatchUp_;
        slotsTaken_ += due - maxCatchUp_;
        due = maxCatchUp_;
    }
    slotsTaken_ += due;
    return static_cast<int>(due);
}

std::uint64_t RealTimePacer::msUntilNextFrame() const {
    // Slot `slotsTaken_` begins at ceil(slotsTaken_ * 1000 / 30) ms.
    std::uint64_t nextMs =
        (static_cast<std::uint64_t>(slotsTaken_) * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
    std::uint64_t elapsed = now() - startMs_;
    return nextMs > elapsed ? nextMs - elapsed : 0;
}

}  // namespace engine
