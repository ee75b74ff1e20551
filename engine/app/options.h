// Command-line options of the game binary. They serve tests and anyone checking the game; none of
// them changes how it plays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    std::filesystem::path dataDir;  // documents directory; default defaultDocumentsDir()
    int windowWidth = 960;          // window size in screen units
    int windowHeight = 640;
    bool headless = false;                 // no window: software drawing in memory, no audio device
    std::optional<std::int64_t> frames;    // quit cleanly after this many frames; none = run on
    std::filesystem::path screenshotPath;  // with frames: the content area as PNG at the end
    std::optional<std::uint64_t> seed;     // seed of the random generator; none = the clock
    std::filesystem::path inputPath;       // scripted input; empty = none
    std::filesystem::path resourceDir;     // holds images/ and audio/
    bool help = false;                     // --help: print the usage and quit
    std::string error;                     // set when the arguments were refused: why

    bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. `executableDir` is where the binary lies: its
// `resources` folder, when there is one, is the default resource directory, else the source
// tree's (compiled in).
AppOptions parseArguments(const std::vector<std::string>& args,
                          const std::filesystem::path& executableDir);
// The same for main's argc/argv, with the running binary's own directory.
AppOptions parseOptions(int argc, const char* const* argv);

// The directory of the running binary (from /proc/self/exe), or empty.
std::filesystem::path executableDirectory();
// The resource directory used when --resources is not given.
std::filesystem::path defaultResourceDir(const std::filesystem::path& executableDir);

std::string usageText();

}  // namespace engine
