/*
 * Turns a value into text by its type, and a number by whether it is whole.
 */
#include "engine/core/value.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/console.h"

namespace engine {

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Whole values from 1e15 up fall through to %.14g: 1e15 gives "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        std::string s = buf;
        // Negative zero counts as whole and prints as "-0"; its sign is dropped.
        return s == "-0" ? "0" : s;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", value);
    return buf;
}

std::string describe(const Value& value) {
    if (value.isNothing()) return "nothing";
    if (auto n = value.number()) return numberText(*n);
    if (auto b = value.boolean()) return *b ? "true" : "false";
    return quote(value.textOr(""));
}

}  // namespace engine
