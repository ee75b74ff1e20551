// drovik_track_check: the content checker of the ten tracks.
//
//   drovik_track_check --designs DIR [--fresh] [--no-fail] [--track N ...]
//
// Checks every outline module as the game's constructors give it (built into the program from
// tracks/data/) against the polygon rules and what a race needs, the designs saying where the
// road is meant to be. --fresh checks what the designs make now instead of the stored data.
// Prints one line per track (problems indented below it) and last
// "tracks: N checked, M problems"; exit status 0 only without problems (always with --no-fail,
// for the build's report; the test decides).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/tracks/checker.h"

int main(int argc, char** argv) {
    std::string designs;
    bool fresh = false, noFail = false;
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--designs" && i + 1 < argc) {
            designs = argv[++i];
        } else if (arg == "--fresh") {
            fresh = true;
        } else if (arg == "--no-fail") {
            noFail = true;
        } else if (arg == "--track" && i + 1 < argc) {
            only.push_back(std::atoi(argv[++i]));
        } else {
            std::fprintf(
                stderr,
                "usage: drovik_track_check --designs DIR [--fresh] [--no-fail] [--track N ...]\n");
            return 2;
        }
    }
    if (designs.empty()) {
        std::fprintf(
            stderr,
            "usage: drovik_track_check --designs DIR [--fresh] [--no-fail] [--track N ...]\n");
        return 2;
    }
    std::vector<tracktools::TrackDesign> set;
    std::vector<std::string> errors;
    std::vector<tracktools::TrackLayout> layouts;
    std::vector<tracktools::TrackOutlines> outlines;
    std::map<std::string, std::string> modules;
    bool built = tracktools::loadDesigns(designs, set, errors, only);
    if (built) {
        if (fresh)
            built = tracktools::generateAll(set, layouts, outlines, modules, errors);
        else
            built = tracktools::buildLayouts(set, layouts, errors);
    }
    if (!built) {
        for (const std::string& e : errors) std::printf("%s\n", e.c_str());
        std::printf("tracks: 0 checked, %zu problems\n", errors.size());
        return noFail ? 0 : 1;
    }
    std::vector<tracktools::TrackData> data;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        data.push_back(fresh ? tracktools::dataFromOutlines(layouts[i], outlines[i])
                             : tracktools::dataFromLibrary(layouts[i].design.track));
    const std::vector<tracktools::TrackReport> reports = tracktools::checkTracks(layouts, data);
    std::size_t problems = 0;
    for (const tracktools::TrackReport& r : reports) {
        std::printf("%s\n", tracktools::reportText(r).c_str());
        problems += r.problems.size();
    }
    std::printf("tracks: %zu checked, %zu problems\n", reports.size(), problems);
    return problems == 0 || noFail ? 0 : 1;
}
