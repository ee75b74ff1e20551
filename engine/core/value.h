// A typed value as the store and the globals hold it: nothing, a number, a boolean or a text.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace engine {

struct Value {
    std::variant<std::monostate, double, bool, std::string> v;

    Value() = default;
    Value(double d) : v(d) {}
    Value(int i) : v(static_cast<double>(i)) {}
    Value(long long i) : v(static_cast<double>(i)) {}
    Value(bool b) : v(b) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}

    bool isNothing() const { return std::holds_alternative<std::monostate>(v); }
    bool isNumber() const { return std::holds_alternative<double>(v); }
    bool isBool() const { return std::holds_alternative<bool>(v); }
    bool isText() const { return std::holds_alternative<std::string>(v); }

    std::optional<double> number() const {
        if (auto* d = std::get_if<double>(&v)) return *d;
        return std::nullopt;
    }
    std::optional<bool> boolean() const {
        if (auto* b = std::get_if<bool>(&v)) return *b;
        return std::nullopt;
    }
    std::optional<std::string> text() const {
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        return std::nullopt;
    }

    // Convenience reads with a fallback for a missing or differently typed value.
    double numberOr(double fallback) const { return number().value_or(fallback); }
    bool boolOr(bool fallback) const { return boolean().value_or(fallback); }
    std::string textOr(std::string fallback) const { return text().value_or(std::move(fallback)); }

    bool operator==(const Value&) const = default;
};

// The shortest number text: a whole number without a decimal point ("11"), any other value with
// up to 14 significant digits and no trailing zero ("10.9").
std::string numberText(double value);

// A value as a console line shows it: nothing, a number, true or false, or a quoted text
// (escaped and cut, see quote()).
std::string describe(const Value& value);

}  // namespace engine
