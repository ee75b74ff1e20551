// Audio::update() runs once every frame, with up to 32 channels busy. Each benchmark iteration is
// one frame: a frame's worth of mixing on the loopback output (not timed), then update() (timed).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "engine/audio/audio.h"

namespace {

constexpr int kRate = 44100;

class ToneFile {
  public:
    ToneFile(const char* name, double seconds, int channels) {
        path_ = std::filesystem::temp_directory_path() /
                (std::string("drovik-bench-") + std::to_string(::getpid()) + "-" + name);
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const auto frames = static_cast<sf_count_t>(seconds * kRate);
        std::vector<short> samples(static_cast<std::size_t>(frames * channels));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(
                8000 * std::sin(2 * std::numbers::pi * 441.0 * double(i / channels) / kRate));
        SNDFILE* file = sf_open(path_.c_str(), SFM_WRITE, &info);
        if (file) {
            sf_writef_short(file, samples.data(), frames);
            sf_close(file);
        }
    }
    ~ToneFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void runFrames(benchmark::State& state, engine::Audio& audio) {
    const int mixPerFrame = kRate / engine::Audio::kFramesPerSecond;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(audio.mixLoopback(mixPerFrame));
        state.ResumeTiming();
        audio.update();
    }
}

engine::AudioOptions loopback() {
    return engine::AudioOptions{.output = engine::AudioOutput::Loopback, .loopbackRateHz = kRate};
}

void BM_UpdateIdle(benchmark::State& state) {
    engine::Audio audio(loopback());
    runFrames(state, audio);
}
BENCHMARK(BM_UpdateIdle);

// 32 whole sounds: a third looping forever, a third with counted passes (the queue is topped up),
// a third fading in over two seconds.
void BM_Update32Sounds(benchmark::State& state) {
    ToneFile file("beep.wav", 0.2, 1);
    engine::Audio audio(loopback());
    const auto sound = audio.loadSound(file.path());
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel) {
        const int kind = channel % 3;
        audio.play(sound, {.channel = channel,
                           .loops = kind == 0 ? -1 : 1000000,
                           .fadeInMs = kind == 2 ? 2000 : 0});
    }
    runFrames(state, audio);
}
BENCHMARK(BM_Update32Sounds);

// 32 looping stereo streams, refilled as the mixer eats them.
void BM_Update32Streams(benchmark::State& state) {
    ToneFile file("music.wav", 3.0, 2);
    engine::Audio audio(loopback());
    const auto stream = audio.loadStream(file.path());
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
        audio.play(stream, {.channel = channel, .loops = -1});
    runFrames(state, audio);
    if (audio.underruns() > 0) state.SkipWithError("a stream ran dry");
}
BENCHMARK(BM_Update32Streams);

}  // namespace
