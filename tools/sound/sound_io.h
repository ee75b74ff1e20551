// Reading and writing sound files through libsndfile: 16-bit PCM WAV, and MP3 (libsndfile
// encodes with LAME and writes the gapless header, so a looping MP3 decodes to exactly the
// samples it was made from, without encoder padding).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tools/sound/dsp.h"

namespace sound {

// Writes mono `buffer` at kRate; the format follows the extension (.wav or .mp3). Samples are
// clamped to -1..1. False (with `error`) on failure; the folder is made when missing.
bool writeSound(const std::filesystem::path& path, const Buffer& buffer, std::string* error);

// Reads a sound file as mono at kRate (channels averaged). Nothing when it cannot be read or
// has another rate.
std::optional<Buffer> readSound(const std::filesystem::path& path, std::string* error);

}  // namespace sound
