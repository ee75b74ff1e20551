// Small racing-line modules for tests: every text names its own slot, alternative and kind, so a
// test can tell from a text (or its split list) where it came from.
//
//   fixtureText(3, 2, PathsKind::PathsX) == "-3,2,270,0,-3,2,270,1,/"
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tracks/paths.h"

namespace tracks::test {

// A directory of its own, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "drovik-paths-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Two samples: dx = -slot, dy = alternative, rotation 270, speed 0 (paths) or 1 (pathsx) in the
// second; every text closed by "/".
inline std::string fixtureText(int slot, int alternative, PathsKind kind) {
    const std::string sample =
        "-" + std::to_string(slot) + "," + std::to_string(alternative) + ",270,";
    return sample + "0," + sample + (kind == PathsKind::Paths ? "0" : "1") + ",/";
}

// The lines of a whole module in file order.
inline std::vector<std::string> fixtureLines(PathsKind kind) {
    std::vector<std::string> lines;
    for (int slot = 1; slot <= kPathSlots; ++slot)
        for (int a = 1; a <= textsPerSlot(kind); ++a) lines.push_back(fixtureText(slot, a, kind));
    return lines;
}

inline void writeModule(const std::filesystem::path& dir, int track, PathsKind kind,
                        const std::vector<std::string>& lines) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / pathsFileName(track, kind), std::ios::binary);
    for (const auto& line : lines) out << line << "\n";
}

inline void writeModule(const std::filesystem::path& dir, int track, PathsKind kind) {
    writeModule(dir, track, kind, fixtureLines(kind));
}

}  // namespace tracks::test
