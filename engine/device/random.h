// The game's one random generator.
//
// The algorithm is fixed so that a seed gives the same draws on every platform and standard
// library: std::mt19937 (its output is defined exactly by the C++ standard), seeded through its
// one-number constructor with the low 32 bits of the seed, and this range reduction for
// draw(a, b): with n = b - a + 1, take 32-bit outputs x until x < 2^32 - (2^32 mod n) and
// return a + x mod n (for n = 2^32, a + x). std::uniform_int_distribution is avoided on purpose:
// its output differs between libraries.
//
// Tests can script it: scripted values are returned, in order, before the generator is used
// again, and every (a, b) asked can be logged.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0) { reseed(seed); }
    // Seeded with the current time in whole seconds.
    static Random fromClock();

    void reseed(std::uint64_t seed);

    // A uniform whole number from a to b, both included. When a > b the two are swapped
    // (with a console line).
    int draw(int a, int b);

    // Queues values (after any still waiting) that the next draws return in order, whatever the
    // generator would give; the generator is not advanced by them. A value outside the asked
    // range gets a console line and is clamped into it.
    void scriptDraws(std::vector<int> values);
    std::size_t scriptedLeft() const { return script_.size(); }

    // Logging of every (a, b) asked, off by default so a long run does not grow it.
    void recordRequests(bool on = true) { recording_ = on; }
    const std::vector<std::pair<int, int>>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

  private:
    std::mt19937 generator_;
    std::deque<int> script_;
    bool recording_ = false;
    std::vector<std::pair<int, int>> requests_;
};

}  // namespace engine
