/*
 * Computes eased progress with stateless functions of t. Apart from linear they come in families
 * of three: the out form is the in form mirrored, 1 - in(1 - t), and the in-out form joins two
 * half-size pieces that meet at 0.5 when t = 0.5. Lookup by name scans the table, so a curve left
 * out of it can't be found that way.
 */
#include "engine/loop/easing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/console.h"

namespace engine {

namespace easing {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;  // overshoot of the back curves (about 10 %)
// The in-out form halves its pieces, so the constant is enlarged to keep each overshoot near 10 %
// after halving.
constexpr double kBackInOut = kBack * 1.525;
}  // namespace

double linear(double t) {
    return t;
}

double inQuad(double t) {
    return t * t;
}
double outQuad(double t) {
    return t * (2 - t);
}
double inOutQuad(double t) {
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

double inCubic(double t) {
    return t * t * t;
}
double outCubic(double t) {
    double u = 1 - t;
    return 1 - u * u * u;
}
double inOutCubic(double t) {
    // Half of (2t)^3, which is where the 4 comes from; the quartic and quintic forms get 8 and 16
    // the same way.
    if (t < 0.5) return 4 * t * t * t;
    double u = 1 - t;
    return 1 - 4 * u * u * u;
}

double inQuart(double t) {
    return t * t * t * t;
}
double outQuart(double t) {
    double u = 1 - t;
    return 1 - u * u * u * u;
}
double inOutQuart(double t) {
    if (t < 0.5) return 8 * t * t * t * t;
    double u = 1 - t;
    return 1 - 8 * u * u * u * u;
}

double inQuint(double t) {
    return t * t * t * t * t;
}
double outQuint(double t) {
    double u = 1 - t;
    return 1 - u * u * u * u * u;
}
double inOutQuint(double t) {
    if (t < 0.5) return 16 * t * t * t * t * t;
    double u = 1 - t;
    return 1 - 16 * u * u * u * u * u;
}

double inSine(double t) {
    // A rounded pi / 2 has a cosine slightly off 0, so the end is returned as exactly 1.
    return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2);
}
double outSine(double t) {
    return t >= 1 ? 1 : std::sin(t * kPi / 2);
}
double inOutSine(double t) {
    return t >= 1 ? 1 : (1 - std::cos(kPi * t)) / 2;
}

// The exponential curves never reach their ends on their own; pin them there.
double inExpo(double t) {
    return t <= 0 ? 0 : t >= 1 ? 1 : std::pow(2, 10 * (t - 1));
}
double outExpo(double t) {
    return t <= 0 ? 0 : t >= 1 ? 1 : 1 - std::pow(2, -10 * t);
}
double inOutExpo(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, 10 - 20 * t)) / 2;
}

double inCirc(double t) {
    // The floor at 0 keeps sqrt from returning NaN when t goes past 1; t = 0.6 gives 1 - 0.8 =
    // 0.2.
    return 1 - std::sqrt(std::max(0.0, 1 - t * t));
}
double outCirc(double t) {
    double u = t - 1;
    return std::sqrt(std::max(0.0, 1 - u * u));
}
double inOutCirc(double t) {
    if (t < 0.5) return (1 - std::sqrt(std::max(0.0, 1 - 4 * t * t))) / 2;
    double u = 2 * t - 2;
    return (std::sqrt(std::max(0.0, 1 - u * u)) + 1) / 2;
}

double inBack(double t) {
    // Negative until t reaches kBack / (kBack + 1), about 0.63, with its lowest value, about -0.1,
    // near t = 0.42.
    return t * t * ((kBack + 1) * t - kBack);
}
double outBack(double t) {
    double u = t - 1;
    return 1 + u * u * ((kBack + 1) * u + kBack);
}
double inOutBack(double t) {
    if (t < 0.5) {
        double u = 2 * t;
        return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
    }
    double u = 2 * t - 2;
    return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
}

double inElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double period = 2 * kPi / 3;
    return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * period);
}
double outElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double period = 2 * kPi / 3;
    // The 0.75 shift puts the sine at -1 for t = 0, so the curve starts from 0; it first crosses 1
    // at t = 0.075, then swings around it ever more weakly.
    return std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * period) + 1;
}
double inOutElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double period = 2 * kPi / 4.5;
    // At t = 0.5 the shift of 11.125 makes the sine -1, so both halves give 0.5 and join without a
    // jump.
    if (t < 0.5) return -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * period)) / 2;
    return std::pow(2, 10 - 20 * t) * std::sin((20 * t - 11.125) * period) / 2 + 1;
}

double outBounce(double t) {
    // n is d squared, so the first arc climbs to 1 at t = 1 / d. Each later arc is the same
    // parabola moved to its own low point, 0.75, 0.9375 or 0.984375, and is back at 1 where the
    // next begins; the last one ends at t = 1.
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) {
    return 1 - outBounce(1 - t);
}
double inOutBounce(double t) {
    return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
}

}  // namespace easing

const std::vector<std::pair<std::string_view, Easing>>& easingTable() {
    using namespace easing;
    static const std::vector<std::pair<std::string_view, Easing>> table = {
        {"linear", linear},           {"inQuad", inQuad},
        {"outQuad", outQuad},         {"inOutQuad", inOutQuad},
        {"inCubic", inCubic},         {"outCubic", outCubic},
        {"inOutCubic", inOutCubic},   {"inQuart", inQuart},
        {"outQuart", outQuart},       {"inOutQuart", inOutQuart},
        {"inQuint", inQuint},         {"outQuint", outQuint},
        {"inOutQuint", inOutQuint},   {"inSine", inSine},
        {"outSine", outSine},         {"inOutSine", inOutSine},
        {"inExpo", inExpo},           {"outExpo", outExpo},
        {"inOutExpo", inOutExpo},     {"inCirc", inCirc},
        {"outCirc", outCirc},         {"inOutCirc", inOutCirc},
        {"inBack", inBack},           {"outBack", outBack},
        {"inOutBack", inOutBack},     {"inElastic", inElastic},
        {"outElastic", outElastic},   {"inOutElastic", inOutElastic},
        {"inBounce", inBounce},       {"outBounce", outBounce},
        {"inOutBounce", inOutBounce},
    };
    return table;
}

Easing easingByName(std::string_view name) {
    // Names must match exactly, case included: "inquad" gives linear.
    for (const auto& [n, fn] : easingTable())
        if (n == name) return fn;
    console("transition: unknown easing \"" + std::string(name) + "\", using linear");
    return easing::linear;
}

}  // namespace engine
