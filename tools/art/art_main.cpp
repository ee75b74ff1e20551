// drovik_art: draws every picture of the art table into the resource directory.
//
//   drovik_art --out DIR [--only TEXT]
//
// PNG files keep their transparency; .jpg names are written as JPEG. Files this tool wrote on
// an earlier run and no longer makes are removed (the list lives in DIR/.art-manifest), so a
// renamed picture leaves no stale file behind. Exit status 0 only when every picture was written.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/art/art_table.h"

namespace {

constexpr int kJpegQuality = 90;
constexpr const char* kManifest = ".art-manifest";

int usage() {
    std::fprintf(stderr, "usage: drovik_art --out DIR [--only TEXT]\n");
    return 2;
}

std::set<std::string> readManifest(const std::filesystem::path& path) {
    std::set<std::string> names;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

// Only plain relative names inside the output folder may be removed.
bool safeRelative(const std::string& name) {
    const std::filesystem::path p(name);
    if (p.is_absolute() || name.empty()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            return usage();
    }
    if (out.empty()) return usage();

    std::string missingFont;
    if (!art::houseFontsInstalled(&missingFont)) {
        std::fprintf(
            stderr,
            "drovik_art: the font file %s is not installed (scripts/install-deps installs it)\n",
            missingFont.c_str());
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::vector<art::ArtSpec> table = art::artTable();
    std::set<std::string> names;
    for (const art::ArtSpec& spec : table) {
        if (!names.insert(spec.name).second) {
            std::fprintf(stderr, "drovik_art: %s is in the table twice\n", spec.name.c_str());
            return 1;
        }
    }

    int written = 0, failed = 0;
    for (const art::ArtSpec& spec : table) {
        if (!only.empty() && spec.name.find(only) == std::string::npos) continue;
        art::Canvas canvas(spec.width, spec.height);
        art::paint(canvas, spec);
        const std::filesystem::path path = out / spec.name;
        std::string error;
        const bool jpeg = path.extension() == ".jpg";
        const bool ok =
            jpeg ? canvas.saveJpeg(path, kJpegQuality, &error) : canvas.savePng(path, &error);
        if (ok) {
            ++written;
        } else {
            ++failed;
            std::fprintf(stderr, "drovik_art: %s: %s\n", spec.name.c_str(), error.c_str());
        }
    }

    // A partial run (--only) keeps the manifest as it is.
    if (only.empty() && failed == 0) {
        const std::filesystem::path manifest = out / kManifest;
        for (const std::string& old : readManifest(manifest)) {
            if (names.count(old) || !safeRelative(old)) continue;
            std::error_code ec;
            std::filesystem::remove(out / old, ec);
        }
        std::ofstream list(manifest, std::ios::trunc);
        for (const std::string& name : names) list << name << '\n';
        if (!list) {
            std::fprintf(stderr, "drovik_art: cannot write %s\n", manifest.c_str());
            return 1;
        }
    }

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    std::printf("drovik_art: %d pictures in %lld ms\n", written, static_cast<long long>(ms));
    return failed == 0 ? 0 : 1;
}
