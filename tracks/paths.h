// Stored racing lines: the drives the seven opponents replay on race day.
//
// Each track T has two modules, `track<T>paths` (dry, normal difficulty: two drives per grid
// slot, drawn slot by slot) and `track<T>pathsx` (rain at either difficulty and dry at the hard
// one: three drives per slot, one alternative for all slots). A module is one text file,
// `<resources>/tracks/<module>.txt`, one `RecordedPath` a line in slot order: slot 1's first,
// slot 1's second, [slot 1's third,] slot 2's first ... The files are large (up to about 1.1
// million characters), so they are not built into the program and a module is read only when a
// race day needs it.
//
// Reading never fails hard: a missing file, a short file or a line that is not a racing line is
// reported in `fault` ("<file>:<line>: why") and the slot texts it spoils are left empty, which
// the race treats as an opponent without a line (it stands on its slot). The good lines of a
// damaged file are still handed out.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/random.h"

namespace tracks {

inline constexpr int kPathSlots = 8;  // grid slots 1..8, one drive each per alternative

enum class PathsKind { Paths, PathsX };  // trackTpaths (16 texts) / trackTpathsx (24 texts)

int textsPerSlot(PathsKind kind);                        // 2 or 3
std::string pathsModuleName(int track, PathsKind kind);  // "track3paths", "track10pathsx"
std::string pathsFileName(int track, PathsKind kind);    // module name + ".txt"

struct PathsModule {
    std::string name;
    PathsKind kind = PathsKind::Paths;
    // File order: slot 1 first, slot 1 second, [third,] slot 2 first ... Always
    // 8 * textsPerSlot(kind) entries once loaded; a line that is missing or bad is empty.
    std::vector<std::string> texts;
    // Empty when the file read whole; else "<file>:<line>: reason" of the first bad line, with a
    // count of any further ones.
    std::string fault;
    bool valid() const { return fault.empty(); }
    // Slot 1..8, alternative 1..textsPerSlot (1-based); empty when absent.
    std::string_view text(int slot, int alternative) const;
};

// Reads `dir`/pathsFileName(track, kind). Never throws.
PathsModule loadPathsModule(const std::filesystem::path& dir, int track, PathsKind kind);

// Why `text` is not a racing line, or nothing when it is one: pieces split on "," must be finite
// numbers, whole samples of four, optionally closed by a last piece "/".
std::optional<std::string> racingLineFault(std::string_view text);

// The shared globals `Path1` .. `Path10` at [1] .. [10] (startup::Globals::Path).
using PathTexts = std::array<std::optional<std::string>, 11>;

// `CreatePaths` of a paths module: for slot p = 1..8 in order one draw 1..2 from `random`;
// `Path<p>` becomes the slot's first text on 1, its second on 2. Exactly eight draws.
void CreatePaths(const PathsModule& paths, PathTexts& path, engine::Random& random);
// `CreatePaths` (level) of a pathsx module: every `Path<p>` becomes the slot's first text on
// level 1, its second on level 2, its third on any other level or none. Draws nothing.
void CreatePaths(const PathsModule& pathsx, PathTexts& path,
                 std::optional<int> level = std::nullopt);

}  // namespace tracks
