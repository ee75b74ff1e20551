/*
 * Turns a car's movement into comma-separated number text and moves cars along such text again.
 * The sampler reduces each value to its stored form and appends it; the replay reads the split
 * pieces back through pathNumber, and driveFault checks a list by the same number rule. Writer and
 * reader share one schedule, 51 single-frame samples and then one every three frames. Nothing in
 * the text marks the change, so the two constants and the order of the four fields must agree in
 * both halves and in driveFault.
 */
#include "race/replay.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/console.h"

namespace race {

namespace {

// The replay list's piece at 1-based position `position`, or null past its end.
const std::string* pieceAt(const startup::ReplayList* list, std::size_t position) {
    // Position 0 is refused before the subtraction, which would wrap round in the unsigned type.
    if (!list || position == 0 || position > list->size()) return nullptr;
    return &(*list)[position - 1];
}

std::optional<double> numberAt(const startup::ReplayList* list, std::size_t position) {
    const std::string* piece = pieceAt(list, position);
    if (!piece) return std::nullopt;
    return pathNumber(*piece);
}

}  // namespace

// The floor goes towards minus infinity, not zero: -0.405 gives -0.41, while 0.405 gives 0.4. The
// cut-off part therefore has the same sign every time and adds up over many samples.
double storedHundredths(double value) {
    return std::floor(100 * value) / 100;
}

double storedWhole(double value) {
    return std::floor(value);
}

std::string pathNumberText(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14g", value);
    std::string text = buffer;
    // %g switches to an exponent below 0.0001 and from 1e14 up, a form pathNumber refuses.
    if (text.find('e') == std::string::npos) return text;
    // Far outside what a drive holds; still written without an exponent.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The point stopped the loop above, so zeros of the whole part survive: "1000000000000000.00"
    // ends as "1000000000000000".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void appendSample(std::string& out, double dx, double dy, double rotation, double speed) {
    for (double value : {dx, dy, rotation, speed}) {
        out += pathNumberText(value);
        out += ',';
    }
}

std::optional<double> pathNumber(std::string_view piece) {
    // Plain decimal only: an optional "-", digits, an optional fraction. No "+", no exponent,
    // no "inf" or "nan", no spaces.
    std::size_t i = 0;
    if (i < piece.size() && piece[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
    if (i < piece.size() && piece[i] == '.') {
        ++i;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
    }
    // Counting digits refuses "", "-" and ".", while "5." and ".5" pass. The scan runs first
    // because from_chars alone would also take "inf", "nan" and exponents.
    if (digits == 0 || i != piece.size()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc{} || end != piece.data() + piece.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> driveFault(const startup::ReplayList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& piece = list[i];
        // Only a "/" in last place is passed over; an earlier one reaches the number test and is
        // reported.
        if (piece == "/" && i + 1 == list.size()) break;
        const std::string where = "piece " + std::to_string(i + 1) + " ";
        const auto value =
            piece.size() <= kMaxPathPieceChars ? pathNumber(piece) : std::optional<double>();
        if (!value) return where + engine::quote(piece, 20) + " is no stored value";
        const long sample = static_cast<long>(i / 4);
        // Displacements among pieces 1 to 204 (samples 0 to 50) may be at most 20, from piece 205
        // on at most 60. The speed is per frame in both phases, so its limit does not scale.
        const double frames = sample < kOpeningSamples ? 1 : kFramesPerLateSample;
        switch (i % 4) {
            case 0:
            case 1:
                if (std::abs(*value) > frames * kMaxDriveSpeedPerFrame)
                    return where + "moves " + piece + " in " + pathNumberText(frames) +
                           " frame(s), faster than any car";
                break;
            case 2:
                if (std::abs(*value) > kMaxDriveRotation)
                    return where + "turns to " + piece + " degrees, beyond any drive";
                break;
            default:
                if (std::abs(*value) > kMaxDriveSpeedPerFrame)
                    return where + "is a speed of " + piece + ", beyond any car";
        }
    }
    return std::nullopt;
}

long samplesAfterFrames(long frames) {
    // Agrees with PathSampler::step: 53 frames give 51 samples, 54 give 52.
    if (frames <= kOpeningSamples) return frames < 0 ? 0 : frames;
    return kOpeningSamples + (frames - kOpeningSamples) / kFramesPerLateSample;
}

// --- PathSampler ---

PathSampler::PathSampler(SamplerMode mode, double x, double y)
    : mode_(mode), previousX_(x), previousY_(y) {}

bool PathSampler::step(double x, double y, double drawnHeading, double carSpeed, std::string& out) {
    ++frames_;
    // Counting starts at 1, so samples fall on frames 1 to 51, then 54, 57 and so on. Skipped
    // frames leave the previous position alone, and the next sample covers their movement too.
    const bool takes =
        frames_ <= kOpeningSamples || (frames_ - kOpeningSamples) % kFramesPerLateSample == 0;
    if (!takes) return false;
    take(x, y, drawnHeading, carSpeed, out);
    return true;
}

void PathSampler::take(double x, double y, double drawnHeading, double carSpeed, std::string& out) {
    ++samples_;
    if (mode_ == SamplerMode::FromWorld) {
        // The world group moves opposite to the car: its fall is the car's displacement.
        appendSample(out, storedHundredths(previousX_ - x), storedHundredths(previousY_ - y),
                     storedHundredths(drawnHeading), storedWhole(carSpeed));
        previousX_ = x;
        previousY_ = y;
        return;
    }

    // With steps of 0.419, the first sample stores 0.41 and the shadow stands at 0.41; the next
    // measures 0.838 - 0.41 = 0.428 and stores 0.42, winning back part of the loss.
    const double dx = storedHundredths(x - previousX_);
    const double dy = storedHundredths(y - previousY_);
    appendSample(out, dx, dy, storedHundredths(drawnHeading), storedWhole(carSpeed));
    // Move the shadow exactly as the replay will move, from the values as they read back.
    const double readDx = pathNumber(pathNumberText(dx)).value_or(0);
    const double readDy = pathNumber(pathNumberText(dy)).value_or(0);
    if (samples_ <= kOpeningSamples) {
        previousX_ += readDx;
        previousY_ += readDy;
    } else {
        // Three additions of a third, not one of the whole, repeat the rounding of
        // PathReplay::step.
        for (int k = 0; k < kFramesPerLateSample; ++k) {
            previousX_ += readDx / kFramesPerLateSample;
            previousY_ += readDy / kFramesPerLateSample;
        }
    }
}

// --- PathReplay ---

void PathReplay::step(std::span<ReplayedCar> cars) {
    if (frameCount_ <= kOpeningSamples) {
        // One sample a frame, applied whole.
        for (ReplayedCar& car : cars) {
            if (auto dx = numberAt(car.list, readPosition_)) {
                car.x += *dx;
                car.dotX += *dx / kMinimapScale;
                car.held.dx = *dx;
            }
            if (auto dy = numberAt(car.list, readPosition_ + 1)) {
                car.y += *dy;
                car.dotY += *dy / kMinimapScale;
                car.held.dy = *dy;
            }
            if (auto rotation = numberAt(car.list, readPosition_ + 2)) {
                car.rotation = *rotation;
                car.held.rotation = *rotation;
            }
            if (auto speed = numberAt(car.list, readPosition_ + 3)) {
                car.speed = *speed;
                car.held.speed = *speed;
            }
        }
        // Moves on once for all cars, even those without a list, which keeps them on the same
        // sample. After frame 51 it stands at 205.
        readPosition_ += 4;
        ++frameCount_;
        return;
    }

    // One sample every third frame, read on its first frame and applied in thirds.
    if ((frameCount_ - (kOpeningSamples + 1)) % kFramesPerLateSample == 0) {
        for (ReplayedCar& car : cars) {
            // A piece that is missing or no number leaves the held value, so the previous sample's
            // value is applied again.
            if (auto dx = numberAt(car.list, readPosition_)) car.held.dx = *dx;
            if (auto dy = numberAt(car.list, readPosition_ + 1)) car.held.dy = *dy;
            if (auto rotation = numberAt(car.list, readPosition_ + 2))
                car.held.rotation = *rotation;
            if (auto speed = numberAt(car.list, readPosition_ + 3)) car.held.speed = *speed;
        }
        // The position now points past the sample just read. The test below thus asks whether
        // anything follows that sample, and a closing "/" is enough.
        readPosition_ += 4;
    }
    for (ReplayedCar& car : cars) {
        if (car.finished) {
            // Each frame brings the step one unit nearer zero: from -12 the car moves 11/3, 10/3
            // and so on down to 1/3, 22 units in all. A step of zero or more stops it at once. y
            // and the minimap dot stay put.
            car.coastStep = car.coastStep < 0 ? car.coastStep + 1 : 0;
            car.x += car.coastStep / kFramesPerLateSample;
            car.rotation = kGridHeading;
        } else if (pieceAt(car.list, readPosition_)) {
            // A text without the closing "/" stops at the start of its last sample.
            car.x += car.held.dx / kFramesPerLateSample;
            car.y += car.held.dy / kFramesPerLateSample;
            car.dotX += car.held.dx / kMinimapScale / kFramesPerLateSample;
            car.dotY += car.held.dy / kMinimapScale / kFramesPerLateSample;
            car.rotation = car.held.rotation;
            car.speed = car.held.speed;
        }
    }
    ++frameCount_;
}

void PathReplay::finish(ReplayedCar& car) {
    car.alpha = kFinishedAlpha;
    car.finished = true;
    // Copied, because step() goes on refreshing `held` for a finished car. A second call would
    // start the coasting anew.
    car.coastStep = car.held.dx;
}

}  // namespace race
