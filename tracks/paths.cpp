/*
 * Reads a track's recorded drives from a text file, checks every line and copies one drive per
 * grid slot into the shared path texts. The loader passes lines through racingLineFault and stores
 * those that pass at their own line position, so an index alone gives slot and alternative, even
 * in a damaged file. Both CreatePaths overloads read through PathsModule::text, which turns
 * anything absent into an empty view. Load a module before calling them, as an unloaded one yields
 * empty texts.
 */
#include "tracks/paths.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace tracks {

int textsPerSlot(PathsKind kind) {
    return kind == PathsKind::Paths ? 2 : 3;
}

std::string pathsModuleName(int track, PathsKind kind) {
    return "track" + std::to_string(track) + (kind == PathsKind::Paths ? "paths" : "pathsx");
}

std::string pathsFileName(int track, PathsKind kind) {
    return pathsModuleName(track, kind) + ".txt";
}

// The view points into `texts`, so it must not outlive the module or a change to that vector.
std::string_view PathsModule::text(int slot, int alternative) const {
    const int perSlot = textsPerSlot(kind);
    if (slot < 1 || slot > kPathSlots || alternative < 1 || alternative > perSlot) return {};
    // With three texts per slot, slot 2 alternative 3 gives 1 * 3 + 2 = 5, the sixth line of the
    // file.
    const auto index = static_cast<std::size_t>((slot - 1) * perSlot + (alternative - 1));
    return index < texts.size() ? std::string_view(texts[index]) : std::string_view();
}

std::optional<std::string> racingLineFault(std::string_view text) {
    if (text.empty()) return "empty line";
    std::size_t numbers = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::string_view piece = text.substr(start, end - start);
        // A piece also counts as last when just a trailing comma follows it, so "1,2,3,4,/,"
        // passes like "1,2,3,4,/". A "/" anywhere earlier is a fault.
        const bool last = comma == std::string_view::npos || comma + 1 == text.size();
        if (last && piece == "/") break;
        double value = 0;
        auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Comparing `ptr` with the end rejects pieces such as "1.5x", of which from_chars reads
        // just the front. The finite test is needed because from_chars accepts "inf" and "nan".
        if (piece.empty() || ec != std::errc{} || ptr != piece.data() + piece.size() ||
            !std::isfinite(value)) {
            std::string shown(piece.substr(0, 20));
            return "piece " + std::to_string(numbers + 1) + " \"" + shown +
                   (piece.size() > 20 ? "..." : "") + "\" is not a finite number";
        }
        ++numbers;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // A lone "/" gets here with no numbers, and zero would pass the test for multiples of four.
    if (numbers == 0) return "no samples";
    if (numbers % 4 != 0) return std::to_string(numbers) + " numbers, not whole samples of four";
    return std::nullopt;
}

PathsModule loadPathsModule(const std::filesystem::path& dir, int track, PathsKind kind) {
    PathsModule module;
    module.name = pathsModuleName(track, kind);
    module.kind = kind;
    const std::size_t expected = static_cast<std::size_t>(kPathSlots * textsPerSlot(kind));
    // Sized before the file is opened, so a missing file still leaves one empty text per slot and
    // alternative.
    module.texts.assign(expected, std::string());
    const std::string file = (dir / pathsFileName(track, kind)).string();

    std::ifstream in(dir / pathsFileName(track, kind), std::ios::binary);
    if (!in) {
        module.fault = file + ":1: missing or unreadable";
        return module;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string content = whole.str();

    int badLines = 0;
    auto report = [&](std::size_t lineNumber, const std::string& why) {
        // The first fault keeps its line and reason; later ones just raise the count used for the
        // suffix.
        if (badLines++ == 0) module.fault = file + ":" + std::to_string(lineNumber) + ": " + why;
    };

    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string::npos ? content.size() : newline;
        std::string_view line(content.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lines;
        if (lines > expected) {
            // Blank lines past the expected count are tolerated, but still counted in `lines`.
            if (!line.empty()) report(lines, "more than " + std::to_string(expected) + " lines");
        } else if (auto why = racingLineFault(line)) {
            report(lines, *why);
        } else {
            module.texts[lines - 1] = std::string(line);
        }
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    if (lines < expected)
        report(lines + 1, "the file ends after " + std::to_string(lines) + " of " +
                              std::to_string(expected) + " lines");
    if (badLines > 1)
        module.fault += " (and " + std::to_string(badLines - 1) + " more bad line" +
                        (badLines > 2 ? "s" : "") + ")";
    return module;
}

void CreatePaths(const PathsModule& paths, PathTexts& path, engine::Random& random) {
    for (int p = 1; p <= kPathSlots; ++p) {
        // Drawn before the text is looked up, so a damaged file uses up as many random numbers as
        // a good one.
        const int alternative = random.draw(1, 2);
        // An absent drive becomes an empty string, not an empty optional. Entries 0, 9 and 10 stay
        // as they were.
        path[static_cast<std::size_t>(p)] = std::string(paths.text(p, alternative));
    }
}

void CreatePaths(const PathsModule& pathsx, PathTexts& path, std::optional<int> level) {
    // An optional without a value equals neither 1 nor 2, so no level selects the third text.
    const int alternative = level == 1 ? 1 : level == 2 ? 2 : 3;
    for (int p = 1; p <= kPathSlots; ++p)
        path[static_cast<std::size_t>(p)] = std::string(pathsx.text(p, alternative));
}

}  // namespace tracks
