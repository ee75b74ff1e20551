// drovik_sound: makes every sound of the sound table into the resource directory.
//
//   drovik_sound --out DIR --work DIR [--only TEXT]
//
// The spoken lines are made first, each on its own thread (the work is espeak-ng and sox
// running side by side), then every recipe runs. --work holds the intermediate voice files.
// Exit status 0 only when every sound was written.
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sound/sound_io.h"
#include "tools/sound/sound_table.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: drovik_sound --out DIR --work DIR [--only TEXT]\n");
    return 2;
}

std::string tagOf(const std::string& name) {
    std::string tag = std::filesystem::path(name).stem().string();
    return tag.empty() ? "line" : tag;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out, work;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            return usage();
    }
    if (out.empty() || work.empty()) return usage();

    const auto started = std::chrono::steady_clock::now();
    std::vector<sound::SoundSpec> table = sound::soundTable();
    std::vector<const sound::SoundSpec*> chosen;
    for (const sound::SoundSpec& spec : table)
        if (only.empty() || spec.name.find(only) != std::string::npos) chosen.push_back(&spec);

    // Each job speaks its line (if any), runs its recipe and writes its file.
    auto job = [&](const sound::SoundSpec* spec) -> std::string {
        sound::Buffer voice;
        std::string error;
        if (spec->voice) {
            auto spokenLine = sound::speak(*spec->voice, work, tagOf(spec->name), &error);
            if (!spokenLine) return spec->name + ": " + error;
            voice = std::move(*spokenLine);
        }
        const sound::Buffer made = spec->make(voice);
        if (made.empty()) return spec->name + ": the recipe made nothing";
        if (!sound::writeSound(out / spec->name, made, &error)) return spec->name + ": " + error;
        return {};
    };
    std::vector<std::future<std::string>> running;
    running.reserve(chosen.size());
    for (const sound::SoundSpec* spec : chosen)
        running.push_back(std::async(std::launch::async, job, spec));
    int failed = 0;
    for (auto& r : running) {
        const std::string problem = r.get();
        if (!problem.empty()) {
            ++failed;
            std::fprintf(stderr, "drovik_sound: %s\n", problem.c_str());
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    std::printf("drovik_sound: %zu sounds in %lld ms\n",
                chosen.size() - static_cast<std::size_t>(failed), static_cast<long long>(ms));
    return failed == 0 ? 0 : 1;
}
