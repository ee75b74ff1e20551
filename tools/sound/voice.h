// Spoken lines: espeak-ng says the text into a WAV file, sox shapes it (rate, filters, reverb,
// loudness) and the result is read back as a buffer at kRate.
//
// Both tools are started with argument vectors (posix_spawnp), never through a shell, so the
// text and the effect arguments reach them exactly as written in the sound table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/sound/dsp.h"

namespace sound {

struct VoiceLine {
    std::string text;                // what is said
    std::string voice = "en-gb+m3";  // espeak-ng voice and variant
    int wordsPerMinute = 160;
    int pitch = 50;                    // espeak-ng pitch, 0..99
    std::vector<std::string> effects;  // sox effect chain after the resampling, one argument each
};

// Runs a program with `args` (args[0] is looked up on PATH) and waits for it. Its standard
// output is discarded. True when it ran and exited with status 0; `error` says otherwise.
bool runProgram(const std::vector<std::string>& args, std::string* error);

// Speaks the line; the working files are `workDir`/`tag`.*. Nothing (and `error`) on failure.
std::optional<Buffer> speak(const VoiceLine& line, const std::filesystem::path& workDir,
                            const std::string& tag, std::string* error);

}  // namespace sound
