// drovik_track_check: the content checker of the ten tracks and their racing lines.
//
//   drovik_track_check [--designs DIR] [--lines DIR] [--fields] [--charts DIR] [--fresh]
//                      [--no-fail] [--track N ...]
//
// --designs: checks every outline module as the game's constructors give it (built into the
// program from tracks/data/) against the polygon rules and what a race needs, the designs saying
// where the road is meant to be. --fresh checks what the designs make now instead of the stored
// data. Prints one line per track (problems indented below it) and last
// "tracks: N checked, M problems".
//
// --lines: replays every racing line of the modules in DIR (tracks/data/) over its track's
// sensors and checks the lines' form. Prints one line per track, one line per problem and last
// "lines: N checked, M problems".
//
// --fields (with --lines): replays every field `CreatePaths` can hand out, for the player on each
// slot, and checks how the cars race together. Prints one line per track with its figures, one
// line per problem and last "fields: N checked, M problems"; --charts writes a lap chart per
// track into DIR; --target NAME=VALUE sets one target (max-overlap-share, max-overlap-seconds,
// min-pit-gap, min-laps-in-range, rain-slower-lo/-hi, hard-faster-lo/-hi) in place of its
// default.
//
// Exit status 0 only without problems (always with --no-fail, for the build's report; the test
// decides).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/tracks/checker.h"
#include "tools/tracks/field_chart.h"
#include "tools/tracks/field_check.h"
#include "tools/tracks/line_check.h"

namespace {

constexpr const char* kUsage =
    "usage: drovik_track_check [--designs DIR] [--lines DIR] [--fields] [--charts DIR] "
    "[--target NAME=VALUE ...] [--fresh] [--no-fail] [--track N ...]\n";

// The track checks; returns the problems found.
std::size_t checkOutlines(const std::string& designs, bool fresh, const std::vector<int>& only) {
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
        return std::max<std::size_t>(1, errors.size());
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
    return problems;
}

std::size_t checkRacingLines(const std::string& dir, const std::vector<int>& only) {
    const tracktools::LineCheckReport report = tracktools::checkLines(dir, only);
    for (const std::string& line : report.summary) std::printf("%s\n", line.c_str());
    for (const std::string& problem : report.problems) std::printf("  %s\n", problem.c_str());
    std::printf("lines: %d checked, %zu problems\n", report.checked, report.problems.size());
    return report.problems.size();
}

std::size_t checkRacingFields(const std::string& dir, const std::vector<int>& only,
                              const std::string& charts, const tracktools::FieldTargets& targets) {
    const tracktools::StoredLines lines = tracktools::replayStoredLines(dir, only, 0, true);
    const tracktools::FieldReport report = tracktools::checkFields(lines, targets);
    for (const std::string& line : report.summary) std::printf("%s\n", line.c_str());
    for (const std::string& problem : report.problems) std::printf("  %s\n", problem.c_str());
    if (!charts.empty()) {
        const int written = tracktools::drawLapCharts(tracktools::lapCharts(lines), charts);
        std::printf("lap charts: %d written to %s\n", written, charts.c_str());
    }
    std::printf("fields: %d checked, %zu problems\n", report.fields, report.problems.size());
    return report.problems.size();
}

// --target NAME=VALUE: one of the field targets instead of its default.
bool setTarget(const std::string& assignment, tracktools::FieldTargets& t) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = assignment.substr(0, eq);
    const double value = std::atof(assignment.c_str() + eq + 1);
    const std::map<std::string, double*> names = {
        {"max-overlap-share", &t.maxOverlapShare}, {"max-overlap-seconds", &t.maxOverlapSeconds},
        {"min-pit-gap", &t.minPitGapUnits},        {"min-laps-in-range", &t.minLapsInRange},
        {"rain-slower-lo", &t.rainSlowerLo},       {"rain-slower-hi", &t.rainSlowerHi},
        {"hard-faster-lo", &t.hardFasterLo},       {"hard-faster-hi", &t.hardFasterHi},
    };
    const auto found = names.find(name);
    if (found == names.end()) return false;
    *found->second = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string designs, lines, charts;
    tracktools::FieldTargets targets;
    bool fresh = false, noFail = false, fields = false;
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--designs" && i + 1 < argc) {
            designs = argv[++i];
        } else if (arg == "--lines" && i + 1 < argc) {
            lines = argv[++i];
        } else if (arg == "--fields") {
            fields = true;
        } else if (arg == "--charts" && i + 1 < argc) {
            charts = argv[++i];
        } else if (arg == "--target" && i + 1 < argc && setTarget(argv[i + 1], targets)) {
            ++i;
        } else if (arg == "--fresh") {
            fresh = true;
        } else if (arg == "--no-fail") {
            noFail = true;
        } else if (arg == "--track" && i + 1 < argc) {
            only.push_back(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (designs.empty() && lines.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::size_t problems = 0;
    if (!designs.empty()) problems += checkOutlines(designs, fresh, only);
    if (!lines.empty() && !fields) problems += checkRacingLines(lines, only);
    if (!lines.empty() && fields) problems += checkRacingFields(lines, only, charts, targets);
    return problems == 0 || noFail ? 0 : 1;
}
