// Console lines: the game's diagnostics, one line each on standard error, prefixed with nothing.
// Tests capture them through a hook instead of reading stderr.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes one diagnostic line (no trailing newline needed).
void console(std::string_view line);

// While a capture is alive, console lines are appended to it as well as written to stderr.
// Captures nest; the innermost one receives the lines. Meant for tests.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // True when some captured line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void console(std::string_view line);
    std::vector<std::string> lines_;
    ConsoleCapture* outer_;
};

}  // namespace engine
