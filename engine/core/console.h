// Console lines: the game's diagnostics, one line each on standard error, prefixed with nothing.
// Tests capture them through a hook instead of reading stderr.
//
// Text from outside the game (a file's lines, a stored key, a server's answer) goes into a line
// through quote(), which escapes and cuts it. console() itself escapes any control byte that is
// left and cuts an overlong line, so no line can move the terminal or flood it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Bytes of outside text quote() shows before it is cut.
inline constexpr std::size_t kQuoteBytes = 60;
// Bytes of a console line before it is cut.
inline constexpr std::size_t kConsoleLineBytes = 1000;

// Writes one diagnostic line (no trailing newline needed).
void console(std::string_view line);

// Outside text in double quotes: control characters, bytes that are not UTF-8, quotes and
// backslashes escaped (\x1b, \", \\); past `maxBytes` of text cut with "..." and the full size
// ("abc..." (1048576 bytes)).
std::string quote(std::string_view text, std::size_t maxBytes = kQuoteBytes);
// The same without the quotes and without escaping quotes, for a name in a line ("[server]
// colour"): abc... (1048576 bytes).
std::string escape(std::string_view text, std::size_t maxBytes = kQuoteBytes);

// The complaints of one source, such as a file: the first `shown` become console lines, the rest
// are only counted and summed up in one line when the tally ends.
class ConsoleTally {
  public:
    static constexpr int kShown = 10;

    // `source` names what the complaints are about in the summary ("settings.ini").
    explicit ConsoleTally(std::string source, int shown = kShown);
    ~ConsoleTally();
    ConsoleTally(const ConsoleTally&) = delete;
    ConsoleTally& operator=(const ConsoleTally&) = delete;

    void complain(std::string_view line);
    int count() const { return count_; }

  private:
    std::string source_;
    int shown_;
    int count_ = 0;
};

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
