// Sound output: loaded sounds and streams played on 32 numbered channels.
//
// OpenAL Soft mixes and libsndfile decodes. Each channel owns one OpenAL source. A loaded sound is
// one buffer decoded whole; a stream is decoded in chunks into a small queue of buffers on the
// channel that plays it, and update() tops the queue up once a frame. Fade-ins are stepped a frame
// at a time in update(), never by elapsed time.
//
// Whether a channel plays is our own bookkeeping (set by play, cleared by stop) checked against
// the source's state, so a play request on a busy channel can be refused reliably: the race asks
// for its skid sound every drifting frame and expects the one already playing to go on.
//
// Without a device (a headless run, or none opens) nothing sounds but the channels keep their
// bookkeeping: a play lasts the sound's length (times its passes) counted in update() frames, so
// game code sees the same channel rules. The loopback output mixes only when asked to, which gives
// tests sample-exact control over time.
//
// Event thread only. One Audio with a device at a time: OpenAL has one current context per process.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/decode.h"

namespace engine {

// A loaded sound or stream. The default handle is the silent one: it plays as nothing.
struct SoundHandle {
    std::uint32_t id = 0;  // 0 = silent

    bool silent() const { return id == 0; }
    bool operator==(const SoundHandle&) const = default;
};

struct PlayOptions {
    // 1..32; 0 = the lowest free channel.
    int channel = 0;
    // Passes after the first: 0 = once, n = n more times, -1 (or any negative) = forever.
    int loops = 0;
    // Ramp from silence up to the channel's volume, in milliseconds; 0 = none. Stepped once a
    // frame, so it is rounded to whole frames (under half a frame means no fade).
    int fadeInMs = 0;
};

enum class AudioOutput {
    Device,    // the sound device (`AudioOptions::deviceName`); silent when it does not open
    Silent,    // no device at all: headless runs
    Loopback,  // OpenAL's loopback device, mixed only by Audio::mixLoopback (tests, tools)
};

struct AudioOptions {
    AudioOutput output = AudioOutput::Device;
    std::string deviceName{};    // Device: empty = the system's default device
    int loopbackRateHz = 44100;  // Loopback: mixing rate, in sample frames per second
};

class Audio {
  public:
    static constexpr int kChannels = 32;         // channels are numbered 1..kChannels
    static constexpr int kFramesPerSecond = 30;  // update() is called once a frame

    explicit Audio(AudioOptions options = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // True while sound really comes out (a device or the loopback is open).
    bool hasDevice() const { return device_ != nullptr; }

    // Decodes the whole file now. A missing or bad file gives a console line and the silent handle.
    SoundHandle loadSound(const std::filesystem::path& path);
    // Checks the file now; each play opens it again and decodes it in chunks. A missing or bad file
    // gives a console line and the silent handle.
    SoundHandle loadStream(const std::filesystem::path& path);

    // Starts `sound` and returns the channel it plays on, or 0 when nothing started: a silent
    // handle, no free channel, a channel outside 1..32, or a requested channel that is still
    // playing (the playing sound is left alone). The pitch of the channel starts at 1.
    int play(SoundHandle sound, const PlayOptions& options = {});
    void stop(int channel);
    void stopAll();
    bool isPlaying(int channel) const;
    // The lowest channel that neither plays nor is reserved; 0 when there is none.
    int freeChannel() const;
    // Channels 1..count are never picked as the free channel (they can still be played on by
    // number). 0 reserves none, the default.
    void reserveChannels(int count);
    int reservedChannels() const { return reservedChannels_; }

    // Volume of a channel, 0..1 (default 1); it stays with the channel across stops and plays.
    void setVolume(int channel, float volume);
    float volume(int channel) const;  // 0 for a channel outside 1..32
    // Overall volume, 0..1 (default 1), multiplied with every channel's.
    void setMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // Pitch of the sound playing on `channel` (1 = as recorded); ignored on an idle channel.
    // Values at or below 0 are raised to kMinPitch and values above kMaxPitch lowered to it;
    // NaN is ignored. Set every frame by the race's engine sound, so it says nothing on errors.
    void setPitch(int channel, float pitch);
    float pitch(int channel) const;  // 1 for a channel outside 1..32
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 100.0f;

    // Once a frame: refills streams, steps fades, notices sounds that have ended.
    void update();

    // Loopback output: mixes the next `frames` sample frames and returns them, interleaved stereo.
    // Empty for any other output.
    std::vector<std::int16_t> mixLoopback(int frames);
    int loopbackRateHz() const;

    // How often a stream ran dry between two update() calls and had to be restarted.
    int underruns() const { return underruns_; }

  private:
    struct Device;
    struct Sound;
    struct Channel;

    bool validChannel(int channel) const { return channel >= 1 && channel <= kChannels; }
    Channel& at(int channel) { return *channels_[static_cast<std::size_t>(channel - 1)]; }
    const Channel& at(int channel) const {
        return *channels_[static_cast<std::size_t>(channel - 1)];
    }
    const Sound* find(SoundHandle sound) const;
    SoundHandle add(std::unique_ptr<Sound> sound);
    bool makeCurrent() const;
    bool finished(const Channel& channel) const;
    void reset(Channel& channel);
    bool startSound(Channel& channel, const Sound& sound, int loops);
    bool startStream(Channel& channel, const Sound& sound, int loops);
    bool queueStreamChunk(Channel& channel, unsigned buffer);
    void refill(Channel& channel);
    void applyGain(const Channel& channel);

    std::unique_ptr<Device> device_;  // nothing when silent
    std::vector<std::unique_ptr<Sound>> sounds_;
    std::array<std::unique_ptr<Channel>, kChannels> channels_;
    std::vector<std::int16_t> scratch_;  // decoded stream chunk, reused
    int reservedChannels_ = 0;
    float masterVolume_ = 1.0f;
    int underruns_ = 0;
};

}  // namespace engine
