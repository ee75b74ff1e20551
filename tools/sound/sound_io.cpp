/*
 * Moves mono sample buffers between memory and sound files through libsndfile. Writing picks the
 * encoding from the file name, limits a copy of the samples and reports success only after the
 * file has closed. Reading takes a file at kRate with one or more channels and averages each frame
 * down to one sample. Both hand failures back as a text through `error`, which may be null.
 */
#include "tools/sound/sound_io.h"

#include <sndfile.h>

#include <algorithm>

namespace sound {

namespace {

// VBR quality of the MP3 files: 0 is the best libsndfile offers, 1 the smallest.
constexpr double kMp3Compression = 0.35;

}  // namespace

bool writeSound(const std::filesystem::path& path, const Buffer& buffer, std::string* error) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    // The match is exact and case-sensitive: "a.mp3" gets MP3, every other extension gets WAV.
    const bool mp3 = path.extension() == ".mp3";
    info.format =
        mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        if (error) *error = std::string("cannot open for writing: ") + sf_strerror(nullptr);
        return false;
    }
    // The encoder takes these settings only before the first samples are written.
    if (mp3) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double level = kMp3Compression;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    // The caller's buffer is const, so a copy is limited: 1.3 becomes 1.0 instead of wrapping
    // round in the 16-bit conversion.
    Buffer clamped(buffer.size());
    std::transform(buffer.begin(), buffer.end(), clamped.begin(),
                   [](float s) { return std::clamp(s, -1.0f, 1.0f); });
    const sf_count_t wrote =
        sf_writef_float(file, clamped.data(), static_cast<sf_count_t>(clamped.size()));
    // Closing flushes what the encoder still holds, so its result counts as much as the number
    // written.
    const int closed = sf_close(file);
    if (wrote != static_cast<sf_count_t>(clamped.size()) || closed != 0) {
        if (error) *error = "short write";
        return false;
    }
    return true;
}

std::optional<Buffer> readSound(const std::filesystem::path& path, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        if (error) *error = std::string("cannot read: ") + sf_strerror(nullptr);
        return std::nullopt;
    }
    if (info.samplerate != kRate || info.channels < 1) {
        sf_close(file);
        if (error) *error = "unexpected rate " + std::to_string(info.samplerate);
        return std::nullopt;
    }
    std::vector<float> interleaved;
    std::vector<float> chunk(static_cast<std::size_t>(4096 * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0) break;
        // `got` counts frames, not samples: 100 stereo frames append 200 floats, and the stale
        // rest of a short last chunk stays out.
        interleaved.insert(interleaved.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    sf_close(file);
    Buffer mono(interleaved.size() / static_cast<std::size_t>(info.channels));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += interleaved[i * info.channels + c];
        mono[i] = sum / static_cast<float>(info.channels);
    }
    return mono;
}

}  // namespace sound
