// Sound files made at test time in a fresh temporary folder, and helpers to read a loopback mix.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace engine::testing {

// A folder of its own for the running test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        path_ = std::filesystem::temp_directory_path() /
                ("drovik-audio-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

constexpr double kToneHz = 441.0;
// Half a sample step at 44.1k, so no sample of the tone falls on a zero crossing.
constexpr double kTonePhase = std::numbers::pi / 100;

inline std::vector<std::int16_t> tone(std::int64_t frames, int rate, int channels,
                                      double amplitude = 12000) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] = static_cast<std::int16_t>(
                amplitude * std::sin(2 * std::numbers::pi * kToneHz * f / rate + kTonePhase));
    return samples;
}

// Writes interleaved samples; false when libsndfile cannot write this format here.
inline bool writeSound(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                       int rate, int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

inline std::filesystem::path writeTone(const TempDir& dir, const std::string& name, double seconds,
                                       int rate = 44100, int channels = 1) {
    const auto path = dir / name;
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    EXPECT_TRUE(writeSound(path, tone(frames, rate, channels), rate, channels)) << path;
    return path;
}

// Empty path when this libsndfile cannot encode MP3.
inline std::filesystem::path writeMp3Tone(const TempDir& dir, const std::string& name,
                                          double seconds, int rate = 44100) {
    const auto path = dir / name;
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    if (!writeSound(path, tone(frames, rate, 1), rate, 1,
                    SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III))
        return {};
    return path;
}

inline std::filesystem::path writeBytes(const TempDir& dir, const std::string& name,
                                        const std::string& bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A stereo mix frame counts as sounding when either side is clearly above the dither floor.
inline bool sounding(const std::vector<std::int16_t>& mix, std::size_t frame) {
    return std::abs(mix[2 * frame]) > 64 || std::abs(mix[2 * frame + 1]) > 64;
}

inline std::int64_t soundingFrames(const std::vector<std::int16_t>& mix) {
    std::int64_t count = 0;
    for (std::size_t f = 0; f < mix.size() / 2; ++f) count += sounding(mix, f);
    return count;
}

// Mean absolute level of the left side.
inline double level(const std::vector<std::int16_t>& mix) {
    double sum = 0;
    for (std::size_t f = 0; f < mix.size() / 2; ++f) sum += std::abs(mix[2 * f]);
    return mix.empty() ? 0 : sum / static_cast<double>(mix.size() / 2);
}

// Longest run of silent frames: a gap in what should be an unbroken tone.
inline std::int64_t longestSilence(const std::vector<std::int16_t>& mix) {
    std::int64_t longest = 0, run = 0;
    for (std::size_t f = 0; f < mix.size() / 2; ++f) {
        run = sounding(mix, f) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Longest silence between the first and the last sounding frame: a break inside one sound.
inline std::int64_t longestGap(const std::vector<std::int16_t>& mix) {
    std::size_t first = 0, last = mix.size() / 2;
    while (first < last && !sounding(mix, first)) ++first;
    while (last > first && !sounding(mix, last - 1)) --last;
    std::int64_t longest = 0, run = 0;
    for (std::size_t f = first; f < last; ++f) {
        run = sounding(mix, f) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace engine::testing
