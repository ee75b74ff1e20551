/*
 * Does the per-sample arithmetic that the recipes build on, mostly by changing a Buffer in place.
 * The Biquad factories turn a frequency into coefficients, and filter and filterLoop feed samples
 * through process, which carries its history from one call to the next. Both take the filter by
 * value, so the caller's copy keeps its state. The oscillators and the envelope hold no state:
 * callers advance phase and time themselves.
 */
#include "tools/sound/dsp.h"

#include <algorithm>

namespace sound {

Biquad Biquad::lowPass(double hz, double q) {
    const double w = 2 * kPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    // Dividing each coefficient by a0 here spares process a division. The gain at 0 Hz is exactly
    // 1, since both coefficient sums equal 2(1 - c) / a0.
    f.b0_ = (1 - c) / 2 / a0;
    f.b1_ = (1 - c) / a0;
    f.b2_ = (1 - c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::highPass(double hz, double q) {
    const double w = 2 * kPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    f.b0_ = (1 + c) / 2 / a0;
    f.b1_ = -(1 + c) / a0;
    f.b2_ = (1 + c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::bandPass(double hz, double q) {
    const double w = 2 * kPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    f.b0_ = alpha / a0;
    f.b1_ = 0;
    f.b2_ = -alpha / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

double Biquad::process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // Shift the older value first; the other order would put x in both slots.
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void filter(Buffer& buffer, Biquad f) {
    for (float& s : buffer) s = static_cast<float>(f.process(s));
}

void filterLoop(Buffer& buffer, Biquad f) {
    // s is a copy, so this pass changes only the filter's state and the second pass still reads
    // the original input.
    for (float s : buffer) f.process(s);  // warm up on one pass round the loop
    for (float& s : buffer) s = static_cast<float>(f.process(s));
}

Buffer whiteNoise(int length, std::uint64_t seed) {
    Rng rng(seed);
    Buffer b(static_cast<std::size_t>(length));
    for (float& s : b) s = static_cast<float>(rng.bipolar());
    return b;
}

void mixInto(Buffer& dst, const Buffer& src, int at, double gain, bool wrap) {
    const int n = static_cast<int>(dst.size());
    if (n == 0) return;
    for (std::size_t i = 0; i < src.size(); ++i) {
        long long j = at + static_cast<long long>(i);
        if (wrap) {
            j %= n;
            // The remainder keeps the sign of j: with n = 10, at = -3 becomes 7.
            if (j < 0) j += n;
        } else if (j < 0 || j >= n) {
            continue;
        }
        dst[static_cast<std::size_t>(j)] += static_cast<float>(src[i] * gain);
    }
}

void normalise(Buffer& buffer, double peak) {
    float top = 0;
    for (float s : buffer) top = std::max(top, std::abs(s));
    // Silence stays as it is, avoiding a division by zero.
    if (top <= 0) return;
    const float k = static_cast<float>(peak / top);
    for (float& s : buffer) s *= k;
}

void fadeEdges(Buffer& buffer, double inSeconds, double outSeconds) {
    const int n = static_cast<int>(buffer.size());
    const int in = std::min(n, samples(inSeconds)), out = std::min(n, samples(outSeconds));
    // The outermost sample becomes exactly 0. Ramps that overlap multiply, and a zero-length ramp
    // never reaches the division.
    for (int i = 0; i < in; ++i) buffer[static_cast<std::size_t>(i)] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i)
        buffer[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / out;
}

void softClip(Buffer& buffer, double drive) {
    // Dividing by tanh(drive) keeps ±1 at ±1, while quiet samples grow: about 1.58 times at drive
    // 1.4. The drive must not be zero.
    const double norm = std::tanh(drive);
    for (float& s : buffer) s = static_cast<float>(std::tanh(s * drive) / norm);
}

void removeDc(Buffer& buffer) {
    if (buffer.empty()) return;
    double sum = 0;
    for (float s : buffer) sum += s;
    const float mean = static_cast<float>(sum / static_cast<double>(buffer.size()));
    for (float& s : buffer) s -= mean;
}

double sine(double phase) {
    return std::sin(2 * kPi * phase);
}

double harmonics(double phase, int count, double tilt) {
    double sum = 0;
    // The sum is not scaled, so it can exceed 1.
    for (int n = 1; n <= count; ++n) sum += std::sin(2 * kPi * n * phase) / std::pow(n, tilt);
    return sum;
}

double ahr(double t, double attack, double length, double release) {
    if (t < 0 || t >= length) return 0;
    // Attack is tested before release, so it wins where they overlap.
    if (t < attack) return t / attack;
    if (t > length - release) return (length - t) / release;
    return 1;
}

}  // namespace sound
