/*
 * Draws whole numbers from a range with both ends included, taking scripted values first and the
 * Mersenne Twister once they run out. Scripted draws do not advance the generator.
 */
#include "engine/device/random.h"

#include <ctime>
#include <string>

#include "engine/core/console.h"

namespace engine {

Random Random::fromClock() {
    return Random(static_cast<std::uint64_t>(std::time(nullptr)));
}

void Random::reseed(std::uint64_t seed) {
    // Only the low 32 bits count, so seeds that differ by a multiple of 2^32 give the same
    // sequence.
    generator_.seed(static_cast<std::mt19937::result_type>(seed & 0xffffffffu));
}

int Random::draw(int a, int b) {
    // Noted before the swap below, so a recording shows the ends as the caller gave them.
    if (recording_) requests_.emplace_back(a, b);
    if (a > b) {
        console("random: draw(" + std::to_string(a) + ", " + std::to_string(b) +
                ") has its ends swapped");
        std::swap(a, b);
    }
    if (!script_.empty()) {
        int value = script_.front();
        script_.pop_front();
        if (value < a || value > b) {
            int clamped = value < a ? a : b;
            console("random: scripted " + std::to_string(value) + " is outside [" +
                    std::to_string(a) + ", " + std::to_string(b) + "]; drawing " +
                    std::to_string(clamped));
            value = clamped;
        }
        return value;
    }
    // Widened to 64 bits because the full int range has 2^32 values; then each output is used as
    // it comes.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;  // mt19937 gives 32 bits
    std::uint64_t x = generator_();
    if (span < kOutputs) {
        // Outputs past the last full multiple are drawn again, or low results would come up more
        // often. For draw(1, 6) the span is 6 and the limit 4294967292, so the top four outputs
        // are rejected.
        const std::uint64_t limit = kOutputs - kOutputs % span;  // largest multiple of span
        while (x >= limit) x = generator_();
        x %= span;
    }
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(x));
}

void Random::scriptDraws(std::vector<int> values) {
    script_.insert(script_.end(), values.begin(), values.end());
}

}  // namespace engine
