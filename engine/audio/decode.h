// Decoding of sound files (WAV, MP3 and whatever else libsndfile reads) into 16-bit PCM.
//
// decodeFile reads a whole file at once: the loader of short sounds and the asset checks use it.
// PcmReader reads a file in chunks for streams; at the end of the file it goes back to the start
// inside the same read, so a looping stream has no gap at the seam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct PcmData {
    int sampleRate = 0;                 // sample frames per second (Hz)
    int channels = 0;                   // interleaved channels, 1 or more
    std::int64_t frames = 0;            // sample frames (one sample of every channel each)
    std::vector<std::int16_t> samples;  // interleaved, frames * channels values
};

// Files longer than this many samples (all channels counted) are refused by decodeFile: a sound
// that long belongs in a stream, and decoding it whole would take hundreds of megabytes.
inline constexpr std::int64_t kMaxDecodedSamples = std::int64_t{1} << 26;

// Decodes the whole file. Nothing when the file is missing, unreadable, not a sound, holds no
// sample frames or is too long; `error`, when given, then says why (one short phrase).
std::optional<PcmData> decodeFile(const std::filesystem::path& path, std::string* error = nullptr);

// A file opened for reading in chunks, with loops. Not copyable; owns the open file.
class PcmReader {
  public:
    // Nothing (and `error` filled) when the file cannot be opened as a sound.
    static std::unique_ptr<PcmReader> open(const std::filesystem::path& path,
                                           std::string* error = nullptr);
    ~PcmReader();
    PcmReader(const PcmReader&) = delete;
    PcmReader& operator=(const PcmReader&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Length of one pass as the file's header reports it, in sample frames.
    std::int64_t frames() const { return frames_; }

    // Passes after the first: 0 = play once (the default), n = n more times, negative = forever.
    void setLoops(int loops) { loopsLeft_ = loops; }

    // Reads up to `maxFrames` frames into `out` (room for maxFrames * channels() values),
    // continuing from the file's start while passes remain. Returns the frames read; fewer than
    // asked only at the very end, 0 once everything has been read.
    std::int64_t read(std::int16_t* out, std::int64_t maxFrames);

  private:
    PcmReader() = default;
    struct File;
    std::unique_ptr<File> file_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    int loopsLeft_ = 0;
    bool passHasFrames_ = false;  // the current pass has yielded frames (guards empty files)
    bool finished_ = false;
};

}  // namespace engine
