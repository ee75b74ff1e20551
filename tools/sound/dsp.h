// Building blocks of the sound synthesiser: mono float buffers at one sample rate, oscillators,
// noise, filters and envelopes. Everything is deterministic (noise comes from a seeded
// generator), so a run makes the same samples on every machine.
//
// Loops are made seamless by construction: their oscillators complete whole cycles over the
// loop, their noise is a buffer of the loop's length, and their filters run round the loop
// twice (circular filtering), so the last sample leads into the first as any sample leads
// into the next.
#pragma once

#include "tools/common/rng.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace sound {

inline constexpr int kRate = 44100;  // samples per second of everything we make
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;  // mono samples, nominally -1..1

inline int samples(double seconds) {
    return static_cast<int>(seconds * kRate + 0.5);
}

// Deterministic random numbers (SplitMix64).
using Rng = tools::Rng;

// A second-order filter section (the usual audio-cookbook designs).
class Biquad {
  public:
    static Biquad lowPass(double hz, double q = 0.707);
    static Biquad highPass(double hz, double q = 0.707);
    static Biquad bandPass(double hz, double q);
    double process(double x);
    void reset() { x1_ = x2_ = y1_ = y2_ = 0; }

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Runs the filter over the buffer in place.
void filter(Buffer& buffer, Biquad f);
// Runs the filter round the buffer twice and keeps the second pass, so that a looping buffer
// stays seamless: the filter enters the loop with the state the loop's end leaves it in.
void filterLoop(Buffer& buffer, Biquad f);

Buffer whiteNoise(int length, std::uint64_t seed);

// Mixes `src` into `dst` from sample `at` on, times `gain`; with `wrap` the part past the end
// continues at the start (for loops), otherwise it is dropped.
void mixInto(Buffer& dst, const Buffer& src, int at, double gain = 1.0, bool wrap = false);
// Scales the buffer so that its largest magnitude is `peak`.
void normalise(Buffer& buffer, double peak);
// Linear ramps at the ends, in seconds.
void fadeEdges(Buffer& buffer, double inSeconds, double outSeconds);
// Gentle saturation that keeps small signals as they are.
void softClip(Buffer& buffer, double drive);
// Removes the mean (a loop with an offset would thump when it starts and stops).
void removeDc(Buffer& buffer);

// Band-limited oscillators: phase in cycles (any real number), result -1..1.
double sine(double phase);
// A harmonic tone: sum of harmonics 1..count with weights 1 / n^tilt.
double harmonics(double phase, int count, double tilt);

// Exponential decay envelope: 1 at t = 0, 1/e after `tau` seconds.
inline double decay(double t, double tau) {
    return t < 0 ? 0 : std::exp(-t / tau);
}
// Attack-hold-release: 0 -> 1 over `attack`, holds, then 1 -> 0 over `release` up to `length`.
double ahr(double t, double attack, double length, double release);

}  // namespace sound
