// drovik_tracks: makes the track data modules of tracks/data/ from the designs.
//
//   drovik_tracks --designs DIR --data DIR [--verify] [--track N ...]
//   drovik_tracks --keywords
//
// Writes one file a module (track<T>mask.txt, track<T>hit.txt, track<T>cp.txt, the three
// pit-lane modules and bridge.txt), rewriting only files whose text changed. With --verify it
// writes nothing and fails when a file differs from what the designs make. Exit status 0 on
// success. --track limits the run to the tracks named (while designing; the pit-lane
// module a track borrows must then be among them). --keywords prints the design format's words.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/tracks/outlines.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: drovik_tracks --designs DIR --data DIR [--verify] [--track N ...] | --keywords\n");
    return 2;
}

std::string readFile(const std::filesystem::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    return s.str();
}

}  // namespace

void printKeywords() {
    std::printf("Lines of a track design ('#' starts a comment):\n");
    for (const auto& k : tracktools::kLineKeywords)
        std::printf("  %-11s %-40s %s\n", std::string(k.word).c_str(), std::string(k.usage).c_str(),
                    std::string(k.meaning).c_str());
    std::printf("Words after a station's coordinates (and 'near' of a checkpoint):\n");
    for (const auto& k : tracktools::kStationKeywords)
        std::printf("  %-11s %-40s %s\n", std::string(k.word).c_str(), std::string(k.usage).c_str(),
                    std::string(k.meaning).c_str());
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--keywords") {
        printKeywords();
        return 0;
    }
    std::string designs, data;
    bool verify = false;
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--track" && i + 1 < argc) {
            only.push_back(std::atoi(argv[++i]));
            continue;
        }
        if (arg == "--designs" && i + 1 < argc)
            designs = argv[++i];
        else if (arg == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (arg == "--verify")
            verify = true;
        else
            return usage();
    }
    if (designs.empty() || data.empty()) return usage();

    std::vector<tracktools::TrackDesign> set;
    std::vector<std::string> errors;
    std::vector<tracktools::TrackLayout> layouts;
    std::vector<tracktools::TrackOutlines> outlines;
    std::map<std::string, std::string> modules;
    if (!tracktools::loadDesigns(designs, set, errors, only) ||
        !tracktools::generateAll(set, layouts, outlines, modules, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "drovik_tracks: %s\n", e.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < outlines.size(); ++i)
        for (const std::string& note : outlines[i].notes)
            std::fprintf(stderr, "drovik_tracks: track %zu: %s\n", i + 1, note.c_str());

    int changed = 0, differing = 0;
    std::error_code ec;
    if (!verify) std::filesystem::create_directories(data, ec);
    for (const auto& [name, text] : modules) {
        const std::filesystem::path path = std::filesystem::path(data) / (name + ".txt");
        bool found = false;
        const std::string old = readFile(path, found);
        if (found && old == text) continue;
        if (verify) {
            std::fprintf(stderr, "drovik_tracks: %s differs from what the designs make\n",
                         path.c_str());
            ++differing;
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "drovik_tracks: cannot write %s\n", path.c_str());
            return 1;
        }
        ++changed;
    }
    if (verify) {
        if (differing == 0)
            std::printf("drovik_tracks: %zu modules match the designs\n", modules.size());
        return differing == 0 ? 0 : 1;
    }
    std::printf("drovik_tracks: %zu modules, %d rewritten\n", modules.size(), changed);
    return 0;
}
