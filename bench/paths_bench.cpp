// The race-day loader's work on the largest racing-line module: reading and checking the file,
// and the whole job of a loader (read, CreatePaths, split the eight chosen lines).
//
// Uses the largest tracks/data/track<T>pathsx.txt; while the data are not made yet, a synthetic
// module of about 1.1 million characters (the size of the largest one) in a temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "startup/split.h"
#include "tracks/paths.h"

namespace {

struct Module {
    std::filesystem::path dir;
    int track = 0;
    std::uintmax_t bytes = 0;
    bool synthetic = false;  // a temporary directory, removed at the end
    Module() = default;
    Module(const Module&) = delete;
    ~Module() {
        std::error_code ec;
        if (synthetic) std::filesystem::remove_all(dir, ec);
    }
};

// A drive of `samples` samples in the stored form.
std::string syntheticText(int samples, int seed) {
    std::string text;
    char sample[64];
    for (int i = 0; i < samples; ++i) {
        const int n = (i * 37 + seed * 11) % 500;
        std::snprintf(sample, sizeof sample, "-%d.%02d,%d.%02d,%d.%02d,%d,", n / 100 + 1, n % 100,
                      n % 7, (n * 3) % 100, 180 + n % 180, n % 100, 5 + n % 9);
        text += sample;
    }
    return text + "/";
}

void findModule(Module& found) {
    std::error_code ec;
    const std::regex name("track([0-9]+)pathsx\\.txt");
    for (const auto& entry : std::filesystem::directory_iterator(DROVIK_TRACK_DATA_DIR, ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, m, name)) continue;
        const auto bytes = entry.file_size(ec);
        if (bytes > found.bytes) {
            found.dir = entry.path().parent_path();
            found.track = std::stoi(m[1]);
            found.bytes = bytes;
        }
    }
    if (found.track != 0) return;

    std::string pattern = std::filesystem::temp_directory_path() / "drovik-paths-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    found.dir = pattern;
    found.synthetic = true;
    found.track = 5;
    std::ofstream out(found.dir / tracks::pathsFileName(found.track, tracks::PathsKind::PathsX));
    for (int line = 0; line < 24; ++line) out << syntheticText(2200 + 10 * line, line) << "\n";
    out.close();
    found.bytes = std::filesystem::file_size(
        found.dir / tracks::pathsFileName(found.track, tracks::PathsKind::PathsX));
}

const Module& largest() {
    static Module module;
    static const bool found = (findModule(module), true);
    (void)found;
    return module;
}

void BM_LoadLargestPathsx(benchmark::State& state) {
    const Module& m = largest();
    for (auto _ : state) {
        auto module = tracks::loadPathsModule(m.dir, m.track, tracks::PathsKind::PathsX);
        benchmark::DoNotOptimize(module);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.bytes));
    state.SetLabel(tracks::pathsFileName(m.track, tracks::PathsKind::PathsX) + ", " +
                   std::to_string(m.bytes) + " bytes");
}
BENCHMARK(BM_LoadLargestPathsx)->Unit(benchmark::kMillisecond);

void BM_RaceDayLinesFromLargestPathsx(benchmark::State& state) {
    const Module& m = largest();
    tracks::PathTexts path;
    for (auto _ : state) {
        auto module = tracks::loadPathsModule(m.dir, m.track, tracks::PathsKind::PathsX);
        tracks::CreatePaths(module, path, 1);
        std::size_t pieces = 0;
        for (int p = 2; p <= tracks::kPathSlots; ++p)
            pieces += startup::splitit(*path[static_cast<std::size_t>(p)], ",").size();
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_RaceDayLinesFromLargestPathsx)->Unit(benchmark::kMillisecond);

}  // namespace
