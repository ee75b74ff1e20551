/*
 * Checks whole-file decoding and chunked, looping reads against sound files written through
 * libsndfile into a temporary folder. WAV samples must come back unchanged, while MP3, being
 * lossy, is held only to its format, an approximate length and a minimum peak. Inputs that hold no
 * usable sound must give an empty result together with a message. The streaming reader gets a
 * ramp, so the position of a sample in the joined chunks predicts its value across loop seams.
 */
#include "engine/audio/decode.h"

#include <gtest/gtest.h>

#include "sound_files.h"

namespace engine {
namespace {

using testing::TempDir;

TEST(DecodeFile, ReadsWavSamplesExactly) {
    TempDir dir;
    struct Case {
        int rate;
        int channels;
    } cases[] = {{44100, 1}, {22050, 2}, {48000, 6}};
    for (const auto& c : cases) {
        const auto samples = testing::tone(1000, c.rate, c.channels);
        const auto path = dir / ("tone" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(testing::writeSound(path, samples, c.rate, c.channels));
        const auto pcm = decodeFile(path);
        ASSERT_TRUE(pcm) << c.channels;
        EXPECT_EQ(pcm->sampleRate, c.rate);
        EXPECT_EQ(pcm->channels, c.channels);
        // Frames are counted per channel: the six-channel case has 1000 frames but 6000
        // interleaved samples.
        EXPECT_EQ(pcm->frames, 1000);
        EXPECT_EQ(pcm->samples, samples);
    }
}

TEST(DecodeFile, ReadsMp3) {
    TempDir dir;
    const auto path = testing::writeMp3Tone(dir, "tone.mp3", 0.5);
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write MP3";
    const auto pcm = decodeFile(path);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->sampleRate, 44100);
    EXPECT_EQ(pcm->channels, 1);
    // Encoders pad to whole MPEG frames (1152 samples); the length is close, not exact.
    EXPECT_NEAR(static_cast<double>(pcm->frames), 22050.0, 2 * 1152.0);
    EXPECT_EQ(pcm->samples.size(), static_cast<std::size_t>(pcm->frames));
    double peak = 0;
    for (auto s : pcm->samples) peak = std::max(peak, std::abs(double(s)));
    // The source tone peaks at about 12000, so half of that leaves room for coding loss yet still
    // catches silence or a badly scaled decode.
    EXPECT_GT(peak, 6000);  // the tone survived the round trip
}

TEST(DecodeFile, RefusesWhatIsNotASoundAndSaysWhy) {
    TempDir dir;
    // A valid WAV header with no sample frames behind it.
    const auto noFrames = dir / "empty-data.wav";
    // Zero frames written equals zero frames asked for, so writeSound succeeds and the refusal is
    // left to the decoder.
    ASSERT_TRUE(testing::writeSound(noFrames, {}, 44100, 1));
    struct Case {
        std::filesystem::path path;
        const char* why;
    } cases[] = {
        {dir / "missing.wav", "no such file"},
        {testing::writeBytes(dir, "text.wav", "this is not a sound file at all"),
         "not a sound file"},
        {testing::writeBytes(dir, "text.mp3", std::string(4000, 'x')), ""},
        {testing::writeBytes(dir, "zero.mp3", ""), ""},
        {noFrames, "holds no sound"},
        {dir / "", "no such file"},  // a folder
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeFile(c.path, &error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.path << ": " << error;
    }
}

TEST(PcmReader, WrapsToTheStartWithoutAGapForEachLoop) {
    TempDir dir;
    // A ramp, so any dropped or repeated frame at a seam shows.
    std::vector<std::int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<std::int16_t>(i);
    const auto path = dir / "ramp.wav";
    ASSERT_TRUE(testing::writeSound(path, ramp, 8000, 1));

    struct Case {
        // Repeats after the first pass, so 2 means three passes of 1000 frames; -1 repeats without
        // end.
        int loops;
        std::int64_t expectFrames;  // -1: read this many chunks and never end
    } cases[] = {{0, 1000}, {2, 3000}, {-1, -1}};
    for (const auto& c : cases) {
        auto reader = PcmReader::open(path);
        ASSERT_TRUE(reader);
        reader->setLoops(c.loops);
        std::vector<std::int16_t> all;
        // 333 does not divide 1000, so seams fall inside a chunk: the fourth read starts at frame
        // 999 and, when looping, must join one last frame to 332 from the start.
        std::vector<std::int16_t> chunk(333);
        const int maxChunks = c.expectFrames < 0 ? 40 : 1000;
        for (int i = 0; i < maxChunks; ++i) {
            const auto got = reader->read(chunk.data(), 333);
            all.insert(all.end(), chunk.begin(), chunk.begin() + got);
            // A short read marks the end; 3000 frames take nine full reads and one of 3.
            if (got < 333) break;
        }
        if (c.expectFrames >= 0) {
            EXPECT_EQ(static_cast<std::int64_t>(all.size()), c.expectFrames) << c.loops;
            EXPECT_EQ(reader->read(chunk.data(), 333), 0) << c.loops;
        } else {
            // 13320 frames cross the seam thirteen times.
            EXPECT_EQ(all.size(), 40u * 333u);
        }
        for (std::size_t i = 0; i < all.size(); ++i)
            ASSERT_EQ(all[i], static_cast<std::int16_t>(i % 1000))
                << "loops " << c.loops << " at " << i;
    }
}

}  // namespace
}  // namespace engine
