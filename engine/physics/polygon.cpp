/*
 * Tests run from the cheapest to the most involved, and the first that fails writes its reason and
 * returns. The order matters: the area and turn arithmetic needs a whole number of finite points,
 * and the turn test needs edges of real length, which the spacing test ensures first.
 */
#include "engine/physics/polygon.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
// A turn whose sine is below this is taken as a straight line (about 0.00006 degrees).
constexpr double kMinTurnSine = 1e-6;
}  // namespace

PolygonCheck checkPolygon(std::span<const double> shape) {
    PolygonCheck check;
    if (shape.size() % 2 != 0) {
        check.fault = "odd number of coordinates (" + std::to_string(shape.size()) + ")";
        return check;
    }
    const int n = static_cast<int>(shape.size() / 2);
    if (n < 3 || n > kMaxPolygonVertices) {
        check.fault = std::to_string(n) + " vertices (3 to " + std::to_string(kMaxPolygonVertices) +
                      " allowed)";
        return check;
    }
    for (double v : shape) {
        if (!std::isfinite(v)) {
            check.fault = "coordinate is not a finite number";
            return check;
        }
    }
    // Indexes wrap around, so i + 1 and i + 2 close the ring: with 4 vertices, px(5) reads
    // shape[2].
    auto px = [&](int i) { return shape[2 * (i % n)]; };
    auto py = [&](int i) { return shape[2 * (i % n) + 1]; };

    double twiceArea = 0;
    // The square 0,0 10,0 10,10 0,10 gives 0 + 100 + 100 + 0 = 200, so an area of 100; the reverse
    // order gives -100.
    for (int i = 0; i < n; ++i) twiceArea += px(i) * py(i + 1) - px(i + 1) * py(i);
    check.signedArea = twiceArea / 2;

    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (std::hypot(px(i) - px(j), py(i) - py(j)) < kMinVertexSpacing) {
                check.fault = "vertices " + std::to_string(i + 1) + " and " +
                              std::to_string(j + 1) + " coincide";
                return check;
            }
        }
    }

    // Every turn must go the way of the ring's orientation; their angles must add up to one
    // full turn, else the ring crosses itself (a star passes every turn test but winds twice).
    const double orientation = twiceArea >= 0 ? 1.0 : -1.0;
    double totalTurn = 0;
    for (int i = 0; i < n; ++i) {
        double ex = px(i + 1) - px(i), ey = py(i + 1) - py(i);
        double fx = px(i + 2) - px(i + 1), fy = py(i + 2) - py(i + 1);
        double cross = (ex * fy - ey * fx) * orientation;
        double dot = ex * fx + ey * fy;
        double lengths = std::hypot(ex, ey) * std::hypot(fx, fy);
        // Cross is the product of both lengths and the sine, so scaling by the lengths keeps the
        // limit independent of size. An edge that doubles straight back also has sine 0 and ends
        // here.
        if (std::abs(cross) < kMinTurnSine * lengths) {
            check.fault = "vertices " + std::to_string(i + 1) + ", " +
                          std::to_string((i + 1) % n + 1) + ", " + std::to_string((i + 2) % n + 1) +
                          " lie on one line";
            return check;
        }
        if (cross < 0) {
            check.fault = "not convex (turns the other way at vertex " +
                          std::to_string((i + 1) % n + 1) + ")";
            return check;
        }
        totalTurn += std::atan2(cross, dot);
    }
    // The sum is a multiple of 2 pi up to rounding, so 3 pi separates one winding from two. A
    // square turns 4 * 90 = 360 degrees, a five-pointed star 5 * 144 = 720.
    if (totalTurn > 3 * std::numbers::pi) {
        check.fault = "edges cross each other";
        return check;
    }
    if (std::abs(check.signedArea) < kMinPolygonArea) {
        check.fault = "area too small";
        return check;
    }
    return check;
}

}  // namespace engine
