#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/console.h"
#include "sound_files.h"

namespace engine {
namespace {

using testing::TempDir;

constexpr int kRate = 44100;
constexpr int kMixPerFrame = kRate / Audio::kFramesPerSecond;  // 1470 sample frames

const char* outputName(AudioOutput output) {
    return output == AudioOutput::Silent ? "Silent" : "Loopback";
}

// The channel rules hold the same with and without sound coming out. The loopback only mixes
// when asked, so nothing ends behind the test's back; silent output ends a sound after its length
// in update() frames, and these tests call update() only where they mean to.
class ChannelRules : public ::testing::TestWithParam<AudioOutput> {
  protected:
    ChannelRules() : audio_(AudioOptions{.output = GetParam()}) {
        longSound_ = audio_.loadSound(testing::writeTone(dir_, "long.wav", 2.0));
        shortSound_ = audio_.loadSound(testing::writeTone(dir_, "short.wav", 0.1));
    }
    TempDir dir_;
    Audio audio_;
    SoundHandle longSound_;
    SoundHandle shortSound_;
};

TEST_P(ChannelRules, PlayOnABusyChannelLeavesThePlayingSoundAlone) {
    ASSERT_EQ(audio_.hasDevice(), GetParam() == AudioOutput::Loopback);
    ASSERT_EQ(audio_.play(longSound_, {.channel = 4}), 4);
    audio_.setPitch(4, 1.5f);
    // The skid sound is asked for in every drifting frame.
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(audio_.play(shortSound_, {.channel = 4}), 0) << frame;
        audio_.update();
    }
    EXPECT_TRUE(audio_.isPlaying(4));
    EXPECT_EQ(audio_.pitch(4), 1.5f);  // a fresh play would have set it back to 1
    // Once stopped, the channel takes the next request.
    audio_.stop(4);
    EXPECT_EQ(audio_.play(shortSound_, {.channel = 4}), 4);
    EXPECT_EQ(audio_.pitch(4), 1.0f);
}

TEST_P(ChannelRules, FreeChannelIsTheLowestNeitherPlayingNorReserved) {
    for (int channel : {1, 2, 4}) ASSERT_EQ(audio_.play(longSound_, {.channel = channel}), channel);
    EXPECT_EQ(audio_.freeChannel(), 3);
    EXPECT_EQ(audio_.play(longSound_), 3);
    EXPECT_EQ(audio_.play(longSound_), 5);
    audio_.stop(2);
    EXPECT_EQ(audio_.play(longSound_), 2);

    audio_.reserveChannels(11);
    EXPECT_EQ(audio_.freeChannel(), 12);
    EXPECT_EQ(audio_.play(longSound_, {.channel = 11}), 11);  // by number it still plays
    audio_.reserveChannels(0);
    audio_.stop(3);
    EXPECT_EQ(audio_.freeChannel(), 3);

    for (int channel = 1; channel <= Audio::kChannels; ++channel)
        audio_.play(longSound_, {.channel = channel});
    EXPECT_EQ(audio_.freeChannel(), 0);
    EXPECT_EQ(audio_.play(shortSound_), 0);
    for (int outside : {-1, 0, 33}) {
        EXPECT_FALSE(audio_.isPlaying(outside));
        audio_.stop(outside);  // harmless
    }
    EXPECT_EQ(audio_.play(shortSound_, {.channel = 33}), 0);
}

TEST_P(ChannelRules, StopOneAndStopAll) {
    for (int channel : {3, 7, 11}) audio_.play(longSound_, {.channel = channel, .loops = -1});
    audio_.stop(7);
    EXPECT_TRUE(audio_.isPlaying(3));
    EXPECT_FALSE(audio_.isPlaying(7));
    EXPECT_TRUE(audio_.isPlaying(11));
    audio_.stopAll();
    for (int channel = 1; channel <= Audio::kChannels; ++channel)
        EXPECT_FALSE(audio_.isPlaying(channel)) << channel;
    audio_.update();  // nothing left to notice, nothing restarts
    EXPECT_FALSE(audio_.isPlaying(3));
}

TEST_P(ChannelRules, VolumeIsClampedAndStaysWithTheChannel) {
    struct Case {
        float set;
        float expect;
    } cases[] = {{0.5f, 0.5f},
                 {1.5f, 1.0f},
                 {-0.2f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {0.7f, 0.7f}};
    for (const auto& c : cases) {
        audio_.setVolume(11, c.set);
        EXPECT_EQ(audio_.volume(11), c.expect) << c.set;
    }
    audio_.play(longSound_, {.channel = 11});
    audio_.stop(11);
    EXPECT_EQ(audio_.volume(11), 0.7f);
    audio_.play(shortSound_, {.channel = 11, .fadeInMs = 500});
    EXPECT_EQ(audio_.volume(11), 0.7f);  // a fade ramps the gain, not the channel's volume
    EXPECT_EQ(audio_.volume(12), 1.0f);
    audio_.setVolume(0, 0.2f);  // no such channel: ignored
    EXPECT_EQ(audio_.volume(0), 0.0f);
}

TEST_P(ChannelRules, PitchOfAPlayingSourceIsKeptAboveZero) {
    audio_.setPitch(6, 2.0f);  // idle channel: ignored
    EXPECT_EQ(audio_.pitch(6), 1.0f);
    ASSERT_EQ(audio_.play(longSound_, {.channel = 6, .loops = -1}), 6);
    struct Case {
        float set;
        float expect;
    } cases[] = {{1.25f, 1.25f},
                 {0.0f, Audio::kMinPitch},
                 {0.6f, 0.6f},
                 {-3.0f, Audio::kMinPitch},
                 {std::numeric_limits<float>::quiet_NaN(), Audio::kMinPitch},
                 {-std::numeric_limits<float>::infinity(), Audio::kMinPitch},
                 {std::numeric_limits<float>::infinity(), Audio::kMaxPitch},
                 {0.875f, 0.875f}};
    for (const auto& c : cases) {
        audio_.setPitch(6, c.set);
        EXPECT_EQ(audio_.pitch(6), c.expect) << c.set;
        EXPECT_TRUE(audio_.isPlaying(6)) << c.set;
    }
    audio_.setPitch(0, 1.0f);  // what a race does when its engine sound never started
}

INSTANTIATE_TEST_SUITE_P(Outputs, ChannelRules,
                         ::testing::Values(AudioOutput::Silent, AudioOutput::Loopback),
                         [](const auto& info) { return outputName(info.param); });

TEST(SilentAudio, SaysSoOnceAndCountsEachPassInFrames) {
    TempDir dir;
    ConsoleCapture capture;
    Audio audio(AudioOptions{.output = AudioOutput::Silent});
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_FALSE(audio.hasDevice());
    // 0.1 s is 3 frames of 30 a second.
    const auto sound = audio.loadSound(testing::writeTone(dir, "short.wav", 0.1));
    struct Case {
        int loops;
        int frames;  // updates after which the channel is free again
    } cases[] = {{0, 3}, {2, 9}};
    for (const auto& c : cases) {
        ASSERT_EQ(audio.play(sound, {.channel = 2, .loops = c.loops}), 2);
        for (int frame = 1; frame < c.frames; ++frame) audio.update();
        EXPECT_TRUE(audio.isPlaying(2)) << c.loops;
        audio.update();
        EXPECT_FALSE(audio.isPlaying(2)) << c.loops;
    }
    audio.play(sound, {.channel = 2, .loops = -1});
    for (int frame = 0; frame < 300; ++frame) audio.update();
    EXPECT_TRUE(audio.isPlaying(2));
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(SilentAudio, ADeviceThatDoesNotOpenFallsBackToSilence) {
    TempDir dir;
    ConsoleCapture capture;
    Audio audio(AudioOptions{.output = AudioOutput::Device, .deviceName = "no such sound device"});
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("no sound device"));
    const auto sound = audio.loadSound(testing::writeTone(dir, "tone.wav", 1.0));
    EXPECT_EQ(audio.play(sound, {.channel = 5}), 5);
    EXPECT_TRUE(audio.isPlaying(5));
    EXPECT_TRUE(audio.mixLoopback(100).empty());
}

// The test harness selects OpenAL Soft's null driver; there sources run in real time, so only
// what holds right after a call is checked, on a sound far longer than the test.
TEST(DeviceAudio, OpensTheDefaultDeviceAndPlays) {
    TempDir dir;
    ConsoleCapture capture;
    Audio audio;
    ASSERT_TRUE(audio.hasDevice()) << "no OpenAL device (is ALSOFT_DRIVERS=null set?)";
    const auto sound = audio.loadSound(testing::writeTone(dir, "long.wav", 30.0, 22050, 2));
    const auto stream = audio.loadStream(testing::writeTone(dir, "music.wav", 30.0));
    EXPECT_EQ(audio.play(sound, {.channel = 7}), 7);
    EXPECT_EQ(audio.play(stream, {.channel = 3, .loops = -1, .fadeInMs = 500}), 3);
    audio.update();
    EXPECT_TRUE(audio.isPlaying(7));
    EXPECT_TRUE(audio.isPlaying(3));
    audio.stopAll();
    EXPECT_FALSE(audio.isPlaying(7));
    EXPECT_FALSE(audio.isPlaying(3));
    EXPECT_TRUE(capture.lines().empty());
}

// Missing and broken files: a console line naming the file, then a handle that plays as nothing.
class BadFiles : public ::testing::TestWithParam<AudioOutput> {};

TEST_P(BadFiles, GiveAConsoleLineAndASilentHandle) {
    TempDir dir;
    Audio audio(AudioOptions{.output = GetParam()});
    const std::filesystem::path paths[] = {
        dir / "missing.mp3",
        testing::writeBytes(dir, "text.wav", "RIFF but not really"),
        testing::writeBytes(dir, "noise.mp3", std::string(3000, '\x7f')),
        testing::writeBytes(dir, "empty.wav", ""),
    };
    for (const auto& path : paths) {
        for (bool stream : {false, true}) {
            ConsoleCapture capture;
            const auto handle = stream ? audio.loadStream(path) : audio.loadSound(path);
            EXPECT_TRUE(handle.silent()) << path;
            EXPECT_EQ(capture.lines().size(), 1u) << path;
            EXPECT_TRUE(capture.contains(path.filename().string())) << path;
            EXPECT_EQ(audio.play(handle, {.channel = 4}), 0);
            EXPECT_EQ(audio.play(handle), 0);
            EXPECT_FALSE(audio.isPlaying(4));
        }
    }
    EXPECT_EQ(audio.freeChannel(), 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, BadFiles,
                         ::testing::Values(AudioOutput::Silent, AudioOutput::Loopback),
                         [](const auto& info) { return outputName(info.param); });

// What actually comes out, mixed on demand: one call of mixFrame() is one game frame.
class LoopbackMix : public ::testing::Test {
  protected:
    LoopbackMix()
        : audio_(AudioOptions{.output = AudioOutput::Loopback, .loopbackRateHz = kRate}) {}

    // One frame of the game: the frame loop's update, then a frame's worth of output.
    std::vector<std::int16_t> mixFrames(int frames) {
        std::vector<std::int16_t> all;
        for (int i = 0; i < frames; ++i) {
            audio_.update();
            const auto mix = audio_.mixLoopback(kMixPerFrame);
            all.insert(all.end(), mix.begin(), mix.end());
        }
        return all;
    }

    TempDir dir_;
    Audio audio_;
};

TEST_F(LoopbackMix, PlaysEachPassTheGivenNumberOfTimes) {
    ASSERT_TRUE(audio_.hasDevice());
    const auto sound = audio_.loadSound(testing::writeTone(dir_, "beep.wav", 0.1));  // 4410 frames
    for (int loops : {0, 1, 3, 70}) {
        ASSERT_EQ(audio_.play(sound, {.channel = 6, .loops = loops}), 6);
        // Long enough for every pass, with room to spare.
        const auto mix = mixFrames(4 * (loops + 1) + 5);
        EXPECT_NEAR(static_cast<double>(testing::soundingFrames(mix)), 4410.0 * (loops + 1), 64.0)
            << loops;
        EXPECT_EQ(testing::longestGap(mix), 0) << loops;  // the passes follow without a break
        EXPECT_FALSE(audio_.isPlaying(6)) << loops;
        EXPECT_EQ(audio_.freeChannel(), 1);
    }
    EXPECT_EQ(audio_.underruns(), 0);
}

TEST_F(LoopbackMix, PitchChangesThePlayingSource) {
    const auto sound = audio_.loadSound(testing::writeTone(dir_, "engine.wav", 0.2));  // 6 frames
    ASSERT_EQ(audio_.play(sound, {.channel = 1}), 1);
    audio_.setPitch(1, 2.0f);
    const auto fast = mixFrames(8);
    EXPECT_NEAR(static_cast<double>(testing::soundingFrames(fast)), 4410.0, 64.0);
    // A pitch at the floor still plays (very slowly) rather than stopping the source.
    ASSERT_EQ(audio_.play(sound, {.channel = 1}), 1);
    audio_.setPitch(1, 0.0f);
    mixFrames(30);
    EXPECT_TRUE(audio_.isPlaying(1));
}

TEST_F(LoopbackMix, FadeInRampsFrameByFrameUpToTheChannelVolume) {
    const auto sound = audio_.loadSound(testing::writeTone(dir_, "engines.wav", 3.0));
    ASSERT_EQ(audio_.play(sound, {.channel = 2}), 2);
    mixFrames(1);
    const double full = testing::level(mixFrames(1));
    audio_.stop(2);

    audio_.setVolume(7, 0.5f);
    ASSERT_EQ(audio_.play(sound, {.channel = 7, .fadeInMs = 500}), 7);  // 15 frames
    std::vector<double> levels;
    for (int frame = 0; frame < 20; ++frame) levels.push_back(testing::level(mixFrames(1)));
    // The mixer smooths each gain change over a few samples, so the first two frames blur together.
    EXPECT_LT(levels[0], full * 0.1);
    EXPECT_LT(levels[1], full * 0.1);
    for (int frame = 2; frame < 15; ++frame)
        EXPECT_GT(levels[frame], levels[frame - 1]) << "frame " << frame;
    EXPECT_NEAR(levels[7] / full, 0.5 * 8 / 15, 0.03);
    EXPECT_NEAR(levels[16] / full, 0.5, 0.02);
    EXPECT_NEAR(levels[19] / full, 0.5, 0.02);
}

TEST_F(LoopbackMix, LoopingStreamRunsOnWithoutAGap) {
    // Longer than the queue ahead of the mixer, so it is refilled many times, and wraps at seams.
    const auto stream = audio_.loadStream(testing::writeTone(dir_, "music.wav", 1.3, kRate, 2));
    ASSERT_FALSE(stream.silent());
    ASSERT_EQ(audio_.play(stream, {.channel = 3, .loops = -1, .fadeInMs = 0}), 3);
    const auto mix = mixFrames(150);              // five seconds
    EXPECT_LT(testing::longestSilence(mix), 64);  // the mixer's own short ramp at the start
    EXPECT_EQ(testing::longestGap(mix), 0);
    EXPECT_TRUE(testing::sounding(mix, mix.size() / 2 - 1));
    EXPECT_TRUE(audio_.isPlaying(3));
    EXPECT_EQ(audio_.underruns(), 0);
}

TEST_F(LoopbackMix, StreamWithCountedLoopsEndsAfterItsLastPass) {
    const auto stream = audio_.loadStream(testing::writeTone(dir_, "music.wav", 0.6));
    ASSERT_EQ(audio_.play(stream, {.channel = 3, .loops = 1}), 3);
    const auto mix = mixFrames(60);
    EXPECT_NEAR(static_cast<double>(testing::soundingFrames(mix)), 2 * 0.6 * kRate, 64.0);
    EXPECT_FALSE(audio_.isPlaying(3));
}

TEST_F(LoopbackMix, StreamThatRanDryIsRestartedByTheNextUpdate) {
    const auto stream = audio_.loadStream(testing::writeTone(dir_, "music.wav", 4.0));
    ASSERT_EQ(audio_.play(stream, {.channel = 3}), 3);
    audio_.mixLoopback(2 * kRate);  // a two-second stall with no update: the queue runs out
    EXPECT_TRUE(audio_.isPlaying(3));
    const auto mix = mixFrames(10);
    EXPECT_EQ(audio_.underruns(), 1);
    EXPECT_GT(testing::soundingFrames(mix), 9 * kMixPerFrame);
    EXPECT_TRUE(audio_.isPlaying(3));
}

TEST_F(LoopbackMix, Mp3SoundsAndStreamsPlay) {
    const auto path = testing::writeMp3Tone(dir_, "skid.mp3", 0.5);
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write MP3";
    const auto sound = audio_.loadSound(path);
    const auto stream = audio_.loadStream(path);
    ASSERT_EQ(audio_.play(sound, {.channel = 4}), 4);
    EXPECT_GT(testing::soundingFrames(mixFrames(10)), 10 * kMixPerFrame - 2000);
    audio_.stop(4);
    ASSERT_EQ(audio_.play(stream, {.channel = 3}), 3);
    EXPECT_GT(testing::soundingFrames(mixFrames(10)), 10 * kMixPerFrame - 2000);
}

TEST_F(LoopbackMix, StreamWhoseFileVanishedPlaysAsNothing) {
    const auto path = testing::writeTone(dir_, "music.wav", 1.0);
    const auto stream = audio_.loadStream(path);
    std::filesystem::remove(path);
    ConsoleCapture capture;
    EXPECT_EQ(audio_.play(stream, {.channel = 3}), 0);
    EXPECT_TRUE(capture.contains("music.wav"));
    EXPECT_FALSE(audio_.isPlaying(3));
}

TEST_F(LoopbackMix, MasterVolumeScalesEverything) {
    const auto sound = audio_.loadSound(testing::writeTone(dir_, "tone.wav", 3.0));
    audio_.play(sound, {.channel = 1});
    mixFrames(1);
    const double full = testing::level(mixFrames(1));
    audio_.setMasterVolume(0.25f);
    mixFrames(1);
    EXPECT_NEAR(testing::level(mixFrames(1)) / full, 0.25, 0.02);
    EXPECT_EQ(audio_.masterVolume(), 0.25f);
}

}  // namespace
}  // namespace engine
